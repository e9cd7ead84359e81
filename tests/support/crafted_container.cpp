// RIFF/WEBP containers put together by hand.
#include "tests/support/crafted_container.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "loader/webp_container.h"
#include "tools/little_endian.h"

namespace {

// Assembles WebP files from the inside out, payload to chunk to RIFF file, and finds chunks again
// in finished files. The functions that take a declared size write it unchecked, while Chunk and
// Riff derive it from the bytes they are given. Both directions share one padding rule: an odd
// payload is followed by a byte that its size field does not count.
uint32_t PayloadSize(const Bytes& file, size_t chunk_at) {
  return ReadLittleEndian32(&file[chunk_at + 4]);
}

// The offset of the first chunk whose tag is one of tags.
size_t FirstChunkAt(const Bytes& file, std::initializer_list<const char*> tags, const char* what) {
  // The file's order decides, not the order of tags. The condition keeps a whole header in bounds
  // for the tag comparison and the size read.
  for (size_t at = RiffHeaderSize; at + ChunkHeaderSize <= file.size();) {
    for (const char* tag : tags) {
      if (memcmp(&file[at], tag, 4) == 0) return at;
    }
    const uint32_t size = PayloadSize(file, at);
    // A payload of 5 bytes moves on by 8 + 5 + 1 = 14. Without the pad byte the next tag would be
    // read one byte early.
    at += ChunkHeaderSize + size + (size & 1);
  }
  throw std::runtime_error(std::string("no ") + what);
}

}  // namespace

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes joined;
  for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

Bytes Filler(size_t size) {
  Bytes bytes(size);
  // Gives 5, 18, 31 and so on, modulo 256.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 13 + 5);
  return bytes;
}

Bytes ChunkClaiming(const char* tag, uint32_t declared, const Bytes& payload) {
  Bytes chunk(tag, tag + 4);
  AppendLittleEndian(&chunk, declared, 4);
  chunk.insert(chunk.end(), payload.begin(), payload.end());
  // Padding follows the bytes really held, not declared, so a bare header stays 8 bytes long even
  // when it claims an odd size.
  if (payload.size() % 2 != 0) chunk.push_back(0);
  return chunk;
}

Bytes Chunk(const char* tag, const Bytes& payload) {
  return ChunkClaiming(tag, static_cast<uint32_t>(payload.size()), payload);
}

Bytes ChunkHeader(const char* tag, uint32_t declared) { return ChunkClaiming(tag, declared, {}); }

Bytes Anim() { return Chunk("ANIM", {0, 0, 0, 0, 0, 0}); }

Bytes FramePayload(uint32_t x, uint32_t y, uint32_t width, uint32_t height, const Bytes& chunks) {
  Bytes payload;
  // The format stores offsets in units of two pixels, so an odd one would be rounded down: 17 is
  // stored as 8 and means 16.
  AppendLittleEndian(&payload, x / 2, 3);
  AppendLittleEndian(&payload, y / 2, 3);
  // Stored less one, so 16 becomes 15, and 0 must not be passed because it would wrap.
  AppendLittleEndian(&payload, width - 1, 3);
  AppendLittleEndian(&payload, height - 1, 3);
  AppendLittleEndian(&payload, 100, 3);  // duration
  payload.push_back(0x02);               // no blending, no disposal
  return Join({payload, chunks});
}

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
  // The size counts the 4-byte WEBP tag but not the 8 bytes before it.
  return RiffClaiming(static_cast<uint32_t>(4 + chunks.size()), chunks);
}

Bytes Riff(std::initializer_list<Bytes> chunks) { return Riff(Join(chunks)); }

Bytes BareBitstream(Bytes lossy) {
  lossy.erase(lossy.begin() + RiffHeaderSize, lossy.begin() + RiffHeaderSize + ChunkHeaderSize);
  // The RIFF tag and size field also take 8 bytes: a 100-byte file shrinks to 92, and its size
  // field says 84.
  PutLittleEndian(&lossy[4], static_cast<uint32_t>(lossy.size() - ChunkHeaderSize), 4);
  return lossy;
}

Bytes Vp8x(uint8_t flags, uint32_t canvas_width, uint32_t canvas_height) {
  Bytes payload = {flags, 0, 0, 0};
  AppendLittleEndian(&payload, canvas_width - 1, 3);
  AppendLittleEndian(&payload, canvas_height - 1, 3);
  return Chunk("VP8X", payload);
}

size_t ChunkAt(const Bytes& file, const char* tag) {
  return FirstChunkAt(file, {tag}, (std::string("chunk ") + tag).c_str());
}

Bytes ChunkOf(const Bytes& file, const char* tag) {
  const size_t at = ChunkAt(file, tag);
  const uint32_t size = PayloadSize(file, at);
  // The chunk must lie wholly in the file, pad byte included, as its size is taken from the
  // header.
  return Bytes(file.data() + at, file.data() + at + ChunkHeaderSize + size + (size & 1));
}

uint64_t ImageChunkEnd(const Bytes& file) {
  // The walk steps over chunks such as ALPH but does not look inside ANMF, so an animation's
  // images are not found.
  const size_t at = FirstChunkAt(file, {"VP8 ", "VP8L"}, "image chunk");
  return at + ChunkHeaderSize + PayloadSize(file, at);
}
