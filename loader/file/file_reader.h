// A file read for a load: opened once and its size queried; looked at where
// a walk of its headers asks; and read into one heap buffer that holds the
// runs of the file the load needs side by side and grows as they are read,
// in reads of a bounded size. The load says which runs it needs; where they
// lie in the buffer, and where the file's position must move to read them,
// is the reader's business.
#pragma once

#include <cstddef>
#include <cstdint>

#include "loader/container_walk.h"
#include "loader/file/gap_plan.h"
#include "loader/source_data.h"
#include "protocol/host_types.h"

// What a load reads first of a file, and an information load mostly all it
// reads: one page, the least a file system reads anyway, so that on a cold
// disk or a network share a listed file costs one small request. It holds
// the header of every simple-format and animated file (30 bytes) and of an
// extended still behind a common colour profile (sRGB's is 3,144 bytes,
// Display P3's and Adobe RGB's about 500). A larger head would spare a few
// files a second read and make every call dearer (on a warm cache 64 KiB
// already costs a quarter more). An information load reads a chunk header
// that lies beyond it by one more read of this size, where it lies.
constexpr uint32_t HeadReadSize = 4096;

// The most one ReadFile asks for. Some network redirectors and file-system
// filter drivers cap the size of one call, and a read of this size already
// costs the call's overhead nothing worth counting.
constexpr uint32_t MostReadAtOnce = 2 * 1024 * 1024;

// The bytes of a file from offset from up to offset to.
struct FileRun {
  uint32_t from;
  uint32_t to;
};

// How a reader looks at bytes it does not hold.
enum class Looks {
  // One read of HeadReadSize bytes where the look falls, in place of what
  // is held: for an information load, which needs the headers alone.
  InWindows,
  // Just the bytes looked at, into a few bytes of the reader's own, what is
  // held staying as it is: for a picture load, which holds its head and
  // then the chunks it decodes.
  Exactly,
};

class FileReader final : public ContainerBytes {
 public:
  explicit FileReader(Looks looks) : ContainerBytes(LookThrough, 0), looks_(looks) {}
  // Closes the file and frees the buffer.
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // Opens the file at path and queries its size; nothing is read or
  // allocated. FileError when it cannot be opened or its size cannot be
  // had; OutOfMemory when a buffer for all of it and the tail would not fit
  // in 32 bits, whether or not the load would read it all: the answer must
  // not depend on how much it reads. Until the load gathers runs of its
  // own, the reader holds the file from its start.
  ResultCode Open(const char16_t* path);

  // size(): the file's size as queried, or as the reads found it: a read
  // that delivers fewer bytes than asked has found the file's end, where it
  // ended; one that delivers none, at the furthest byte a read delivered, if
  // that lies before it. So a file cut while it is read is the bytes it
  // held, and a walk that starts again on it reads no more of it.
  // Look(): the bytes held, or read as the looks say.
  // Why the last look gave nothing: a read's or a move's failure
  // (FileError), a window that could not be had (OutOfMemory), or Success
  // where a read found the file shorter.
  ResultCode look_failure() const { return look_failure_; }

  // Reads count bytes at offset into bytes, outside what is held;
  // *delivered: how many the file had there. FileError when the move or the
  // read fails.
  ResultCode ReadInto(uint32_t offset, uint32_t count, uint8_t* bytes, uint32_t* delivered);
  // The offset of the next byte a read delivers where it is not moved.
  uint32_t position() const { return position_; }
  // From now on the reads and moves are timed by clock (a steady clock's
  // ticks; none: they take no time), for ReadThrough.
  void TimeReads(int64_t (*clock)()) { clock_ = clock; }
  // Whether the bytes between the position and the next header a load
  // looks at are better read through than moved over, as this file's timed
  // reads have found its medium.
  bool ReadThrough(uint32_t gap) const { return gaps_.ReadThrough(gap); }
  // Whether the reads are timed and none made without a move has been yet:
  // until one is, a move cannot be weighed.
  bool WantsATimedRead() const { return clock_ != nullptr && !gaps_.read_timed(); }

  // Holds the runs, at most MostRuns of them in file order, side by side at
  // the buffer's start: what the buffer holds of them from the file's start
  // (the head) is kept, and ReadOn reads the rest. Where they are the last
  // the load reads, the file closes once they are all held.
  static constexpr size_t MostRuns = 2;
  enum class Then { Close, StayOpen };
  void Gather(const FileRun* runs, size_t count, Then then = Then::Close);
  // Reads on through the runs, moving the file's position from one to the
  // next, until total bytes of them are held or all the file holds of them,
  // growing the buffer as the bytes come: its room doubles toward their
  // size, so that a buffer filled a piece at a time is moved a few times
  // only. The largest read comes last: a medium that reads ahead by what was
  // last asked then reads on furthest while the bytes are decoded. The file
  // closes once they are all held. OutOfMemory when the buffer cannot grow,
  // FileError when a move or a read fails; what was held is kept either way.
  ResultCode ReadOn(uint32_t total);
  // The runs' bytes, as far as the file holds them: what the load holds in all.
  uint32_t bound() const;
  bool HoldsAll() const { return held_ >= bound(); }
  // The bytes held, FileTailSize zero bytes behind them; valid until the
  // next read.
  SourceData held() const { return MemorySource(buffer_, held_); }
  // Where in what is held the run's byte at file offset offset lies, or
  // will once it is read.
  uint32_t HeldOffsetOf(uint32_t offset) const;
  // The bytes at offset where the runs held hold all count of them; null
  // where they do not.
  const uint8_t* HeldAt(uint32_t offset, uint32_t count) const;
  // How many bytes the runs held hold from offset on, in one piece.
  uint32_t HeldFrom(uint32_t offset) const;
  // Closes the file, the bytes held staying; nothing once closed.
  void Close();

 private:
  static const uint8_t* LookThrough(ContainerBytes* bytes, uint32_t offset, uint32_t count);
  const uint8_t* LookAt(uint32_t offset, uint32_t count);
  const uint8_t* HeldRun(uint32_t offset, uint32_t* held) const;
  uint32_t RunSize(size_t run) const;
  ResultCode MakeRoom(uint32_t needed);
  ResultCode MoveTo(uint32_t offset);
  ResultCode ReadHere(uint32_t count, uint8_t* bytes, uint32_t* delivered);
  ResultCode ReadRuns(uint32_t total);

  int64_t Ticks() const { return clock_ == nullptr ? 0 : clock_(); }

  const Looks looks_;
  int64_t (*clock_)() = nullptr;
  GapPlan gaps_;
  Then then_ = Then::StayOpen;  // until the load gathers the runs it reads last
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  uint32_t position_ = 0;  // the offset of the next byte a read delivers
  uint32_t furthest_ = 0;  // the furthest byte a read delivered
  bool moved_ = false;     // since the last read, the position was moved
  int64_t moved_at_ = 0;   // when
  uint32_t skipped_ = 0;   // over how many bytes, forward
  FileRun runs_[MostRuns] = {};
  size_t run_count_ = 0;
  uint8_t* buffer_ = nullptr;
  uint32_t capacity_ = 0;  // the buffer's room, the tail not counted
  uint32_t held_ = 0;      // the runs' bytes held, from their start
  // What the last exact look read.
  uint8_t looked_[MostLookedAtOnce] = {};
  uint32_t looked_at_ = 0;
  uint32_t looked_size_ = 0;
  ResultCode look_failure_ = Success;
};
