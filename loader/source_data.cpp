#include "loader/source_data.h"

#include <cstring>

#include "platform/platform.h"

namespace {

// A file open for reading at its first byte, and its size as queried.
struct OpenedFile {
  HANDLE handle;
  uint32_t size;
};

ResultCode Open(const char16_t* path, OpenedFile* file) {
  HANDLE handle = CreateFileW(AsWideText(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return FileError;

  DWORD size_high = 0;
  const DWORD size = GetFileSize(handle, &size_high);
  if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
    CloseHandle(handle);
    return FileError;
  }
  // A buffer for the whole file and its tail must fit in 32 bits, whether or
  // not the load reads it all: the answer must not depend on how much it reads.
  if (size_high != 0 || size > UINT32_MAX - FileTailSize) {
    CloseHandle(handle);
    return OutOfMemory;
  }
  *file = OpenedFile{handle, size};
  return Success;
}

// Reads on until source holds the first count bytes of the file, in a new
// buffer of count bytes and the tail that takes the place of the one it held.
// ended is set when the read delivers fewer: the file has no more. On failure
// source still owns whatever buffer it holds.
ResultCode ReadTo(HANDLE file, uint32_t count, SourceData* source, bool* ended) {
  auto* buffer = static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), 0, count + FileTailSize));
  if (buffer == nullptr) return OutOfMemory;
  const uint32_t held = source->size;
  if (held > 0) memcpy(buffer, source->data, held);
  ReleaseSource(source);
  *source = SourceData{buffer, held, buffer};

  DWORD delivered = 0;
  if (!ReadFile(file, buffer + held, count - held, &delivered, nullptr)) return FileError;
  // A file that shrank since the size query is taken as the bytes delivered.
  source->size = held + delivered;
  *ended = source->size < count;
  memset(buffer + source->size, 0, FileTailSize);
  return Success;
}

// Closes the file; on success hands what was read to the caller, else
// releases it.
ResultCode Finish(const OpenedFile& file, ResultCode result, SourceData* read, SourceData* source) {
  CloseHandle(file.handle);
  if (result != Success) {
    ReleaseSource(read);
    return result;
  }
  *source = *read;
  return Success;
}

}  // namespace

SourceData MemorySource(const void* data, uint32_t size) {
  return SourceData{static_cast<const uint8_t*>(data), size, nullptr};
}

ResultCode ReadFileSource(const char16_t* path, SourceData* source) {
  OpenedFile file;
  const ResultCode opened = Open(path, &file);
  if (opened != Success) return opened;
  SourceData read = MemorySource(nullptr, 0);
  bool ended = false;
  return Finish(file, ReadTo(file.handle, file.size, &read, &ended), &read, source);
}

ResultCode ReadFileHead(const char16_t* path, uint32_t head, BytesNeeded needed,
                        SourceData* source) {
  OpenedFile file;
  const ResultCode opened = Open(path, &file);
  if (opened != Success) return opened;
  SourceData read = MemorySource(nullptr, 0);
  bool ended = false;
  ResultCode result = ReadTo(file.handle, head < file.size ? head : file.size, &read, &ended);
  while (result == Success && !ended && read.size < file.size) {
    const uint64_t wanted = needed(read.data, read.size);
    if (wanted <= read.size) break;
    // At least doubling bounds the number of reads for a file of many chunks.
    const uint64_t doubled = uint64_t{2} * read.size;
    const uint64_t grown = wanted > doubled ? wanted : doubled;
    result = ReadTo(file.handle, grown < file.size ? static_cast<uint32_t>(grown) : file.size,
                    &read, &ended);
  }
  return Finish(file, result, &read, source);
}

void ReleaseSource(SourceData* source) {
  if (source->owned != nullptr) {
    HeapFree(GetProcessHeap(), 0, source->owned);
    source->owned = nullptr;
  }
}
