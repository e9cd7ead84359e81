// The headers of an animation's frames, spread over its file, looked at
// through a window of their own: the bytes between them are read through
// where that costs less than moving over them, as the file's reads have
// timed its medium (where none made without a move has been timed yet, a
// piece of the gap is read first to time one), and moved over where not.
// Nothing read here is held past the next look, besides the reader's own
// runs, which it looks in first.
#pragma once

#include <cstdint>

#include "loader/container_walk.h"
#include "loader/file/file_reader.h"
#include "loader/file/read_plan.h"
#include "protocol/host_types.h"

class HeaderSkim final : public ContainerBytes {
 public:
  // end: the bytes from the file's start that the looks may fall in.
  HeaderSkim(FileReader* reader, const ReadPlan& plan, uint32_t end);
  ~HeaderSkim();  // frees the window
  HeaderSkim(const HeaderSkim&) = delete;
  HeaderSkim& operator=(const HeaderSkim&) = delete;

  // Keeps in the window what the reader holds from offset on (of its head),
  // before the reader gathers runs in its place: the looks that follow find
  // those bytes there. OutOfMemory where the window cannot be had.
  ResultCode KeepHeld(uint32_t offset);

  // Why the last look gave nothing: a read's or a move's failure
  // (FileError), a window that could not be had (OutOfMemory), or Success
  // where a read found the file shorter.
  ResultCode look_failure() const { return look_failure_; }

 private:
  static const uint8_t* LookThrough(ContainerBytes* bytes, uint32_t offset, uint32_t count);
  const uint8_t* LookAt(uint32_t offset, uint32_t count);
  bool MakeWindow();
  ResultCode ReadThroughTo(uint32_t offset);
  ResultCode Fill(uint32_t offset, uint32_t kept, uint32_t want);

  FileReader* reader_;
  const ReadPlan& plan_;
  const uint32_t end_;
  uint8_t* window_ = nullptr;
  uint32_t capacity_ = 0;
  uint32_t window_at_ = 0;  // the file offset of the window's first byte
  uint32_t window_size_ = 0;
  uint32_t goal_ = 0;       // what the next read into the window asks for
  ResultCode look_failure_ = Success;
};
