// The input a load works on: the host's memory, or the bytes read from the
// start of a file into a heap buffer that the load owns.
#pragma once

#include <cstdint>

#include "protocol/host_types.h"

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

// Reads the file at path whole into a new heap buffer. On failure nothing is
// held and the result is FileError or OutOfMemory.
ResultCode ReadFileSource(const char16_t* path, SourceData* source);

// How many bytes from the start of a file an answer depends on, judged from
// the first held bytes (fewer than the file has): held or less when they
// suffice, more when the file must be read on.
using BytesNeeded = uint64_t (*)(const uint8_t* data, uint32_t held);

// Reads the first head bytes of the file at path (all of it when it is
// shorter), then reads on while needed asks for more than is held, each time
// to what it asks or twice what is held, whichever is more, up to the whole
// file. The source is as ReadFileSource makes it, but holds only the bytes
// read: the whole file, or at least as many as needed asked for. The size
// bound and the failures are ReadFileSource's.
ResultCode ReadFileHead(const char16_t* path, uint32_t head, BytesNeeded needed,
                        SourceData* source);

// Releases the owned buffer, if any; safe to call more than once.
void ReleaseSource(SourceData* source);
