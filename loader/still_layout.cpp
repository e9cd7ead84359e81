#include "loader/still_layout.h"

#include "loader/webp_container.h"

namespace {

// The chunks of an extended still behind its VP8X chunk, walked to the image
// chunk: the offset of the image chunk, or of the first chunk whose header is
// not all held.
uint64_t ChunksUpToImage(const uint8_t* data, uint32_t held) {
  uint64_t at = uint64_t{RiffHeaderSize} + Vp8xChunkSize;
  while (at + ChunkHeaderSize <= held && !IsImageChunk(data + at)) {
    const uint64_t size = Le32(data + at + 4);
    at += (ChunkHeaderSize + size + 1) & ~uint64_t{1};  // and a pad byte when odd
  }
  return at;
}

}  // namespace

uint64_t ImageChunkAt(const uint8_t* data, uint32_t held) {
  return IsImageChunk(data + RiffHeaderSize) ? RiffHeaderSize : ChunksUpToImage(data, held);
}

uint64_t LosslessHeadersRead(const uint8_t* data, uint32_t held) {
  const uint64_t image_at = ImageChunkAt(data, held);
  if (image_at + ChunkHeaderSize > held || !IsChunkTag(data + image_at, "VP8L")) return 0;
  return image_at + ChunkHeaderSize + (Le32(data + image_at + 4) >> 3);
}

uint64_t DeclaredEnd(const uint8_t* data, uint32_t held) {
  const uint64_t riff_end = ChunkHeaderSize + uint64_t{Le32(data + 4)};
  const uint64_t image_at = ImageChunkAt(data, held);
  if (image_at + ChunkHeaderSize > held) return riff_end;
  const uint64_t image_end = image_at + ChunkHeaderSize + Le32(data + image_at + 4);
  return image_end > riff_end ? image_end : riff_end;
}
