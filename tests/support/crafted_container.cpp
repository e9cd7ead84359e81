// RIFF/WEBP containers put together by hand.
#include "tests/support/crafted_container.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "tools/little_endian.h"

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes joined;
  for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

Bytes Filler(size_t size) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 13 + 5);
  return bytes;
}

Bytes ChunkClaiming(const char* tag, uint32_t declared, const Bytes& payload) {
  Bytes chunk(tag, tag + 4);
  AppendLittleEndian(&chunk, declared, 4);
  chunk.insert(chunk.end(), payload.begin(), payload.end());
  if (payload.size() % 2 != 0) chunk.push_back(0);
  return chunk;
}

Bytes Chunk(const char* tag, const Bytes& payload) {
  return ChunkClaiming(tag, static_cast<uint32_t>(payload.size()), payload);
}

Bytes ChunkHeader(const char* tag, uint32_t declared) { return ChunkClaiming(tag, declared, {}); }

Bytes RiffHeader(uint32_t declared) {
  Bytes header = {'R', 'I', 'F', 'F'};
  AppendLittleEndian(&header, declared, 4);
  header.insert(header.end(), {'W', 'E', 'B', 'P'});
  return header;
}

Bytes RiffClaiming(uint32_t declared, const Bytes& chunks) {
  return Join({RiffHeader(declared), chunks});
}

Bytes Riff(const Bytes& chunks) {
  return RiffClaiming(static_cast<uint32_t>(4 + chunks.size()), chunks);
}

Bytes Riff(std::initializer_list<Bytes> chunks) { return Riff(Join(chunks)); }

Bytes Vp8x(uint8_t flags, uint32_t canvas_width, uint32_t canvas_height) {
  Bytes payload = {flags, 0, 0, 0};
  AppendLittleEndian(&payload, canvas_width - 1, 3);
  AppendLittleEndian(&payload, canvas_height - 1, 3);
  return Chunk("VP8X", payload);
}

Bytes ChunkOf(const Bytes& file, const char* tag) {
  for (size_t at = 12; at + 8 <= file.size();) {
    const uint32_t size = ReadLittleEndian32(&file[at + 4]);
    const size_t end = at + 8 + size + (size & 1);
    if (memcmp(&file[at], tag, 4) == 0) return Bytes(file.data() + at, file.data() + end);
    at = end;
  }
  throw std::runtime_error(std::string("no chunk ") + tag);
}

uint64_t ImageChunkEnd(const Bytes& file) {
  for (size_t at = 12; at + 8 <= file.size();) {
    const uint32_t size = ReadLittleEndian32(&file[at + 4]);
    if (memcmp(&file[at], "VP8 ", 4) == 0 || memcmp(&file[at], "VP8L", 4) == 0) {
      return at + 8 + size;
    }
    at += 8 + size + (size & 1);
  }
  throw std::runtime_error("no image chunk");
}
