// A picture load from a file: read as far as its answer needs, a still
// decoded while it is read.
#include "loader/picture_from_file.h"

#include <webp/decode.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "loader/decode_into_handles.h"
#include "loader/find_bitstream.h"
#include "loader/header_walk.h"
#include "loader/load_from_bytes.h"
#include "loader/webp_container.h"
#include "loader/webp_decode.h"

namespace {

// Whether the bytes held reach end, or all the file holds where it ends first.
bool Holds(const FileReading& reading, uint32_t end) {
  return reading.read.size >= std::min(end, HeldAtFileEnd(reading));
}

// What the next read asks for: twice what is held, by at most most bytes,
// and never past end.
uint32_t NextCount(const FileReading& reading, uint32_t most, uint32_t end) {
  const uint32_t held = reading.read.size;
  const uint32_t step = held == 0 ? 1 : std::min(held, most);
  return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{held} + step, end));
}

// Ticks of the pieces' clock, or 0 without one.
int64_t Ticks(const ReadPlan& pieces) { return pieces.clock == nullptr ? 0 : pieces.clock(); }

// Reads on until count bytes are held, and closes the file once they reach
// end: the last byte the answer needs is in, and the decode of what remains
// goes on without it.
ResultCode ReadPiece(FileReading* reading, uint32_t count, uint32_t end) {
  const ResultCode read = ReadUntilHolding(reading, count);
  if (Holds(*reading, end)) CloseReading(reading);
  return read;
}

// Reads the file from its start to end, closes it, and answers from the
// bytes held as from memory: what lies behind end changes no answer. The
// features are the walk's, unless the file was found shorter meanwhile: its
// bytes then pass the gate afresh.
ResultCode AnswerFrom(FileReading* reading, const WebPBitstreamFeatures& features, uint32_t end,
                      HLOCAL* header_handle, HLOCAL* bits_handle) {
  const uint32_t size = reading->file_size;
  reading->bound = end;
  // The head holds the file's first bytes; the walk may have looked beyond.
  ResultCode read = MoveTo(reading, reading->read.size);
  if (read == Success) read = ReadUntilHolding(reading, end);
  CloseReading(reading);
  if (read != Success) return read;
  return reading->file_size == size
             ? PictureFromFeatures(reading->read, features, header_handle, bits_handle)
             : PictureFromBytes(reading->read, header_handle, bits_handle);
}

// A still's own chunks as they lie in its buffer: the ALPH chunk libwebp
// takes, if any, then the image chunk.
struct OwnChunks {
  uint32_t image_at;  // where the image chunk's header lies
  uint32_t end;       // where it ends
};

// Gathers a still's own chunks at the start of its buffer, in file order:
// what the head holds of them is moved there, and the rest is read where it
// lies, the chunks between them stepped over. The alpha chunk is read whole;
// the image chunk's bytes not held are left for the reads that decode it,
// the file's position set at the first of them. A file that ends in the
// alpha chunk leaves it short.
ResultCode GatherOwnChunks(FileReading* reading, const StillChunks& chunks, OwnChunks* own) {
  const uint32_t head = reading->read.size;  // the file's first bytes
  // Moves what the head holds of the run [from, to) of the file to out.
  auto keep = [reading, head](uint64_t from, uint64_t to, uint32_t out) -> uint32_t {
    if (from >= head) return 0;
    const auto kept = static_cast<uint32_t>(std::min<uint64_t>(to, head) - from);
    auto* buffer = static_cast<uint8_t*>(reading->read.owned);
    memmove(buffer + out, buffer + from, kept);
    return kept;
  };
  const auto alpha_size = static_cast<uint32_t>(chunks.alpha_size());
  *own = OwnChunks{alpha_size, alpha_size + static_cast<uint32_t>(chunks.image_size())};
  reading->bound = own->end;
  if (alpha_size != 0) {
    reading->read.size = keep(chunks.alpha_at, chunks.alpha_end, 0);
    if (reading->read.size < alpha_size) {
      ResultCode read =
          MoveTo(reading, static_cast<uint32_t>(chunks.alpha_at) + reading->read.size);
      if (read == Success) read = ReadUntilHolding(reading, alpha_size);
      if (read != Success || reading->read.size < alpha_size) return read;
    }
  }
  const uint32_t image_kept = keep(chunks.image_at, chunks.image_end, alpha_size);
  reading->read.size = alpha_size + image_kept;
  memset(static_cast<uint8_t*>(reading->read.owned) + reading->read.size, 0, FileTailSize);
  if (reading->read.size == own->end) return Success;
  return MoveTo(reading, static_cast<uint32_t>(chunks.image_at) + image_kept);
}

