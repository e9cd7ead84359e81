// The bytes a load works on: the host's memory, or the bytes of a file read
// into a heap buffer that the load owns.
#pragma once

#include <cstdint>

// Zero bytes kept behind the data of a file read into memory. Nothing in the
// loader reads them: they are a margin, so that a reader which fetches a
// little past the data's end (a bit reader taking a word at a time) finds
// zeros in a block we own rather than whatever follows it.
constexpr uint32_t FileTailSize = 256;

struct SourceData {
  const uint8_t* data;
  uint32_t size;
  void* owned;  // the heap buffer holding a file's bytes, or null
};

SourceData MemorySource(const void* data, uint32_t size);

// Releases the owned buffer, if any; safe to call more than once.
void ReleaseSource(SourceData* source);
