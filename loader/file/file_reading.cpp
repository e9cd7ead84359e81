// Opening, reading on, reading at an offset, and closing a file for a load.
#include "loader/file/file_reading.h"

#include <algorithm>
#include <cstring>

#include "platform/platform.h"

namespace {

// Room for needed bytes, keeping what is held: twice the room there was, at
// least what is needed, and no more than the bound unless more is needed.
ResultCode MakeRoom(FileReading* reading, uint32_t needed) {
  if (needed <= reading->capacity && reading->read.owned != nullptr) return Success;
  const uint64_t doubled = uint64_t{2} * reading->capacity;
  const uint32_t most = std::max(needed, reading->bound);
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

// One ReadFile of count bytes at the file's position into bytes; a read
// that delivers fewer has found the file's end.
ResultCode ReadHere(FileReading* reading, uint32_t count, uint8_t* bytes, uint32_t* delivered) {
  DWORD got = 0;
  if (!ReadFile(reading->handle, bytes, count, &got, nullptr)) return FileError;
  *delivered = got;
  reading->position += got;
  if (got < count) reading->file_size = reading->position;
  return Success;
}

}  // namespace

ResultCode OpenReading(const char16_t* path, FileReading* reading) {
  HANDLE handle =
      CreateFileW(AsWideText(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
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
  *reading = FileReading{handle, size, 0, 0, MemorySource(nullptr, 0), 0, size};
  return Success;
}

uint32_t HeldAtFileEnd(const FileReading& reading) {
  const uint32_t left =
      reading.file_size > reading.position ? reading.file_size - reading.position : 0;
  return reading.read.size + left;
}

ResultCode ReadUntilHolding(FileReading* reading, uint32_t count) {
  count = std::min(count, HeldAtFileEnd(*reading));
  // A buffer, with its zero tail, even where nothing is left to read.
  if (reading->read.owned == nullptr) {
    const ResultCode room = MakeRoom(reading, std::min(count, MostReadAtOnce));
    if (room != Success) return room;
    memset(reading->read.owned, 0, FileTailSize);
  }
  while (reading->read.size < count) {
    const uint32_t held = reading->read.size;
    // The largest read last: a medium that reads ahead by what was last
    // asked then reads on furthest while the bytes are decoded.
    const uint32_t rest = (count - held) % MostReadAtOnce;
    const uint32_t piece = rest != 0 ? rest : MostReadAtOnce;
    const ResultCode room = MakeRoom(reading, held + piece);
    if (room != Success) return room;
    auto* buffer = static_cast<uint8_t*>(reading->read.owned);
    uint32_t delivered = 0;
    const ResultCode read = ReadHere(reading, piece, buffer + held, &delivered);
    if (read != Success) return read;
    reading->read.size = held + delivered;
    memset(buffer + reading->read.size, 0, FileTailSize);
    if (delivered < piece) break;
  }
  return Success;
}

ResultCode MoveTo(FileReading* reading, uint32_t offset) {
  if (offset == reading->position) return Success;
  LARGE_INTEGER position;
  position.QuadPart = offset;
  if (SetFilePointerEx(reading->handle, position, nullptr, FILE_BEGIN) == FALSE) return FileError;
  reading->position = offset;
  return Success;
}

ResultCode ReadAt(FileReading* reading, uint32_t offset, uint32_t count) {
  reading->at = offset;
  reading->read.size = 0;
  const uint32_t left = reading->file_size > offset ? reading->file_size - offset : 0;
  const ResultCode room = MakeRoom(reading, std::min(count, left));
  ResultCode read = room == Success ? MoveTo(reading, offset) : room;
  if (read == Success) read = ReadUntilHolding(reading, count);
  if (read != Success) reading->read.size = 0;
  return read;
}

ResultCode PeekAt(FileReading* reading, uint32_t offset, uint32_t count, uint8_t* bytes,
                  uint32_t* delivered) {
  const ResultCode moved = MoveTo(reading, offset);
  return moved == Success ? ReadHere(reading, count, bytes, delivered) : moved;
}

void CloseReading(FileReading* reading) {
  if (reading->handle == INVALID_HANDLE_VALUE) return;
  CloseHandle(reading->handle);
  reading->handle = INVALID_HANDLE_VALUE;
}