// Reads on, no further than the still's end, until libwebp has read every
// header of the still on the bytes held: *sound says whether it has. The
// first read goes straight to where libwebp first reads them, in one piece,
// so that a medium that reads ahead by what was last asked has read on
// while the decode starts with what is there. libwebp's lossless decoder
// cannot resume its headers: every update past that point reads them
// afresh. So the reads then grow by an eighth of what is held at least, and
// headers of any size are read at most about 18 times, in all some 9 times
// their cost.
ResultCode ReadUntilHeadersRead(FileReading* reading, uint32_t headers_at, uint32_t end,
                                const ReadPlan& pieces, bool* sound) {
  IncrementalDecode headers = IncrementalDecode::HeadersOnly();
  while (headers.Update(reading->read.data, reading->read.size) ==
             IncrementalDecode::State::MoreWanted &&
         !Holds(*reading, end)) {
    const uint32_t held = reading->read.size;
    const uint32_t count = held < headers_at ? std::min(headers_at, end)
                                             : NextCount(*reading,
                                                         std::max(pieces.least_header_step,
                                                                  held / 8),
                                                         end);
    const ResultCode read = ReadPiece(reading, count, end);
    if (read != Success) return read;
  }
  *sound = headers.state() == IncrementalDecode::State::Done;
  return Success;
}

// Reads the rest of a still's own chunks and closes the file: BrokenData
// where the file was found shorter than it declares while it was read.
ResultCode ReadTheRest(FileReading* reading, uint32_t end, uint64_t declared_end) {
  const ResultCode read = ReadUntilHolding(reading, end);
  CloseReading(reading);
  if (read != Success) return read;
  return reading->file_size < declared_end ? BrokenData : Success;
}

