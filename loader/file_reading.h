// A file read for a load: opened, its size queried, and read into one heap
// buffer that grows with what is read, in reads of a bounded size.
#pragma once

#include <cstdint>

#include "loader/source_data.h"
#include "protocol/host_types.h"

// The most one ReadFile asks for. Some network redirectors and file-system
// filter drivers cap the size of one call, and a read of this size already
// costs the call's overhead nothing worth counting.
constexpr uint32_t MostReadAtOnce = 2 * 1024 * 1024;

// A file, open for reading or closed once what a load needs of it is read,
// and what has been read of it: bytes from one offset on (from the start,
// unless a read was made elsewhere), FileTailSize zero bytes behind them.
struct FileReading {
  const char16_t* path;  // to open it again, should a load need more of it after all
  HANDLE handle;         // INVALID_HANDLE_VALUE while closed
  uint32_t size;         // as queried when it was opened, or where a read found it ends
  uint32_t at;           // the offset of the first byte held
  SourceData read;       // the bytes held
  uint32_t capacity;     // the buffer's room, the tail not counted
};

// Opens the file at path and queries its size; nothing is read or allocated.
// FileError when it cannot be opened or its size cannot be had; OutOfMemory
// when a buffer for all of it and the tail would not fit in 32 bits, whether
// or not the load would read it all: the answer must not depend on how much
// it reads. On failure nothing is held.
ResultCode OpenReading(const char16_t* path, FileReading* reading);

// Reads on from the end of what is held until count bytes are held, never
// past the file's size, growing the buffer as the bytes come. A read that
// delivers fewer bytes than asked has found the file's end: a file that
// shrank since its size was queried is the bytes delivered. A closed file is
// opened again (with the same arguments) and read on where it was left.
// OutOfMemory when the buffer cannot grow, FileError when an open, a move or
// a read fails; what was held is kept either way.
ResultCode ReadOn(FileReading* reading, uint32_t count);

// Reads count bytes from offset (fewer where the file ends) in place of what
// is held, moving the file's position there unless it is there. OutOfMemory
// when the room cannot be had; FileError when the move or the read fails; on
// failure nothing is held.
ResultCode ReadAt(FileReading* reading, uint32_t offset, uint32_t count);

// Reads the rest of the file, to its size, when what is held starts at its
// start.
ResultCode ReadToEnd(FileReading* reading);

// Closes the file if it is open; the bytes held stay in reading->read, which
// owns them.
void CloseReading(FileReading* reading);
