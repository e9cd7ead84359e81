#include "loader/source_data.h"

#include <cstring>

#include "platform/platform.h"

SourceData MemorySource(const void* data, uint32_t size) {
  return SourceData{static_cast<const uint8_t*>(data), size, nullptr};
}

ResultCode ReadFileSource(const char16_t* path, SourceData* source) {
  HANDLE file = CreateFileW(AsWideText(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FileError;

  DWORD size_high = 0;
  const DWORD size = GetFileSize(file, &size_high);
  if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
    CloseHandle(file);
    return FileError;
  }
  // The buffer's size, file and tail, must fit in 32 bits.
  if (size_high != 0 || size > UINT32_MAX - FileTailSize) {
    CloseHandle(file);
    return OutOfMemory;
  }

  auto* buffer = static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), 0, size + FileTailSize));
  if (buffer == nullptr) {
    CloseHandle(file);
    return OutOfMemory;
  }
  DWORD delivered = 0;
  const BOOL read = ReadFile(file, buffer, size, &delivered, nullptr);
  CloseHandle(file);
  if (!read) {
    HeapFree(GetProcessHeap(), 0, buffer);
    return FileError;
  }
  // A file that shrank since the size query is taken as the bytes delivered.
  memset(buffer + delivered, 0, FileTailSize);
  *source = SourceData{buffer, delivered, buffer};
  return Success;
}

void ReleaseSource(SourceData* source) {
  if (source->owned != nullptr) {
    HeapFree(GetProcessHeap(), 0, source->owned);
    source->owned = nullptr;
  }
}
