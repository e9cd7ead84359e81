// A picture load from a file: read as far as its answer needs, a still
// decoded while it is read.
#include "loader/file_picture.h"

#include <webp/decode.h>

#include <algorithm>
#include <optional>

#include "loader/decode_into_handles.h"
#include "loader/find_bitstream.h"
#include "loader/header_walk.h"
#include "loader/load_from_bytes.h"
#include "loader/webp_container.h"
#include "loader/webp_decode.h"

namespace {

// Whether the bytes held reach end, or the file's end where it is shorter.
// A picture load holds the file from its start.
bool Holds(const FileReading& reading, uint32_t end) {
  return reading.read.size >= std::min(end, reading.size);
}

// What the next read asks for: twice what is held, by at most most bytes,
// and never past end.
uint32_t NextCount(const FileReading& reading, uint32_t most, uint32_t end) {
  const uint32_t held = reading.read.size;
  const uint32_t step = held == 0 ? 1 : std::min(held, most);
  return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{held} + step, end));
}

// Ticks of the pieces' clock, or 0 without one.
int64_t Ticks(const ReadPieces& pieces) { return pieces.clock == nullptr ? 0 : pieces.clock(); }

// Reads on until count bytes are held, and closes the file once they reach
// end: the last byte the answer needs is in, and the decode of what remains
// goes on without it.
ResultCode ReadPiece(FileReading* reading, uint32_t count, uint32_t end) {
  const ResultCode read = ReadOn(reading, count);
  if (Holds(*reading, end)) CloseReading(reading);
  return read;
}

// Reads the file to end, closes it, and answers from the bytes held as from
// memory: what lies behind end changes no answer. The features are the
// walk's, unless the file was found shorter meanwhile: its bytes then pass
// the gate afresh.
ResultCode AnswerFrom(FileReading* reading, const WebPBitstreamFeatures& features, uint32_t end,
                      HLOCAL* header_handle, HLOCAL* bits_handle) {
  const uint32_t size = reading->size;
  const ResultCode read = ReadOn(reading, end);
  CloseReading(reading);
  if (read != Success) return read;
  return reading->size == size
             ? PictureFromFeatures(reading->read, features, header_handle, bits_handle)
             : PictureFromBytes(reading->read, header_handle, bits_handle);
}

// Reads on, no further than the image chunk's end, until libwebp has read
// every header of the still on the bytes held: *sound says whether it has.
// The first read goes straight to where libwebp first reads them, in one
// piece, so that a medium that reads ahead by what was last asked has read
// on while the decode starts with what is there. libwebp's lossless decoder
// cannot resume its headers: every update past that point reads them
// afresh. So the reads then grow by an eighth of what is held at least, and
// headers of any size are read at most about 18 times, in all some 9 times
// their cost.
ResultCode ReadUntilHeadersRead(FileReading* reading, uint32_t image_chunk_at, uint32_t image_end,
                                const ReadPieces& pieces, bool* sound) {
  IncrementalDecode headers = IncrementalDecode::HeadersOnly();
  while (headers.Update(reading->read.data, reading->read.size) ==
             IncrementalDecode::State::MoreWanted &&
         !Holds(*reading, image_end)) {
    const uint32_t held = reading->read.size;
    uint32_t count = NextCount(*reading, std::max(pieces.most_before_decode, held / 8), image_end);
    const uint64_t headers_read = StillHeadersRead(reading->read.data, image_chunk_at);
    if (headers_read > held)
      count = static_cast<uint32_t>(std::min<uint64_t>(headers_read, image_end));
    const ResultCode read = ReadPiece(reading, count, image_end);
    if (read != Success) return read;
  }
  *sound = headers.state() == IncrementalDecode::State::Done;
  return Success;
}

