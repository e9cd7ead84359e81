// The RIFF/WEBP signature: "RIFF" at offset 0 and "WEBP" at offset 8. The
// RIFF size between them is not examined.
#pragma once

#include <cstdint>
#include <cstring>

constexpr size_t WebpSignatureSize = 12;

// The least a WebP file can be: the RIFF header and one chunk header.
constexpr uint32_t MinimumWebpSize = 20;

inline bool HasWebpSignature(const uint8_t* head) {
  return memcmp(head, "RIFF", 4) == 0 && memcmp(head + 8, "WEBP", 4) == 0;
}
