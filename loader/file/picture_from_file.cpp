// A picture load from a file: the head, the walk to libwebp's features, then
// a still's own chunks decoded while they are read, an animation's frame
// headers and first frame's own chunks, or a bare bitstream read whole and
// answered as from memory.
#include "loader/file/picture_from_file.h"

#include "loader/decode/webp_decode.h"
#include "loader/file/file_walk.h"
#include "loader/file/header_skim.h"
#include "loader/load_from_bytes.h"

ResultCode PictureFromFile::Open(const char16_t* path) {
  const ResultCode opened = reader_.Open(path);
  return opened == Success ? reader_.ReadOn(plan_.head) : opened;
}

ResultCode PictureFromFile::Answer(HLOCAL* header_handle, HLOCAL* bits_handle) {
  // The gate, as for the information, on the head and as many more bytes as
  // its answer depends on.
  WebPBitstreamFeatures features;
  ContainerLayout layout;
  const ResultCode gate = WalkFile(&reader_, &features, &layout);
  if (gate != Success) return gate;
  PictureSpan span;
  if (!FindPictureSpan(layout, reader_.size(), &span)) return BrokenData;
  switch (layout.kind) {
    case ContainerLayout::Kind::Still:
      return AnswerStill(features, layout, header_handle, bits_handle);
    case ContainerLayout::Kind::Animation:
      return AnswerAnimation(layout, header_handle, bits_handle);
    case ContainerLayout::Kind::BareBitstream:
    case ContainerLayout::Kind::CanvasWithoutImage:  // FindPictureSpan refuses it
      break;
  }
  return AnswerWhole(span, header_handle, bits_handle);
}

// Reads the file from its start to the span's end, and answers from the
// bytes held as from memory: what lies behind it changes no answer.
ResultCode PictureFromFile::AnswerWhole(const PictureSpan& span, HLOCAL* header_handle,
                                        HLOCAL* bits_handle) {
  const FileRun whole = {0, static_cast<uint32_t>(span.to)};
  reader_.Gather(&whole, 1);
  const ResultCode read = reader_.ReadOn(whole.to);
  if (read != Success) return read;
  return PictureFromBytes(reader_.held(), header_handle, bits_handle);
}

// A still in a chunk of its own, decoded from its own chunks while they are
// read.
ResultCode PictureFromFile::AnswerStill(const WebPBitstreamFeatures& features,
                                        const ContainerLayout& layout, HLOCAL* header_handle,
                                        HLOCAL* bits_handle) {
  bool decoded = false;
  const ResultCode read = ReadOwnChunks(layout.still, layout.headers_at, features, &decoded);
  if (read != Success) return read;
  return AnswerFromOwnChunks(decoded, layout, features, header_handle, bits_handle);
}

// An animation's first frame, from the headers of every frame, as libwebp's
// demuxer reads them, and the first frame's own chunks, held whole as they
// pass; the rest of each frame is stepped over, or read through and not
// held where that costs less than a move. The frame is decoded once every
// header is read, so that an animation the demuxer refuses costs no bitmap.
ResultCode PictureFromFile::AnswerAnimation(const ContainerLayout& layout, HLOCAL* header_handle,
                                            HLOCAL* bits_handle) {
  const auto riff_end = static_cast<uint32_t>(layout.riff_end);
  reader_.TimeReads(plan_.clock);  // which tell the skim whether to read through or move
  HeaderSkim skim(&reader_, plan_, riff_end);
  AnimationWalk walk(&skim, riff_end);
  FirstFrame first;
  WalkEnd walked = walk.ToFirstFrame(&first);
  if (walked == WalkEnd::Accepted) {
    const StillChunks& own = first.chunks;
    const FileRun frame = {static_cast<uint32_t>(own.start()), static_cast<uint32_t>(own.image_end)};
    const ResultCode kept = skim.KeepHeld(frame.to);
    if (kept != Success) return kept;
    reader_.Gather(&frame, 1, FileReader::Then::StayOpen);
    const ResultCode read = reader_.ReadOn(reader_.bound());
    if (read != Success) return read;
    walked = walk.ToEnd();
  }
  if (skim.look_failure() != Success) return skim.look_failure();
  // A file found shorter while it was read ends before its RIFF chunk.
  if (walked != WalkEnd::Accepted) return BrokenData;
  return AnswerFromOwnChunks(false, layout, first.features, header_handle, bits_handle);
}