// A still in a chunk of its own, whose features and image chunk header the
// bytes held give.
ResultCode DecodeStillWhileReading(FileReading* reading, const WebPBitstreamFeatures& features,
                                   uint32_t image_chunk_at, const ReadPieces& pieces,
                                   HLOCAL* header_handle, HLOCAL* bits_handle) {
  // libwebp decodes no file shorter than its RIFF header and its image chunk
  // header declare, though its features and headers may read well.
  const uint64_t chunk_end = ImageChunkEnd(reading->read.data, image_chunk_at);
  const uint64_t declared_end = std::max(RiffEnd(reading->read.data), chunk_end);
  if (declared_end > reading->size) return BrokenData;
  const auto image_end = static_cast<uint32_t>(chunk_end);
  if (Holds(*reading, image_end)) CloseReading(reading);

  bool sound = false;
  const int64_t headers_started = Ticks(pieces);
  ResultCode read = ReadUntilHeadersRead(reading, image_chunk_at, image_end, pieces, &sound);
  if (read != Success) return read;
  // The clock is read at the end of each read and each update: each takes
  // the ticks since the one before.
  int64_t now = Ticks(pieces);
  // Headers that do not read from the chunk's own bytes may read on past it,
  // as libwebp's decoder does: the whole file answers.
  if (!sound) return AnswerFrom(reading, features, reading->size, header_handle, bits_handle);

  // The handles now, kept from the host until the answer is known.
  const int bytes_per_pixel = features.has_alpha ? 4 : 3;
  PendingBitmap bitmap = AllocateBitmap(features.width, features.height, bytes_per_pixel);
  std::optional<IncrementalDecode> decode;
  if (bitmap.failure == PendingBitmap::Failure::None) {
    decode.emplace(bytes_per_pixel, bitmap.bits_bytes, bitmap.stride, bitmap.image_size());
    DecodingPieces decoding(pieces, image_end - image_chunk_at, features.format == LossyFormat,
                            now - headers_started);
    for (;;) {
      const IncrementalDecode::State state = decode->Update(reading->read.data, reading->read.size);
      const int64_t updated = Ticks(pieces);
      decoding.Updated(updated - now);
      if (state != IncrementalDecode::State::MoreWanted || Holds(*reading, image_end)) break;
      const uint32_t remaining = std::min(image_end, reading->size) - reading->read.size;
      read = ReadPiece(reading, reading->read.size + decoding.Next(remaining), image_end);
      if (read != Success) {
        DiscardBitmap(&bitmap);
        return read;
      }
      now = Ticks(pieces);
      decoding.Read(now - updated);
    }
  }
  CloseReading(reading);
  // A file found shorter than it said, while it was read, is refused whole.
  if (reading->size < declared_end) {
    DiscardBitmap(&bitmap);
    return BrokenData;
  }
  PictureBitstream still = {reading->read.data, reading->read.size, features.width,
                            features.height,    bytes_per_pixel,    nullptr};
  const SourceData& held = reading->read;
  const bool decoded =
      decode && decode->state() == IncrementalDecode::State::Done &&
      !PiecesMayChangeTheDecode(held.data + image_chunk_at, held.size - image_chunk_at);
  decode.reset();  // libwebp's memory goes before a whole decode may need its own
  if (decoded || bitmap.failure != PendingBitmap::Failure::None) {
    return CompleteBitmap(&bitmap, decoded, still, header_handle, bits_handle);
  }

  // The decode did not finish on the chunk's bytes, or may have read them
  // otherwise than the whole decode would: the whole file answers.
  read = ReadToEnd(reading);
  CloseReading(reading);
  const ResultCode found =
      read != Success ? read : FindPictureBitstream(reading->read, features, &still);
  if (found != Success) {
    DiscardBitmap(&bitmap);
    return read != Success ? read : RefuseBitmap(found, header_handle, bits_handle);
  }
  const ResultCode result = CompleteBitmap(&bitmap, false, still, header_handle, bits_handle);
  ReleasePictureBitstream(&still);
  return result;
}

ResultCode ReadAndAnswer(FileReading* reading, const ReadPieces& pieces, HLOCAL* header_handle,
                         HLOCAL* bits_handle) {
  // The gate, as for the information, on the bytes read so far and as many
  // more as its answer depends on.
  WebPBitstreamFeatures features;
  WebpLayout layout;
  const ResultCode gate = WalkToFeatures(reading, WalkReads::FromStart, &features, &layout);
  if (gate != Success) return gate;
  switch (layout.kind) {
    case WebpLayout::Kind::Still:
      return DecodeStillWhileReading(reading, features, layout.image_chunk_at, pieces,
                                     header_handle, bits_handle);
    case WebpLayout::Kind::Animation: {
      // libwebp's demuxer reads nothing past the RIFF chunk's end, and takes
      // no file that ends before it.
      const uint64_t riff_end = RiffEnd(reading->read.data);
      if (riff_end > reading->size) return BrokenData;
      return AnswerFrom(reading, features, static_cast<uint32_t>(riff_end), header_handle,
                        bits_handle);
    }
    case WebpLayout::Kind::Canvas:
      // libwebp's decode, which has all the data, finds too little of it.
      return BrokenData;
    case WebpLayout::Kind::BareBitstream:
      break;
  }
  // Its length is the file's.
  return AnswerFrom(reading, features, reading->size, header_handle, bits_handle);
}

}  // namespace

ResultCode StartPictureRead(const char16_t* path, const ReadPieces& pieces, FileReading* reading) {
  ResultCode result = OpenReading(path, reading);
  if (result != Success) return result;
  result = ReadOn(reading, pieces.head);
  if (result != Success) {
    CloseReading(reading);
    ReleaseSource(&reading->read);
  }
  return result;
}

ResultCode PictureWhileReading(FileReading* reading, const ReadPieces& pieces,
                               HLOCAL* header_handle, HLOCAL* bits_handle) {
  const ResultCode result = ReadAndAnswer(reading, pieces, header_handle, bits_handle);
  CloseReading(reading);
  return result;
}