// A still in a chunk of its own, decoded from its own chunks while they are
// read.
ResultCode DecodeStillWhileReading(FileReading* reading, const WebPBitstreamFeatures& features,
                                   const WebpLayout& layout, const ReadPlan& pieces,
                                   HLOCAL* header_handle, HLOCAL* bits_handle) {
  // libwebp decodes no file shorter than its RIFF header and its image chunk
  // header declare, though its features and headers may read well.
  const uint64_t declared_end = std::max(layout.riff_end, layout.still.image_end);
  if (declared_end > reading->file_size) return BrokenData;
  OwnChunks own;
  ResultCode read = GatherOwnChunks(reading, layout.still, &own);
  if (read != Success) return read;
  if (Holds(*reading, own.end)) CloseReading(reading);

  bool sound = false;
  const int64_t headers_started = Ticks(pieces);
  const auto headers_at =
      static_cast<uint32_t>(own.image_at + (layout.headers_at - layout.still.image_at));
  read = ReadUntilHeadersRead(reading, headers_at, own.end, pieces, &sound);
  if (read != Success) return read;
  // The clock is read at the end of each read and each update: each takes
  // the ticks since the one before.
  int64_t now = Ticks(pieces);
  if (!sound) {
    // Headers that do not read from the bytes held (or a decoder that could
    // not be had): the chunks' whole decode answers, as from memory.
    read = ReadTheRest(reading, own.end, declared_end);
    return read != Success ? read
                           : PictureFromFeatures(reading->read, features, header_handle,
                                                 bits_handle);
  }

  // The handles now, kept from the host until the answer is known.
  const int bytes_per_pixel = features.has_alpha ? 4 : 3;
  PendingBitmap bitmap = AllocateBitmap(features.width, features.height, bytes_per_pixel);
  std::optional<IncrementalDecode> decode;
  if (bitmap.failure == PendingBitmap::Failure::None) {
    decode.emplace(bytes_per_pixel, bitmap.bits_bytes, bitmap.stride, bitmap.image_size());
    DecodingPieces decoding(pieces, own.end - own.image_at, features.format == LossyFormat,
                            now - headers_started);
    for (;;) {
      const IncrementalDecode::State state = decode->Update(reading->read.data, reading->read.size);
      const int64_t updated = Ticks(pieces);
      decoding.Updated(updated - now);
      if (state != IncrementalDecode::State::MoreWanted || Holds(*reading, own.end)) break;
      const uint32_t remaining = std::min(own.end, HeldAtFileEnd(*reading)) - reading->read.size;
      read = ReadPiece(reading, reading->read.size + decoding.Next(remaining), own.end);
      if (read != Success) {
        DiscardBitmap(&bitmap);
        return read;
      }
      now = Ticks(pieces);
      decoding.Read(now - updated);
    }
  }
  const SourceData& held = reading->read;
  const bool decoded =
      decode && decode->state() == IncrementalDecode::State::Done &&
      !PiecesMayChangeTheDecode(held.data + own.image_at, held.size - own.image_at);
  decode.reset();  // libwebp's memory goes before a whole decode may need its own
  PictureBitstream still = {held.data,       held.size,       features.width,
                            features.height, bytes_per_pixel, nullptr};
  if (decoded || bitmap.failure != PendingBitmap::Failure::None) {
    CloseReading(reading);
    // A file found shorter than it said, while it was read, is refused whole.
    if (reading->file_size < declared_end) {
      DiscardBitmap(&bitmap);
      return BrokenData;
    }
    return CompleteBitmap(&bitmap, decoded, still, header_handle, bits_handle);
  }

  // The decode did not finish on the bytes held, or may have read them
  // otherwise than the whole decode would: the chunks' whole decode answers.
  read = ReadTheRest(reading, own.end, declared_end);
  const ResultCode found =
      read != Success ? read : FindPictureBitstream(reading->read, features, &still);
  if (found != Success) {
    DiscardBitmap(&bitmap);
    return read != Success ? read : FailWithoutHandles(found, header_handle, bits_handle);
  }
  return CompleteBitmap(&bitmap, false, still, header_handle, bits_handle);
}

ResultCode ReadAndAnswer(FileReading* reading, const ReadPlan& pieces, HLOCAL* header_handle,
                         HLOCAL* bits_handle) {
  // The gate, as for the information, on the bytes read so far and as many
  // more as its answer depends on.
  WebPBitstreamFeatures features;
  WebpLayout layout;
  const ResultCode gate = WalkToFeatures(reading, WalkReads::Peek, &features, &layout);
  if (gate != Success) return gate;
  switch (layout.kind) {
    case WebpLayout::Kind::Still:
      return DecodeStillWhileReading(reading, features, layout, pieces, header_handle,
                                     bits_handle);
    case WebpLayout::Kind::Animation: {
      // libwebp's demuxer reads nothing past the RIFF chunk's end, and takes
      // no file that ends before it.
      if (layout.riff_end > reading->file_size) return BrokenData;
      return AnswerFrom(reading, features, static_cast<uint32_t>(layout.riff_end), header_handle,
                        bits_handle);
    }
    case WebpLayout::Kind::CanvasWithoutImage:
      // libwebp's decode, which has all the data, finds too little of it.
      return BrokenData;
    case WebpLayout::Kind::BareBitstream:
      break;
  }
  // Its length is the file's.
  return AnswerFrom(reading, features, reading->file_size, header_handle, bits_handle);
}

}  // namespace

ResultCode StartPictureRead(const char16_t* path, const ReadPlan& pieces, FileReading* reading) {
  ResultCode result = OpenReading(path, reading);
  if (result != Success) return result;
  result = ReadUntilHolding(reading, pieces.head);
  if (result != Success) {
    CloseReading(reading);
    ReleaseSource(&reading->read);
  }
  return result;
}

ResultCode PictureWhileReading(FileReading* reading, const ReadPlan& pieces,
                               HLOCAL* header_handle, HLOCAL* bits_handle) {
  const ResultCode result = ReadAndAnswer(reading, pieces, header_handle, bits_handle);
  CloseReading(reading);
  return result;
}
