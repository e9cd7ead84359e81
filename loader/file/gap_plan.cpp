// Reading through a gap between headers, or moving over it.
#include "loader/file/gap_plan.h"

#include <algorithm>

#include "loader/file/file_reader.h"

bool GapPlan::ReadThrough(uint32_t gap) const {
  if (gap <= HeadReadSize) return true;
  if (moves_ == 0 || read_bytes_ == 0) return false;
  // gap x (read ticks / read bytes) < move ticks / moves, without dividing.
  return static_cast<double>(gap) * static_cast<double>(read_ticks_) * static_cast<double>(moves_) <
         static_cast<double>(move_ticks_) * static_cast<double>(read_bytes_);
}

void GapPlan::Read(uint32_t bytes, int64_t ticks, bool moved) {
  if (!moved) {
    read_ticks_ += ticks;
    read_bytes_ += bytes;
    return;
  }
  const double reading = read_bytes_ == 0 ? 0
                                          : static_cast<double>(bytes) *
                                                static_cast<double>(read_ticks_) /
                                                static_cast<double>(read_bytes_);
  move_ticks_ += std::max<int64_t>(0, ticks - static_cast<int64_t>(reading));
  ++moves_;
}
