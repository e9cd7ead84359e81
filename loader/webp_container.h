// The RIFF/WEBP container's signature, sizes and chunk headers.
#pragma once

#include <cstdint>
#include <cstring>

constexpr size_t WebpSignatureSize = 12;

// The least a WebP file can be: the RIFF header and one chunk header.
constexpr uint32_t MinimumWebpSize = 20;

constexpr uint32_t RiffHeaderSize = 12;  // "RIFF", size, "WEBP"
constexpr uint32_t ChunkTagSize = 4;
constexpr uint32_t ChunkHeaderSize = 8;  // tag, size
constexpr uint32_t Vp8xChunkSize = 18;   // its header and 10 bytes of flags and canvas
constexpr uint32_t AnimationFlag = 0x02;  // VP8X flags
constexpr uint32_t AlphaFlag = 0x10;

// "RIFF" at offset 0 and "WEBP" at offset 8. The RIFF size between them is
// not examined.
inline bool HasWebpSignature(const uint8_t* head) {
  return memcmp(head, "RIFF", 4) == 0 && memcmp(head + 8, "WEBP", 4) == 0;
}

inline uint32_t Le24(const uint8_t* bytes) { return bytes[0] | bytes[1] << 8 | bytes[2] << 16; }
inline uint32_t Le32(const uint8_t* bytes) {
  return Le24(bytes) | static_cast<uint32_t>(bytes[3]) << 24;
}

inline bool IsChunkTag(const uint8_t* chunk, const char* tag) {
  return memcmp(chunk, tag, ChunkTagSize) == 0;
}
// VP8 (lossy) or VP8L (lossless).
inline bool IsImageChunk(const uint8_t* chunk) {
  return IsChunkTag(chunk, "VP8 ") || IsChunkTag(chunk, "VP8L");
}
