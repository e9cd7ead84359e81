#include "loader/file_picture.h"

#include <webp/decode.h>

#include <algorithm>
#include <optional>

#include "loader/answer.h"
#include "loader/decode_into_handles.h"
#include "loader/find_bitstream.h"
#include "loader/header_walk.h"
#include "loader/still_layout.h"
#include "loader/webp_decode.h"

namespace {

// What the next read asks for: twice what is held, by at most most bytes,
// and never past the file's size.
uint32_t NextCount(const FileReading& reading, uint32_t most) {
  const uint32_t held = reading.read.size;
  const uint32_t step = held == 0 ? 1 : held < most ? held : most;
  const uint64_t count = uint64_t{held} + step;
  return count < reading.size ? static_cast<uint32_t>(count) : reading.size;
}

// Reads on until libwebp has read every header of the still on the bytes
// held, or the file is read: *sound says whether its headers were read.
// libwebp's lossless decoder cannot resume its headers: every update past an
// eighth of the image chunk reads them afresh. So the reads grow by an
// eighth of what is held at least, and headers of any size are read at most
// about 18 times, in all some 9 times their cost.
ResultCode ReadUntilHeadersRead(FileReading* reading, uint32_t image_chunk_at,
                                const ReadPieces& pieces, bool* sound) {
  IncrementalDecode headers = IncrementalDecode::HeadersOnly();
  while (headers.Update(reading->read.data, reading->read.size) ==
             IncrementalDecode::State::MoreWanted &&
         !AllRead(*reading)) {
    const uint32_t held = reading->read.size;
    uint32_t count = NextCount(*reading, std::max(pieces.most_before_decode, held / 8));
    // A read stops where libwebp first reads a lossless still's headers, so
    // that its decode starts as soon as it can.
    const uint64_t headers_read = LosslessHeadersRead(reading->read.data, image_chunk_at);
    if (headers_read > held && headers_read < count) count = static_cast<uint32_t>(headers_read);
    const ResultCode read = ReadOn(reading, count);
    if (read != Success) return read;
  }
  *sound = headers.state() == IncrementalDecode::State::Done;
  return Success;
}

// Reads the rest of the file and answers from all of it, as from memory.
ResultCode AnswerWhole(FileReading* reading, HLOCAL* header_handle, HLOCAL* bits_handle) {
  const ResultCode read = ReadToEnd(reading);
  return read != Success ? read
                         : Answer(reading->read, header_handle, bits_handle, LoadMode::Picture);
}

// A still in a chunk of its own, with more of the file to read, whose
// features and image chunk header the bytes held give.
ResultCode DecodeStillWhileReading(FileReading* reading, const WebPBitstreamFeatures& features,
                                   uint32_t image_chunk_at, const ReadPieces& pieces,
                                   HLOCAL* header_handle, HLOCAL* bits_handle) {
  bool sound = false;
  ResultCode read = ReadUntilHeadersRead(reading, image_chunk_at, pieces, &sound);
  if (read != Success) return read;
  // The incremental decoder does not know where the file ends; a container
  // that claims more than the file holds is refused by the whole decode, so
  // its picture is not asked for.
  if (!sound || DeclaredEnd(reading->read.data, image_chunk_at) > reading->size) {
    return AnswerWhole(reading, header_handle, bits_handle);
  }

  // The handles now, kept from the host until the whole file has answered.
  const int bytes_per_pixel = features.has_alpha ? 4 : 3;
  PendingBitmap bitmap = AllocateBitmap(features.width, features.height, bytes_per_pixel);
  std::optional<IncrementalDecode> decode;
  if (bitmap.failure == PendingBitmap::Failure::None) {
    decode.emplace(bytes_per_pixel, bitmap.bits_bytes, bitmap.stride, bitmap.image_size());
  }
  for (;;) {
    const bool decoding = decode && decode->Update(reading->read.data, reading->read.size) ==
                                        IncrementalDecode::State::MoreWanted;
    if (AllRead(*reading)) break;
    // Without a decode to feed, the rest is read at once, for the answer.
    read = decoding ? ReadOn(reading, NextCount(*reading, pieces.most_while_decoding))
                    : ReadToEnd(reading);
    if (read != Success) {
      DiscardBitmap(&bitmap);
      return read;
    }
  }
  const bool finished = decode && decode->state() == IncrementalDecode::State::Done;
  decode.reset();  // libwebp's memory goes before a whole decode may need its own

  // The whole file answers as from memory. Only where the decode while
  // reading did not finish, or may have read the bytes otherwise, does the
  // whole decode run, for its answer.
  PictureBitstream bitstream;
  const ResultCode found = FindPictureBitstream(reading->read, features, &bitstream);
  if (found != Success) {
    DiscardBitmap(&bitmap);
    return RefuseBitmap(found, header_handle, bits_handle);
  }
  const SourceData& whole = reading->read;
  const bool decoded = finished && !PiecesMayChangeTheDecode(whole.data + image_chunk_at,
                                                             whole.size - image_chunk_at);
  const ResultCode result = CompleteBitmap(&bitmap, decoded, bitstream, header_handle, bits_handle);
  ReleasePictureBitstream(&bitstream);
  return result;
}

ResultCode ReadAndAnswer(FileReading* reading, const ReadPieces& pieces, HLOCAL* header_handle,
                         HLOCAL* bits_handle) {
  // The gate, as for the information, on the bytes read so far and as many
  // more as its answer depends on.
  WebPBitstreamFeatures features;
  uint32_t image_chunk_at = 0;
  const ResultCode gate = WalkToFeatures(reading, ReadOnFromStart, &features, &image_chunk_at);
  if (gate != Success) return gate;
  // Animations, bare bitstreams and a canvas without its image are read whole.
  if (image_chunk_at != 0 && !AllRead(*reading)) {
    return DecodeStillWhileReading(reading, features, image_chunk_at, pieces, header_handle,
                                   bits_handle);
  }
  return AnswerWhole(reading, header_handle, bits_handle);
}

}  // namespace

ResultCode StartPictureRead(const char16_t* path, const ReadPieces& pieces, FileReading* reading) {
  ResultCode result = OpenReading(path, reading);
  if (result != Success) return result;
  result = Reserve(reading, reading->size);
  if (result == Success) result = ReadOn(reading, pieces.head);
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
