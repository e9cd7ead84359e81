// A picture load from a file: the head, the walk to libwebp's features, then
// a still's own chunks decoded while they are read, or an animation or a bare
// bitstream read whole and answered as from memory.
#include "loader/file/picture_from_file.h"

#include <algorithm>
#include <cstring>

#include "loader/decode/webp_decode.h"
#include "loader/load_from_bytes.h"
#include "loader/webp_container.h"

PictureFromFile::PictureFromFile(const ReadPlan& plan)
    : plan_(plan),
      reading_{INVALID_HANDLE_VALUE, 0, 0, 0, MemorySource(nullptr, 0), 0, 0},
      bitmap_{} {}

PictureFromFile::~PictureFromFile() {
  CloseReading(&reading_);
  ReleaseSource(&reading_.read);
  DiscardBitmap(&bitmap_);
}

ResultCode PictureFromFile::Open(const char16_t* path) {
  const ResultCode opened = OpenReading(path, &reading_);
  return opened == Success ? ReadUntilHolding(&reading_, plan_.head) : opened;
}

ResultCode PictureFromFile::Answer(HLOCAL* header_handle, HLOCAL* bits_handle) {
  // The gate, as for the information, on the head and as many more bytes as
  // its answer depends on.
  WebPBitstreamFeatures features;
  WebpLayout layout;
  const ResultCode gate = WalkToFeatures(&reading_, WalkReads::Peek, &features, &layout);
  if (gate != Success) return gate;
  switch (layout.kind) {
    case WebpLayout::Kind::Still:
      return AnswerStill(features, layout, header_handle, bits_handle);
    case WebpLayout::Kind::Animation:
      // libwebp's demuxer reads nothing past the RIFF chunk's end, and takes
      // no file that ends before it.
      if (layout.riff_end > reading_.file_size) return BrokenData;
      return AnswerWhole(static_cast<uint32_t>(layout.riff_end), header_handle, bits_handle);
    case WebpLayout::Kind::CanvasWithoutImage:
      // libwebp's decode, which has all the data, finds too little of it.
      return BrokenData;
    case WebpLayout::Kind::BareBitstream:
      break;
  }
  // Its length is the file's.
  return AnswerWhole(reading_.file_size, header_handle, bits_handle);
}

// Reads the file from its start to end, and answers from the bytes held as
// from memory: what lies behind end changes no answer.
ResultCode PictureFromFile::AnswerWhole(uint32_t end, HLOCAL* header_handle,
                                        HLOCAL* bits_handle) {
  reading_.bound = end;
  // The head holds the file's first bytes; the walk may have looked beyond.
  ResultCode read = MoveTo(&reading_, reading_.read.size);
  if (read == Success) read = ReadOn(end);
  if (read != Success) return read;
  return PictureFromBytes(reading_.read, header_handle, bits_handle);
}

// A still in a chunk of its own, decoded from its own chunks while they are
// read; where the decode in pieces cannot answer, their whole decode does.
ResultCode PictureFromFile::AnswerStill(const WebPBitstreamFeatures& features,
                                        const WebpLayout& layout, HLOCAL* header_handle,
                                        HLOCAL* bits_handle) {
  // libwebp decodes no file shorter than its RIFF header and its image chunk
  // header declare, though its features and headers may read well.
  const uint64_t declared_end = std::max(layout.riff_end, layout.still.image_end);
  if (declared_end > reading_.file_size) return BrokenData;
  ResultCode read = GatherOwnChunks(layout.still);
  if (read != Success) return read;

  bool sound = false;
  const int64_t headers_started = Ticks();
  read = ReadUntilHeadersRead(
      static_cast<uint32_t>(image_at_ + (layout.headers_at - layout.still.image_at)), &sound);
  if (read != Success) return read;
  bool decoded = false;
  if (sound) {
    read = DecodeWhileReading(features, headers_started, &decoded);
    if (read != Success) return read;
  }
  // The rows are the answer where the decode in pieces finished, as is a
  // bitmap that could not be had; else the chunks' whole decode answers.
  const bool answered = decoded || bitmap_.failure != PendingBitmap::Failure::None;
  if (!answered) {
    DiscardBitmap(&bitmap_);  // its memory goes before the whole decode asks for its own
    read = ReadOn(reading_.bound);
    if (read != Success) return read;
  }
  CloseReading(&reading_);
  // A file found shorter than it said, while it was read, is refused whole.
  if (reading_.file_size < declared_end) return BrokenData;
  return answered ? HandOverBitmap(&bitmap_, header_handle, bits_handle)
                  : PictureFromFeatures(reading_.read, features, header_handle, bits_handle);
}

