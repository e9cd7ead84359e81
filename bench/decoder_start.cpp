#include "bench/decoder_start.h"

#include <cstring>

#include "tools/little_endian.h"

uint64_t DecoderStartBytes(const Bytes& file) {
  constexpr uint64_t RiffHeaderSize = 12, ChunkHeaderSize = 8, FrameHeaderSize = 10;
  uint64_t at = RiffHeaderSize;
  while (at + ChunkHeaderSize + 3 <= file.size()) {
    const uint8_t* chunk = file.data() + at;
    const uint32_t size = ReadLittleEndian32(chunk + 4);
    const uint64_t payload_at = at + ChunkHeaderSize;
    if (memcmp(chunk, "VP8L", 4) == 0) return payload_at + size / 8;
    if (memcmp(chunk, "VP8 ", 4) == 0) {
      // The frame tag's top 19 bits are the first partition's size; the
      // decoder also wants a byte of what follows it (and the token
      // partitions' sizes, where there are several: 21 bytes at most, which
      // are left out).
      const uint32_t first_partition_size = ReadLittleEndian(chunk + ChunkHeaderSize, 3) >> 5;
      return payload_at + FrameHeaderSize + first_partition_size + 1;
    }
    at = payload_at + size + (size & 1);
  }
  return 0;
}
