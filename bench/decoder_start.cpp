// Where libwebp's decoder starts on each benchmark picture, checked with libwebp itself.
#include "bench/decoder_start.h"

#include <webp/decode.h>

#include <cstring>

#include "tools/little_endian.h"

namespace {

// The prefix that the file's chunks say libwebp waits for.
uint64_t DeclaredStartBytes(const Bytes& file) {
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

// Whether libwebp's incremental decoder, given the file's first count bytes,
// has read the picture's headers: it has an output buffer only then.
bool DecoderStarted(const Bytes& file, uint64_t count) {
  WebPIDecoder* decoder = WebPINewDecoder(nullptr);
  WebPIUpdate(decoder, file.data(), count);
  int last_row = 0, width = 0, height = 0, stride = 0;
  const bool started = WebPIDecGetRGB(decoder, &last_row, &width, &height, &stride) != nullptr;
  WebPIDelete(decoder);
  return started;
}

}  // namespace

uint64_t DecoderStartBytes(const Bytes& file) {
  const uint64_t declared = DeclaredStartBytes(file);
  const bool confirmed = declared > 0 && declared <= file.size() &&
                         !DecoderStarted(file, declared - 1) && DecoderStarted(file, declared);
  return confirmed ? declared : 0;
}
