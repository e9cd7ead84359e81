// Whether a load that looks at headers spread over a file (an animation's
// frames) reads through the bytes between the file's position and the next
// header or moves over them, as the reads so far have timed the medium.
#pragma once

#include <cstdint>

// A move costs what the read after it took beyond what its bytes cost to
// read; reading costs what the reads made without a move took a byte. Gaps
// are moved over until a move has cost clearly more than reading its gap
// would have (a quarter more); from then on a gap is read through where
// reading it costs less than the moves cost on average. So on a spinning
// disk, where a move costs about what a megabyte's reading does, the frames
// between the headers are read through; on an SSD, a network share or the
// system's cache they are moved over, and only the headers are read. A move
// that cost about its gap's reading says little: a medium still streaming
// ahead of a large read (the first frame's) serves a move into what it
// streams by letting it wait for the stream. A gap of a page or less is
// always read through (a file system reads a page anyway). Without a clock
// every read and move takes no time: gaps are moved over.
class GapPlan {
 public:
  // gap: the bytes between the file's position and the next header.
  bool ReadThrough(uint32_t gap) const;
  // A read delivered bytes in ticks, from the start of the move before it
  // where moved; skipped: the bytes that move stepped over forward.
  void Read(uint32_t bytes, int64_t ticks, bool moved, uint32_t skipped);
  // A read made without a move has been timed.
  bool read_timed() const { return read_bytes_ != 0; }

 private:
  int64_t read_ticks_ = 0;  // the reads made without a move, in all
  uint64_t read_bytes_ = 0;
  double move_ticks_ = 0;  // what the moves cost beyond their reads' bytes, in all
  int64_t moves_ = 0;
  bool move_dearer_ = false;  // a move cost clearly more than reading its gap
};
