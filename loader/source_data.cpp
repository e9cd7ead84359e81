#include "loader/source_data.h"

#include <cstring>

#include "platform/platform.h"

SourceData MemorySource(const void* data, uint32_t size) {
  return SourceData{static_cast<const uint8_t*>(data), size, nullptr};
}

void ReleaseSource(SourceData* source) {
  if (source->owned != nullptr) {
    HeapFree(GetProcessHeap(), 0, source->owned);
    source->owned = nullptr;
  }
}

ResultCode OpenReading(const char16_t* path, FileReading* reading) {
  HANDLE handle = CreateFileW(AsWideText(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return FileError;

  DWORD size_high = 0;
  const DWORD size = GetFileSize(handle, &size_high);
  if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
    CloseHandle(handle);
    return FileError;
  }
  if (size_high != 0 || size > UINT32_MAX - FileTailSize) {
    CloseHandle(handle);
    return OutOfMemory;
  }
  *reading = FileReading{handle, size, 0, MemorySource(nullptr, 0), 0};
  return Success;
}

ResultCode Reserve(FileReading* reading, uint32_t capacity) {
  if (capacity <= reading->capacity && reading->read.owned != nullptr) return Success;
  auto* buffer = static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), 0, capacity + FileTailSize));
  if (buffer == nullptr) return OutOfMemory;
  ReleaseSource(&reading->read);
  reading->read = SourceData{buffer, 0, buffer};
  reading->capacity = capacity;
  return Success;
}

ResultCode ReadOn(FileReading* reading, uint32_t count) {
  const uint32_t left = reading->size > reading->at ? reading->size - reading->at : 0;
  if (count > left) count = left;
  if (count > reading->capacity) count = reading->capacity;
  const uint32_t held = reading->read.size;
  if (count <= held) return Success;
  auto* buffer = static_cast<uint8_t*>(reading->read.owned);
  DWORD delivered = 0;
  if (!ReadFile(reading->handle, buffer + held, count - held, &delivered, nullptr))
    return FileError;
  reading->read.size = held + delivered;
  if (reading->read.size < count) reading->size = reading->at + reading->read.size;
  memset(buffer + reading->read.size, 0, FileTailSize);
  return Success;
}

ResultCode ReadAt(FileReading* reading, uint32_t offset, uint32_t count) {
  const bool there = offset == reading->at + reading->read.size;
  reading->at = offset;
  reading->read.size = 0;
  const uint32_t left = reading->size > offset ? reading->size - offset : 0;
  const ResultCode room = Reserve(reading, count < left ? count : left);
  if (room != Success) return room;
  if (!there) {
    LARGE_INTEGER position;
    position.QuadPart = offset;
    if (!SetFilePointerEx(reading->handle, position, nullptr, FILE_BEGIN)) return FileError;
  }
  const ResultCode read = ReadOn(reading, count);
  if (read != Success) reading->read.size = 0;
  return read;
}

ResultCode ReadToEnd(FileReading* reading) { return ReadOn(reading, reading->size); }

bool AllRead(const FileReading& reading) {
  return reading.at + reading.read.size == reading.size;
}

void CloseReading(FileReading* reading) {
  CloseHandle(reading->handle);
  reading->handle = INVALID_HANDLE_VALUE;
}
