// Little-endian integers in byte buffers, as the host's records, bitmap
// headers and WebP's chunks store them; shared by the tools and the tests.
#pragma once

#include <cstdint>
#include <vector>

// The value of the bytes at at, the lowest first.
inline uint32_t ReadLittleEndian(const uint8_t* at, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<uint32_t>(at[i]) << (8 * i);
  return value;
}

inline uint32_t ReadLittleEndian32(const uint8_t* at) { return ReadLittleEndian(at, 4); }

inline void PutLittleEndian(uint8_t* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

inline void AppendLittleEndian(std::vector<uint8_t>* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}
