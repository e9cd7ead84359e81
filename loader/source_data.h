// The bytes a load works on: the host's memory, or the bytes of a file that
// the file's reader holds.
#pragma once

#include <cstdint>

// Zero bytes kept behind the bytes of a file held in memory. Nothing in the
// loader reads them: they are a margin, so that a reader which fetches a
// little past the data's end (a bit reader taking a word at a time) finds
// zeros in a block we own rather than whatever follows it.
constexpr uint32_t FileTailSize = 256;

struct SourceData {
  const uint8_t* data;
  uint32_t size;
};

inline SourceData MemorySource(const void* data, uint32_t size) {
  return SourceData{static_cast<const uint8_t*>(data), size};
}