// Gathers a still's own chunks, reads the ALPH chunk whole, and the image
// chunk as the plan says: until libwebp has read its headers, then while it
// decodes into the bitmap. *decoded: the rows are the whole decode's, or the
// bitmap could not be had; else all of the chunks are read for the whole
// decode.
ResultCode PictureFromFile::ReadOwnChunks(const StillChunks& own, uint64_t headers_at,
                                          const WebPBitstreamFeatures& features, bool* decoded) {
  const FileRun runs[] = {
      {static_cast<uint32_t>(own.alpha_at), static_cast<uint32_t>(own.alpha_end)},
      {static_cast<uint32_t>(own.image_at), static_cast<uint32_t>(own.image_end)}};
  const bool alpha = own.alpha_size() != 0;
  reader_.Gather(alpha ? runs : runs + 1, alpha ? 2 : 1);
  ResultCode read = reader_.ReadOn(static_cast<uint32_t>(own.alpha_size()));
  if (read != Success) return read;

  bool sound = false;
  const int64_t headers_started = Ticks();
  const uint32_t image_at = reader_.HeldOffsetOf(static_cast<uint32_t>(own.image_at));
  read = ReadUntilHeadersRead(static_cast<uint32_t>(image_at + (headers_at - own.image_at)),
                              &sound);
  if (read != Success) return read;
  bool rows = false;
  if (sound) {
    read = DecodeWhileReading(features, image_at, headers_started, &rows);
    if (read != Success) return read;
  }
  // The rows are the answer where the decode in pieces finished, as is a
  // bitmap that could not be had; else the chunks' whole decode answers.
  *decoded = rows || bitmap_.failure != PendingBitmap::Failure::None;
  if (*decoded) return Success;
  DiscardBitmap(&bitmap_);  // its memory goes before the whole decode asks for its own
  return reader_.ReadOn(reader_.bound());
}

// The answer once the own chunks are read: the bitmap decoded while they
// were read, or their whole decode, unless the file was found shorter than
// its container declares while it was read. The file is closed first.
ResultCode PictureFromFile::AnswerFromOwnChunks(bool decoded, const ContainerLayout& layout,
                                                const WebPBitstreamFeatures& features,
                                                HLOCAL* header_handle, HLOCAL* bits_handle) {
  reader_.Close();
  PictureSpan span;
  if (!FindPictureSpan(layout, reader_.size(), &span)) return BrokenData;
  return decoded ? HandOverBitmap(&bitmap_, header_handle, bits_handle)
                 : PictureFromFeatures(reader_.held(), features, header_handle, bits_handle);
}

// Reads on, as the plan says, until libwebp has read every header of the
// still on the bytes held or all are held: *sound says whether it has read
// them.
ResultCode PictureFromFile::ReadUntilHeadersRead(uint32_t headers_at, bool* sound) {
  IncrementalDecode headers = IncrementalDecode::HeadersOnly();
  while (headers.Update(reader_.held().data, reader_.held().size) ==
             IncrementalDecode::State::MoreWanted &&
         !reader_.HoldsAll()) {
    const ResultCode read = reader_.ReadOn(
        HeldAfterHeaderRead(plan_, reader_.held().size, headers_at, reader_.bound()));
    if (read != Success) return read;
  }
  *sound = headers.state() == IncrementalDecode::State::Done;
  return Success;
}

// Asks for the bitmap, now that libwebp has read the still's headers, and
// decodes into its bits while the rest of the chunks is read, in the plan's
// pieces: *decoded where the rows are the whole decode's. image_at: where
// the image chunk lies in what is held; headers_started: when the reading
// of the headers began.
ResultCode PictureFromFile::DecodeWhileReading(const WebPBitstreamFeatures& features,
                                               uint32_t image_at, int64_t headers_started,
                                               bool* decoded) {
  // The clock is read at the end of each read and each update: each takes
  // the ticks since the one before.
  int64_t now = Ticks();
  bitmap_ = AllocateBitmap(features.width, features.height, BytesPerPixel(features.has_alpha));
  if (bitmap_.failure != PendingBitmap::Failure::None) return Success;
  IncrementalDecode decode(bitmap_.bytes_per_pixel, bitmap_.bits_bytes, bitmap_.stride(),
                           bitmap_.image_size());
  DecodingPieces pieces(plan_, reader_.bound() - image_at, features.format == LossyFormat,
                        now - headers_started);
  for (;;) {
    const IncrementalDecode::State state = decode.Update(reader_.held().data, reader_.held().size);
    const int64_t updated = Ticks();
    pieces.Updated(updated - now);
    if (state != IncrementalDecode::State::MoreWanted || reader_.HoldsAll()) break;
    const uint32_t held = reader_.held().size;
    const ResultCode read = reader_.ReadOn(held + pieces.Next(reader_.bound() - held));
    if (read != Success) return read;
    now = Ticks();
    pieces.Read(now - updated);
  }
  const SourceData held = reader_.held();
  *decoded = decode.state() == IncrementalDecode::State::Done &&
             !PiecesMayChangeTheDecode(held.data + image_at, held.size - image_at);
  return Success;
}

// Ticks of the plan's clock, or 0 without one.
int64_t PictureFromFile::Ticks() const { return plan_.clock == nullptr ? 0 : plan_.clock(); }
