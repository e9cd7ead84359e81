// The input a load works on: the host's memory, or a whole file read into a
// heap buffer that the load owns.
#pragma once

#include <cstdint>

#include "protocol/host_types.h"

// Zero bytes kept behind the data of a file read into memory.
constexpr uint32_t FileTailSize = 256;

struct SourceData {
  const uint8_t* data;
  uint32_t size;
  void* owned;  // the heap buffer holding a file's bytes, or null
};

SourceData MemorySource(const void* data, uint32_t size);

// Reads the file at path whole into a new heap buffer. On failure nothing is
// held and the result is FileError or OutOfMemory.
ResultCode ReadFileSource(const char16_t* path, SourceData* source);

// Releases the owned buffer, if any; safe to call more than once.
void ReleaseSource(SourceData* source);
