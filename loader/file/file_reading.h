// A file read for a load: opened once, its size queried, and read into one
// heap buffer that grows with what is read, in reads of a bounded size.
#pragma once

#include <cstdint>

#include "loader/source_data.h"
#include "protocol/host_types.h"

// What a load reads first of a file, and an information load mostly all it
// reads: one page, the least a file system reads anyway, so that on a cold
// disk or a network share a listed file costs one small request. It holds
// the header of every simple-format and animated file (30 bytes) and of an
// extended still behind a common colour profile (sRGB's is 3,144 bytes,
// Display P3's and Adobe RGB's about 500). A larger head would spare a few
// files a second read and make every call dearer (on a warm cache 64 KiB
// already costs a quarter more). An information load reads a chunk header
// that lies beyond it by one more read of this size, where it lies: what the
// chunks ahead of it hold is never read.
constexpr uint32_t HeadReadSize = 4096;

// The most one ReadFile asks for. Some network redirectors and file-system
// filter drivers cap the size of one call, and a read of this size already
// costs the call's overhead nothing worth counting.
constexpr uint32_t MostReadAtOnce = 2 * 1024 * 1024;

// A file, open for reading or closed once what a load needs of it is read,
// and what has been read of it, FileTailSize zero bytes behind the bytes
// held. Reads append what the file holds from its position on; a load that
// moves the position between reads holds runs of the file side by side.
struct FileReading {
  HANDLE handle;       // INVALID_HANDLE_VALUE once closed
  uint32_t file_size;  // as queried when it was opened, or where a read found it ends
  uint32_t position;   // the offset of the next byte a read delivers
  uint32_t at;         // the offset of the first byte held, while they are one run from there
  SourceData read;     // the bytes held
  uint32_t capacity;   // the buffer's room, the tail not counted
  // What the load will hold in all, as far as it knows (the file's size
  // until it knows better): the buffer doubles toward it, never past it.
  uint32_t bound;
};

// Opens the file at path and queries its size; nothing is read or allocated.
// FileError when it cannot be opened or its size cannot be had; OutOfMemory
// when a buffer for all of it and the tail would not fit in 32 bits, whether
// or not the load would read it all: the answer must not depend on how much
// it reads. On failure nothing is held.
ResultCode OpenReading(const char16_t* path, FileReading* reading);

// What the buffer holds once the file is read on to its end.
uint32_t HeldAtFileEnd(const FileReading& reading);

// Reads on from the file's position until count bytes are held, never past
// the file's end, growing the buffer as the bytes come: its room doubles
// toward the bound, so that a buffer filled a piece at a time is moved a few
// times only. A read that delivers fewer bytes than asked has found the
// file's end: a file that shrank since its size was queried is the bytes
// delivered. OutOfMemory when the buffer cannot grow, FileError when a read
// fails; what was held is kept either way.
ResultCode ReadUntilHolding(FileReading* reading, uint32_t count);

// Moves the file's position to offset, unless it is there. FileError when
// the move fails.
ResultCode MoveTo(FileReading* reading, uint32_t offset);

// Reads count bytes from offset (fewer where the file ends) in place of what
// is held. OutOfMemory when the room cannot be had; FileError when the move
// or the read fails; on failure nothing is held.
ResultCode ReadAt(FileReading* reading, uint32_t offset, uint32_t count);

// Reads count bytes from offset into bytes, outside the buffer, what is held
// staying as it is; *delivered: how many the file had there. FileError when
// the move or the read fails.
ResultCode PeekAt(FileReading* reading, uint32_t offset, uint32_t count, uint8_t* bytes,
                  uint32_t* delivered);

// Closes the file if it is open; the bytes held stay in reading->read, which
// owns them.
void CloseReading(FileReading* reading);
