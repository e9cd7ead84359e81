/*
 * Sums sizes from the headers in 64 bits, so that one near 4 GiB cannot wrap an offset.
 */
#include "loader/still_layout.h"

#include "loader/webp_container.h"

uint64_t LosslessHeadersRead(const uint8_t* data, uint32_t image_chunk_at) {
  const uint8_t* chunk = data + image_chunk_at;
  if (!IsChunkTag(chunk, "VP8L")) return 0;
  // Rounds down: a payload of 15 bytes adds 1.
  return uint64_t{image_chunk_at} + ChunkHeaderSize + (Le32(chunk + ChunkTagSize) >> 3);
}

// The farther end wins: RIFF size 100 and a 200-byte image chunk at 12 give 220, not 108.
uint64_t DeclaredEnd(const uint8_t* data, uint32_t image_chunk_at) {
  const uint64_t riff_end = ChunkHeaderSize + uint64_t{Le32(data + ChunkTagSize)};
  const uint64_t image_end =
      uint64_t{image_chunk_at} + ChunkHeaderSize + Le32(data + image_chunk_at + ChunkTagSize);
  return image_end > riff_end ? image_end : riff_end;
}
