// Opening a file for a load, looking at its headers, and reading the runs
// of it the load holds.
#include "loader/file/file_reader.h"

#include <algorithm>
#include <cstring>

#include "platform/platform.h"

FileReader::~FileReader() {
  Close();
  if (buffer_ != nullptr) HeapFree(GetProcessHeap(), 0, buffer_);
}

ResultCode FileReader::Open(const char16_t* path) {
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
  handle_ = handle;
  size_ = size;
  runs_[0] = FileRun{0, size};
  run_count_ = 1;
  return Success;
}

const uint8_t* FileReader::LookThrough(ContainerBytes* bytes, uint32_t offset, uint32_t count) {
  return static_cast<FileReader*>(bytes)->LookAt(offset, count);
}

const uint8_t* FileReader::LookAt(uint32_t offset, uint32_t count) {
  look_failure_ = Success;
  if (const uint8_t* held = HeldAt(offset, count)) return held;
  if (looks_ == Looks::InWindows) {
    // What is held gives way to a window where the look falls.
    runs_[0] = FileRun{
        offset, static_cast<uint32_t>(std::min<uint64_t>(uint64_t{offset} + HeadReadSize, size_))};
    run_count_ = 1;
    held_ = 0;
    look_failure_ = ReadRuns(HeadReadSize);
    return look_failure_ == Success ? HeldAt(offset, count) : nullptr;
  }
  if (offset >= looked_at_ && uint64_t{offset} + count <= uint64_t{looked_at_} + looked_size_) {
    return looked_ + (offset - looked_at_);
  }
  looked_size_ = 0;
  uint32_t delivered = 0;
  look_failure_ = ReadInto(offset, count, looked_, &delivered);
  if (look_failure_ != Success || delivered < count) return nullptr;
  looked_at_ = offset;
  looked_size_ = count;
  return looked_;
}

ResultCode FileReader::ReadInto(uint32_t offset, uint32_t count, uint8_t* bytes,
                                uint32_t* delivered) {
  const ResultCode moved = MoveTo(offset);
  return moved == Success ? ReadHere(count, bytes, delivered) : moved;
}

void FileReader::Gather(const FileRun* runs, size_t count, Then then) {
  then_ = then;
  // The bytes held from the file's start, which the new runs, following
  // each other in the file, can only be moved toward the buffer's start.
  const uint32_t head_end = run_count_ == 0 || runs_[0].from != 0 ? 0 : std::min(held_, RunSize(0));
  uint32_t kept = 0;
  bool whole = true;  // every run so far is held whole
  for (size_t n = 0; n < count; ++n) {
    runs_[n] = runs[n];
    if (!whole || runs[n].from >= head_end) {
      whole = false;
      continue;
    }
    const uint32_t held = std::min(runs[n].to, head_end) - runs[n].from;
    memmove(buffer_ + kept, buffer_ + runs[n].from, held);
    kept += held;
    whole = held == std::min(runs[n].to, size_) - runs[n].from;
  }
  run_count_ = count;
  held_ = kept;
  if (buffer_ != nullptr) memset(buffer_ + held_, 0, FileTailSize);
  if (HoldsAll() && then_ == Then::Close) Close();
}

ResultCode FileReader::ReadOn(uint32_t total) {
  const ResultCode read = ReadRuns(total);
  if (HoldsAll() && then_ == Then::Close) Close();
  return read;
}

uint32_t FileReader::bound() const {
  uint32_t bound = 0;
  for (size_t n = 0; n < run_count_; ++n) bound += RunSize(n);
  return bound;
}

uint32_t FileReader::HeldOffsetOf(uint32_t offset) const {
  uint32_t at = 0;
  for (size_t n = 0; n < run_count_; ++n) {
    const FileRun& run = runs_[n];
    if (offset < run.to) return at + (offset > run.from ? offset - run.from : 0);
    at += RunSize(n);
  }
  return at;
}

void FileReader::Close() {
  if (handle_ == INVALID_HANDLE_VALUE) return;
  CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
}

const uint8_t* FileReader::HeldAt(uint32_t offset, uint32_t count) const {
  uint32_t held = 0;
  const uint8_t* bytes = HeldRun(offset, &held);
  return count <= held ? bytes : nullptr;
}

uint32_t FileReader::HeldFrom(uint32_t offset) const {
  uint32_t held = 0;
  HeldRun(offset, &held);
  return held;
}

