// Reading a lossy picture's alpha chunk again where libwebp says it ran out of memory.
#include "loader/decode/alpha_chunk.h"

#include <cstdlib>
#include <cstring>

#include "loader/container_walk.h"
#include "loader/decode/webp_decode.h"

namespace {

// libwebp's constants for alpha (src/webp/format_constants.h).
constexpr size_t AlphaHeaderSize = 1;
constexpr int NoCompression = 0;
constexpr int LosslessCompression = 1;
constexpr int MostPreprocessing = 1;
constexpr int Vp8lImageSizeBits = 14;

struct Payload {
  const uint8_t* data = nullptr;
  size_t size = 0;
};

// The ALPH chunk that libwebp's header reading takes (ParseOptionalChunks)
// for a lossy image chunk: the last one among the chunks ahead of it. The
// data is a still's or a frame's own chunks, which start with the alpha
// chunk or the image chunk, or a bare bitstream, which has none.
Payload AlphaChunk(const uint8_t* data, size_t size) {
  HeldBytes bytes(MemorySource(data, static_cast<uint32_t>(size)));
  StillChunks chunks;
  if (WalkToImage(&bytes, 0, &chunks) != WalkEnd::Accepted || chunks.alpha_size() == 0) return {};
  const uint8_t* alpha = data + chunks.alpha_at;
  return {alpha + ChunkHeaderSize, PayloadSize(alpha)};
}

// libwebp's reading of lossless alpha's headers: its image stream as the
// bitstream of a simple-format lossless file of the picture's size without
// alpha, a file of the stream's size and 25 bytes more.
VP8StatusCode LosslessAlphaHeaders(const uint8_t* stream, size_t size, int width, int height) {
  constexpr size_t StreamAt = RiffHeaderSize + ChunkHeaderSize + Vp8lFrameHeaderSize;
  auto* file = static_cast<uint8_t*>(malloc(StreamAt + size));
  if (file == nullptr) return VP8_STATUS_OUT_OF_MEMORY;
  const auto payload = static_cast<uint32_t>(Vp8lFrameHeaderSize + size);
  PutLe32(file, static_cast<uint32_t>(ChunkTag::Riff));
  PutLe32(file + ChunkTagSize, ChunkTagSize + ChunkHeaderSize + payload);
  PutLe32(file + ChunkHeaderSize, static_cast<uint32_t>(ChunkTag::Webp));
  PutLe32(file + RiffHeaderSize, static_cast<uint32_t>(ChunkTag::Vp8l));
  PutLe32(file + RiffHeaderSize + ChunkTagSize, payload);
  // The magic byte, then 14 bits each of width and height less one, the alpha
  // bit and 3 bits of version, all 0; least significant bit first.
  uint8_t* const header = file + RiffHeaderSize + ChunkHeaderSize;
  header[0] = Vp8lMagicByte;
  PutLe32(header + 1, static_cast<uint32_t>(width - 1) | static_cast<uint32_t>(height - 1)
                                                           << Vp8lImageSizeBits);
  memcpy(file + StreamAt, stream, size);
  const VP8StatusCode status = HeadersDecode(file, StreamAt + size);
  free(file);
  return status;
}

}  // namespace

VP8StatusCode OutOfMemoryOrDamagedAlpha(const uint8_t* data, size_t size, int width, int height) {
  const Payload alpha = AlphaChunk(data, size);
  if (alpha.data == nullptr) return VP8_STATUS_OUT_OF_MEMORY;
  // ALPHInit's refusals, in its order.
  if (alpha.size <= AlphaHeaderSize) return VP8_STATUS_BITSTREAM_ERROR;
  const int method = alpha.data[0] & 3;
  const int preprocessing = alpha.data[0] >> 4 & 3;
  const int reserved = alpha.data[0] >> 6;
  if (method > LosslessCompression || preprocessing > MostPreprocessing || reserved != 0) {
    return VP8_STATUS_BITSTREAM_ERROR;
  }
  const size_t stream_size = alpha.size - AlphaHeaderSize;
  if (method == NoCompression) {
    const bool short_of_picture =
        stream_size < static_cast<size_t>(width) * static_cast<size_t>(height);
    return short_of_picture ? VP8_STATUS_BITSTREAM_ERROR : VP8_STATUS_OUT_OF_MEMORY;
  }
  const VP8StatusCode headers =
      LosslessAlphaHeaders(alpha.data + AlphaHeaderSize, stream_size, width, height);
  return headers == VP8_STATUS_OK || headers == VP8_STATUS_OUT_OF_MEMORY
             ? VP8_STATUS_OUT_OF_MEMORY
             : VP8_STATUS_BITSTREAM_ERROR;
}
