// Where a still's image chunk says its headers end, and whether its last
// token partition decodes alike in pieces.
#include "loader/webp_container.h"

uint64_t HeadersReadableAt(const uint8_t* data, uint32_t image_chunk_at) {
  const uint8_t* chunk = data + image_chunk_at;
  const uint64_t payload_at = uint64_t{image_chunk_at} + ChunkHeaderSize;
  if (HasTag(chunk, ChunkTag::Vp8l)) return payload_at + (PayloadSize(chunk) >> 3);
  const uint32_t first_partition =
      Le24(chunk + ChunkHeaderSize) >> 5;  // the frame tag's top 19 bits
  return payload_at + Vp8FrameHeaderSize + first_partition + 1;
}

bool PiecesMayChangeTheDecode(const uint8_t* image_chunk, size_t size) {
  if (size < ChunkHeaderSize + Vp8FrameHeaderSize || !HasTag(image_chunk, ChunkTag::Vp8)) {
    return false;
  }
  const uint8_t* const frame = image_chunk + ChunkHeaderSize;
  const uint8_t* const end = image_chunk + size;
  const size_t first_partition = Le24(frame) >> 5;  // the frame tag's top 19 bits
  if (first_partition > static_cast<size_t>(end - frame) - Vp8FrameHeaderSize) return false;
  const uint8_t* const sizes = frame + Vp8FrameHeaderSize + first_partition;
  for (size_t last = 0; last < 8; last = 2 * last + 1) {  // 1, 2, 4 and 8 partitions
    if (static_cast<size_t>(end - sizes) < Vp8PartitionSizeBytes * last) break;
    // Where libwebp puts the last partition for this count.
    const uint8_t* start = sizes + Vp8PartitionSizeBytes * last;
    for (size_t p = 0; p < last; ++p) {
      const size_t partition = Le24(sizes + Vp8PartitionSizeBytes * p);
      const size_t left = static_cast<size_t>(end - start);
      start += partition < left ? partition : left;
    }
    if (start < end && *start == 0xFF) return true;
  }
  return false;
}
