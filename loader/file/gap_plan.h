// Whether a load that looks at headers spread over a file (an animation's
// frames) reads through the bytes between the file's position and the next
// header or moves over them, as the reads so far have timed the medium.
#pragma once

#include <cstdint>

// A move costs what the read after it took beyond what its bytes cost to
// read; reading costs what the reads made without a move took a byte. A gap
// is read through where reading it costs less than a move: on a spinning
// disk a move costs about what a megabyte's reading does, on an SSD, a
// network share or the system's cache far less, so there the gaps are moved
// over and only the headers read. A gap of a page or less is always read
// through (a file system reads a page anyway); until a move and a read
// without one have been timed, longer gaps are moved over, which times a
// move. Without a clock every read takes no time, and so does every move:
// longer gaps are moved over.
class GapPlan {
 public:
  // gap: the bytes between the file's position and the next header.
  bool ReadThrough(uint32_t gap) const;
  // A read delivered bytes in ticks, from the start of the move before it
  // where moved.
  void Read(uint32_t bytes, int64_t ticks, bool moved);

 private:
  int64_t read_ticks_ = 0;  // the reads made without a move, in all
  uint64_t read_bytes_ = 0;
  int64_t move_ticks_ = 0;  // what the moves cost beyond their reads' bytes, in all
  int64_t moves_ = 0;
};
