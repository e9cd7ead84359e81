// Opening, reading on, reading at an offset, and closing a file for a load.
#include "loader/file_reading.h"

#include <algorithm>
#include <cstring>

#include "platform/platform.h"

namespace {

HANDLE OpenFile(const char16_t* path) {
  return CreateFileW(AsWideText(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

// Moves the file's position to offset.
bool MoveTo(HANDLE handle, uint32_t offset) {
  LARGE_INTEGER position;
  position.QuadPart = offset;
  return SetFilePointerEx(handle, position, nullptr, FILE_BEGIN) != FALSE;
}

// Room for needed bytes, keeping what is held: the room doubles, up to most,
// so that a buffer filled a piece at a time grows a few times only and never
// far beyond what it holds.
ResultCode MakeRoom(FileReading* reading, uint32_t needed, uint32_t most) {
  if (needed <= reading->capacity && reading->read.owned != nullptr) return Success;
  const uint64_t doubled = uint64_t{2} * reading->capacity;
  const auto capacity =
      static_cast<uint32_t>(std::min<uint64_t>(most, std::max<uint64_t>(needed, doubled)));
  void* buffer =
      reading->read.owned == nullptr
          ? HeapAlloc(GetProcessHeap(), 0, capacity + FileTailSize)
          : HeapReAlloc(GetProcessHeap(), 0, reading->read.owned, capacity + FileTailSize);
  if (buffer == nullptr) return OutOfMemory;
  reading->read.data = static_cast<const uint8_t*>(buffer);
  reading->read.owned = buffer;
  reading->capacity = capacity;
  return Success;
}

// Opens a file closed before, at the position where its reading stopped.
ResultCode Reopen(FileReading* reading) {
  reading->handle = OpenFile(reading->path);
  if (reading->handle == INVALID_HANDLE_VALUE) return FileError;
  return MoveTo(reading->handle, reading->at + reading->read.size) ? Success : FileError;
}

}  // namespace

ResultCode OpenReading(const char16_t* path, FileReading* reading) {
  HANDLE handle = OpenFile(path);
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
  *reading = FileReading{path, handle, size, 0, MemorySource(nullptr, 0), 0};
  return Success;
}

ResultCode ReadOn(FileReading* reading, uint32_t count) {
  const uint32_t left = reading->size > reading->at ? reading->size - reading->at : 0;
  count = std::min(count, left);
  // A buffer, with its zero tail, even where nothing is left to read.
  if (reading->read.owned == nullptr) {
    const ResultCode room = MakeRoom(reading, std::min(count, MostReadAtOnce), count);
    if (room != Success) return room;
    memset(reading->read.owned, 0, FileTailSize);
  }
  while (reading->read.size < count) {
    const uint32_t held = reading->read.size;
    // The largest read last: a medium that reads ahead by what was last
    // asked then reads on furthest while the bytes are decoded.
    const uint32_t rest = (count - held) % MostReadAtOnce;
    const uint32_t piece = rest != 0 ? rest : MostReadAtOnce;
    ResultCode result = MakeRoom(reading, held + piece, count);
    if (result == Success && reading->handle == INVALID_HANDLE_VALUE) result = Reopen(reading);
    if (result != Success) return result;
    auto* buffer = static_cast<uint8_t*>(reading->read.owned);
    DWORD delivered = 0;
    if (!ReadFile(reading->handle, buffer + held, piece, &delivered, nullptr)) return FileError;
    reading->read.size = held + delivered;
    memset(buffer + reading->read.size, 0, FileTailSize);
    if (delivered < piece) {
      reading->size = reading->at + reading->read.size;
      break;
    }
  }
  return Success;
}

ResultCode ReadAt(FileReading* reading, uint32_t offset, uint32_t count) {
  const bool there = offset == reading->at + reading->read.size;
  reading->at = offset;
  reading->read.size = 0;
  const uint32_t left = reading->size > offset ? reading->size - offset : 0;
  const uint32_t wanted = std::min(count, left);
  const ResultCode room = MakeRoom(reading, wanted, wanted);
  if (room != Success) return room;
  if (!there && !MoveTo(reading->handle, offset)) return FileError;
  const ResultCode read = ReadOn(reading, count);
  if (read != Success) reading->read.size = 0;
  return read;
}

ResultCode ReadToEnd(FileReading* reading) { return ReadOn(reading, reading->size); }

void CloseReading(FileReading* reading) {
  if (reading->handle == INVALID_HANDLE_VALUE) return;
  CloseHandle(reading->handle);
  reading->handle = INVALID_HANDLE_VALUE;
}