// Gathers a still's own chunks at the start of the buffer, in file order:
// what the head holds of them is moved there, and the rest is read where it
// lies, the chunks between them stepped over. The alpha chunk is read whole;
// the image chunk's bytes not held are left for the reads that decode it,
// the file's position set at the first of them. A file that ends in the
// alpha chunk leaves it short.
ResultCode PictureFromFile::GatherOwnChunks(const StillChunks& chunks) {
  const uint32_t head = reading_.read.size;  // the file's first bytes
  // Moves what the head holds of the run [from, to) of the file to out.
  auto keep = [this, head](uint64_t from, uint64_t to, uint32_t out) -> uint32_t {
    if (from >= head) return 0;
    const auto kept = static_cast<uint32_t>(std::min<uint64_t>(to, head) - from);
    auto* buffer = static_cast<uint8_t*>(reading_.read.owned);
    memmove(buffer + out, buffer + from, kept);
    return kept;
  };
  const auto alpha_size = static_cast<uint32_t>(chunks.alpha_size());
  image_at_ = alpha_size;
  reading_.bound = alpha_size + static_cast<uint32_t>(chunks.image_size());
  if (alpha_size != 0) {
    reading_.read.size = keep(chunks.alpha_at, chunks.alpha_end, 0);
    if (reading_.read.size < alpha_size) {
      const uint32_t unread_at = static_cast<uint32_t>(chunks.alpha_at) + reading_.read.size;
      ResultCode read = MoveTo(&reading_, unread_at);
      if (read == Success) read = ReadOn(alpha_size);
      if (read != Success || reading_.read.size < alpha_size) return read;
    }
  }
  const uint32_t image_kept = keep(chunks.image_at, chunks.image_end, alpha_size);
  reading_.read.size = alpha_size + image_kept;
  memset(static_cast<uint8_t*>(reading_.read.owned) + reading_.read.size, 0, FileTailSize);
  if (reading_.read.size == reading_.bound) {
    CloseReading(&reading_);
    return Success;
  }
  return MoveTo(&reading_, static_cast<uint32_t>(chunks.image_at) + image_kept);
}

// Reads on, as the plan says, until libwebp has read every header of the
// still on the bytes held or all are held: *sound says whether it has read
// them.
ResultCode PictureFromFile::ReadUntilHeadersRead(uint32_t headers_at, bool* sound) {
  IncrementalDecode headers = IncrementalDecode::HeadersOnly();
  while (headers.Update(reading_.read.data, reading_.read.size) ==
             IncrementalDecode::State::MoreWanted &&
         !HoldsAll()) {
    const ResultCode read =
        ReadOn(HeldAfterHeaderRead(plan_, reading_.read.size, headers_at, reading_.bound));
    if (read != Success) return read;
  }
  *sound = headers.state() == IncrementalDecode::State::Done;
  return Success;
}

// Asks for the bitmap, now that libwebp has read the still's headers, and
// decodes into its bits while the rest of the chunks is read, in the plan's
// pieces: *decoded where the rows are the whole decode's. headers_started:
// when the reading of the headers began.
ResultCode PictureFromFile::DecodeWhileReading(const WebPBitstreamFeatures& features,
                                               int64_t headers_started, bool* decoded) {
  // The clock is read at the end of each read and each update: each takes
  // the ticks since the one before.
  int64_t now = Ticks();
  bitmap_ = AllocateBitmap(features.width, features.height, BytesPerPixel(features.has_alpha));
  if (bitmap_.failure != PendingBitmap::Failure::None) return Success;
  IncrementalDecode decode(bitmap_.bytes_per_pixel, bitmap_.bits_bytes, bitmap_.stride(),
                           bitmap_.image_size());
  DecodingPieces pieces(plan_, reading_.bound - image_at_, features.format == LossyFormat,
                        now - headers_started);
  for (;;) {
    const IncrementalDecode::State state = decode.Update(reading_.read.data, reading_.read.size);
    const int64_t updated = Ticks();
    pieces.Updated(updated - now);
    if (state != IncrementalDecode::State::MoreWanted || HoldsAll()) break;
    const uint32_t remaining =
        std::min(reading_.bound, HeldAtFileEnd(reading_)) - reading_.read.size;
    const ResultCode read = ReadOn(reading_.read.size + pieces.Next(remaining));
    if (read != Success) return read;
    now = Ticks();
    pieces.Read(now - updated);
  }
  const SourceData& held = reading_.read;
  *decoded = decode.state() == IncrementalDecode::State::Done &&
             !PiecesMayChangeTheDecode(held.data + image_at_, held.size - image_at_);
  return Success;
}

// Reads on until total bytes are held, and closes the file once they are
// all the load reads: the decode of what remains goes on without it.
ResultCode PictureFromFile::ReadOn(uint32_t total) {
  const ResultCode read = ReadUntilHolding(&reading_, total);
  if (HoldsAll()) CloseReading(&reading_);
  return read;
}

// Whether the bytes held are all the load reads: its bound, or all the file
// holds where it ends first.
bool PictureFromFile::HoldsAll() const {
  return reading_.read.size >= std::min(reading_.bound, HeldAtFileEnd(reading_));
}

// Ticks of the plan's clock, or 0 without one.
int64_t PictureFromFile::Ticks() const { return plan_.clock == nullptr ? 0 : plan_.clock(); }
