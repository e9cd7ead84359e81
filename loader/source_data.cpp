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
  *reading = FileReading{handle, size, MemorySource(nullptr, 0), 0, false};
  return Success;
}

ResultCode Reserve(FileReading* reading, uint32_t capacity) {
  if (capacity <= reading->capacity && reading->read.owned != nullptr) return Success;
  auto* buffer = static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), 0, capacity + FileTailSize));
  if (buffer == nullptr) return OutOfMemory;
  const uint32_t held = reading->read.size;
  if (held > 0) memcpy(buffer, reading->read.data, held);
  memset(buffer + held, 0, FileTailSize);
  ReleaseSource(&reading->read);
  reading->read = SourceData{buffer, held, buffer};
  reading->capacity = capacity;
  return Success;
}

ResultCode ReadOn(FileReading* reading, uint32_t count) {
  if (count > reading->size) count = reading->size;
  const ResultCode room = Reserve(reading, count);
  if (room != Success) return room;
  const uint32_t held = reading->read.size;
  if (count <= held || reading->ended) return Success;
  auto* buffer = static_cast<uint8_t*>(reading->read.owned);
  DWORD delivered = 0;
  if (!ReadFile(reading->handle, buffer + held, count - held, &delivered, nullptr))
    return FileError;
  reading->read.size = held + delivered;
  reading->ended = reading->read.size < count;
  memset(buffer + reading->read.size, 0, FileTailSize);
  return Success;
}

ResultCode ReadWhileNeeded(FileReading* reading, BytesNeeded needed) {
  while (!AllRead(*reading)) {
    const uint32_t held = reading->read.size;
    const uint64_t wanted = needed(reading->read.data, held);
    if (wanted <= held) break;
    // At least doubling bounds the number of reads for a file of many chunks.
    const uint64_t doubled = uint64_t{2} * held;
    const uint64_t grown = wanted > doubled ? wanted : doubled;
    const ResultCode read =
        ReadOn(reading, grown < reading->size ? static_cast<uint32_t>(grown) : reading->size);
    if (read != Success) return read;
  }
  return Success;
}

ResultCode ReadToEnd(FileReading* reading) { return ReadOn(reading, reading->size); }

bool AllRead(const FileReading& reading) {
  return reading.ended || reading.read.size == reading.size;
}

void CloseReading(FileReading* reading) {
  if (reading->handle != INVALID_HANDLE_VALUE) CloseHandle(reading->handle);
  reading->handle = INVALID_HANDLE_VALUE;
}

ResultCode ReadFileHead(const char16_t* path, uint32_t head, BytesNeeded needed,
                        SourceData* source) {
  FileReading reading;
  const ResultCode opened = OpenReading(path, &reading);
  if (opened != Success) return opened;
  ResultCode result = ReadOn(&reading, head);
  if (result == Success) result = ReadWhileNeeded(&reading, needed);
  CloseReading(&reading);
  if (result != Success) {
    ReleaseSource(&reading.read);
    return result;
  }
  *source = reading.read;
  return Success;
}
