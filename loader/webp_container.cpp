// The ends a file's RIFF header and a still's image chunk header declare.
#include "loader/webp_container.h"

uint64_t RiffEnd(const uint8_t* data) {
  return ChunkHeaderSize + uint64_t{Le32(data + ChunkTagSize)};
}

uint64_t ImageChunkEnd(const uint8_t* data, uint32_t image_chunk_at) {
  return uint64_t{image_chunk_at} + ChunkHeaderSize + Le32(data + image_chunk_at + ChunkTagSize);
}

uint64_t StillHeadersRead(const uint8_t* data, uint32_t image_chunk_at) {
  const uint8_t* chunk = data + image_chunk_at;
  const uint64_t payload_at = uint64_t{image_chunk_at} + ChunkHeaderSize;
  if (IsChunkTag(chunk, "VP8L")) return payload_at + (Le32(chunk + ChunkTagSize) >> 3);
  const uint32_t first_partition =
      Le24(chunk + ChunkHeaderSize) >> 5;  // the frame tag's top 19 bits
  return payload_at + Vp8FrameHeaderSize + first_partition + 1;
}
