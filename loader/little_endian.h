// Little-endian integers read from and written to bytes at any alignment, as
// the RIFF container and the Windows bitmap header store them.
#pragma once

#include <cstdint>

inline uint32_t Le24(const uint8_t* bytes) { return bytes[0] | bytes[1] << 8 | bytes[2] << 16; }
inline uint32_t Le32(const uint8_t* bytes) {
  return Le24(bytes) | static_cast<uint32_t>(bytes[3]) << 24;
}

inline void PutLe16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}
inline void PutLe32(uint8_t* at, uint32_t value) {
  PutLe16(at, static_cast<uint16_t>(value));
  PutLe16(at + 2, static_cast<uint16_t>(value >> 16));
}
