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

// A file open for reading, and what has been read of it: its first bytes, in
// one heap buffer whose room only grows, FileTailSize zero bytes behind them.
struct FileReading {
  HANDLE handle;
  uint32_t size;      // as queried when it was opened: no more is read
  SourceData read;    // the bytes held
  uint32_t capacity;  // the buffer's room, the tail not counted
  bool ended;         // a read delivered fewer bytes than asked: there are no more
};

// Opens the file at path and queries its size; nothing is read or allocated.
// FileError when it cannot be opened or its size cannot be had; OutOfMemory
// when a buffer for all of it and the tail would not fit in 32 bits, whether
// or not the load would read it all: the answer must not depend on how much
// it reads. On failure nothing is held.
ResultCode OpenReading(const char16_t* path, FileReading* reading);

// Makes room for capacity bytes, keeping what is held; OutOfMemory when the
// buffer cannot be had (what was held is kept).
ResultCode Reserve(FileReading* reading, uint32_t capacity);

// Reads on, with one read, until count bytes are held (never more than the
// queried size) or the file ends, making room first when there is too
// little. A file that shrank since its size was queried is the bytes
// delivered. FileError when the read fails; what was held is kept.
ResultCode ReadOn(FileReading* reading, uint32_t count);

// How many bytes from the start of a file an answer depends on, judged from
// the first held bytes (fewer than the file has): held or less when they
// suffice, more when the file must be read on.
using BytesNeeded = uint64_t (*)(const uint8_t* data, uint32_t held);

// Reads on while needed asks for more than is held, each time to what it asks
// or twice what is held, whichever is more, up to the whole file.
ResultCode ReadWhileNeeded(FileReading* reading, BytesNeeded needed);

// Reads the rest of the file, to its queried size or its end.
ResultCode ReadToEnd(FileReading* reading);

// Whether nothing is left to read.
bool AllRead(const FileReading& reading);

// Closes the file; the bytes held stay in reading.read, which owns them.
void CloseReading(FileReading* reading);

// Reads the first head bytes of the file at path (all of it when it is
// shorter), then reads on as ReadWhileNeeded does, and closes it. The source
// holds only the bytes read: the whole file, or at least as many as needed
// asked for. On failure nothing is held; the size bound and the failures are
// OpenReading's, Reserve's and ReadOn's.
ResultCode ReadFileHead(const char16_t* path, uint32_t head, BytesNeeded needed,
                        SourceData* source);