// Where in the buffer the run held that holds the byte at offset has it,
// and *held how many bytes it holds from there on; null and 0 where no run
// holds it.
const uint8_t* FileReader::HeldRun(uint32_t offset, uint32_t* held) const {
  uint32_t at = 0;
  for (size_t n = 0; n < run_count_; ++n) {
    const FileRun& run = runs_[n];
    const uint32_t run_held = std::min(RunSize(n), held_ > at ? held_ - at : 0);
    if (offset >= run.from && offset < run.from + run_held) {
      *held = run.from + run_held - offset;
      return buffer_ + at + (offset - run.from);
    }
    at += RunSize(n);
  }
  *held = 0;
  return nullptr;
}

// The bytes of run n the file holds.
uint32_t FileReader::RunSize(size_t run) const {
  const uint32_t to = std::min(runs_[run].to, size_);
  return to > runs_[run].from ? to - runs_[run].from : 0;
}

// Room for needed bytes, keeping what is held: twice the room there was, at
// least what is needed, and no more than the runs' size unless more is
// needed.
ResultCode FileReader::MakeRoom(uint32_t needed) {
  if (needed <= capacity_ && buffer_ != nullptr) return Success;
  const uint64_t doubled = uint64_t{2} * capacity_;
  const uint32_t most = std::max(needed, bound());
  const auto capacity =
      static_cast<uint32_t>(std::min<uint64_t>(most, std::max<uint64_t>(needed, doubled)));
  void* buffer = buffer_ == nullptr
                     ? HeapAlloc(GetProcessHeap(), 0, capacity + FileTailSize)
                     : HeapReAlloc(GetProcessHeap(), 0, buffer_, capacity + FileTailSize);
  if (buffer == nullptr) return OutOfMemory;
  buffer_ = static_cast<uint8_t*>(buffer);
  capacity_ = capacity;
  return Success;
}

// Moves the file's position to offset, unless it is there.
ResultCode FileReader::MoveTo(uint32_t offset) {
  if (offset == position_) return Success;
  LARGE_INTEGER position;
  position.QuadPart = offset;
  moved_at_ = Ticks();
  if (SetFilePointerEx(handle_, position, nullptr, FILE_BEGIN) == FALSE) return FileError;
  skipped_ = offset > position_ ? offset - position_ : 0;
  position_ = offset;
  moved_ = true;
  return Success;
}

// One ReadFile of count bytes at the file's position into bytes, timed for
// the gap plan.
ResultCode FileReader::ReadHere(uint32_t count, uint8_t* bytes, uint32_t* delivered) {
  DWORD got = 0;
  const int64_t started = moved_ ? moved_at_ : Ticks();
  if (!ReadFile(handle_, bytes, count, &got, nullptr)) return FileError;
  // Reads made before the clock was given say nothing of the medium.
  if (clock_ != nullptr) gaps_.Read(got, Ticks() - started, moved_, skipped_);
  moved_ = false;
  const uint32_t at = position_;
  *delivered = got;
  position_ += got;
  if (got > 0) furthest_ = std::max(furthest_, position_);
  if (got < count) size_ = got > 0 ? position_ : std::min(at, furthest_);
  return Success;
}

ResultCode FileReader::ReadRuns(uint32_t total) {
  total = std::min(total, bound());
  // A buffer, with its zero tail, even where nothing is left to read.
  if (buffer_ == nullptr) {
    const ResultCode room = MakeRoom(std::min(total, MostReadAtOnce));
    if (room != Success) return room;
    memset(buffer_, 0, FileTailSize);
  }
  size_t run = 0;
  uint32_t run_at = 0;  // where run starts in the buffer
  while (held_ < total) {
    while (held_ >= run_at + RunSize(run)) run_at += RunSize(run++);
    const uint32_t offset = runs_[run].from + (held_ - run_at);
    const uint32_t count = std::min(total, run_at + RunSize(run)) - held_;
    const uint32_t rest = count % MostReadAtOnce;
    const uint32_t piece = rest != 0 ? rest : MostReadAtOnce;
    ResultCode read = MakeRoom(held_ + piece);
    if (read == Success) read = MoveTo(offset);
    uint32_t delivered = 0;
    if (read == Success) read = ReadHere(piece, buffer_ + held_, &delivered);
    if (read != Success) return read;
    held_ += delivered;
    memset(buffer_ + held_, 0, FileTailSize);
    if (delivered < piece) break;
  }
  return Success;
}
