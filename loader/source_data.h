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

// Releases the owned buffer, if any; safe to call more than once.
void ReleaseSource(SourceData* source);

// A file open for reading, and what has been read of it: bytes from one
// offset on (from the start, unless a read was made elsewhere), in one heap
// buffer whose room only grows, FileTailSize zero bytes behind them.
struct FileReading {
  HANDLE handle;
  uint32_t size;      // as queried when it was opened, or where a read found it ends
  uint32_t at;        // the offset of the first byte held
  SourceData read;    // the bytes held
  uint32_t capacity;  // the buffer's room, the tail not counted
};

// Opens the file at path and queries its size; nothing is read or allocated.
// FileError when it cannot be opened or its size cannot be had; OutOfMemory
// when a buffer for all of it and the tail would not fit in 32 bits, whether
// or not the load would read it all: the answer must not depend on how much
// it reads. On failure nothing is held.
ResultCode OpenReading(const char16_t* path, FileReading* reading);

// Makes room for capacity bytes, where there is too little, in a new buffer
// that holds nothing yet; OutOfMemory when it cannot be had (then the old
// buffer and what it holds are kept).
ResultCode Reserve(FileReading* reading, uint32_t capacity);

// Reads on from the end of what is held, with one read, until count bytes
// are held, never past the file's size or the buffer's room. A read that
// delivers fewer bytes than asked has found the file's end: a file that
// shrank since its size was queried is the bytes delivered. FileError when
// the read fails; what was held is kept.
ResultCode ReadOn(FileReading* reading, uint32_t count);

// Reads count bytes from offset (fewer where the file ends) in place of what
// is held, making room first and moving the file's position there unless it
// is there. OutOfMemory when the room cannot be had; FileError when the move
// or the read fails; on failure nothing is held.
ResultCode ReadAt(FileReading* reading, uint32_t offset, uint32_t count);

// Reads the rest of the file, to its size or the buffer's room, when what is
// held starts at its start.
ResultCode ReadToEnd(FileReading* reading);

// Whether nothing is left to read behind what is held.
bool AllRead(const FileReading& reading);

// Closes the file, once; the bytes held stay in reading.read, which owns them.
void CloseReading(FileReading* reading);
