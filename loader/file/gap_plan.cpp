// Reading through a gap between headers, or moving over it.
#include "loader/file/gap_plan.h"

#include "loader/file/file_reader.h"

bool GapPlan::ReadThrough(uint32_t gap) const {
  if (gap <= HeadReadSize) return true;
  if (!move_dearer_) return false;
  // gap x (read ticks / read bytes) < move ticks / moves, without dividing.
  return static_cast<double>(gap) * static_cast<double>(read_ticks_) * static_cast<double>(moves_) <
         move_ticks_ * static_cast<double>(read_bytes_);
}

namespace {

// How much more than reading its gap a move must cost to show that moves
// are dear: a move into what the medium streams costs about that reading.
constexpr double Dearer = 1.25;

}  // namespace

void GapPlan::Read(uint32_t bytes, int64_t ticks, bool moved, uint32_t skipped) {
  if (!moved) {
    read_ticks_ += ticks;
    read_bytes_ += bytes;
    return;
  }
  if (read_bytes_ == 0) return;  // nothing to weigh the move against
  const double per_byte = static_cast<double>(read_ticks_) / static_cast<double>(read_bytes_);
  const double beyond = static_cast<double>(ticks) - static_cast<double>(bytes) * per_byte;
  move_ticks_ += beyond > 0 ? beyond : 0;
  ++moves_;
  if (beyond > Dearer * static_cast<double>(skipped) * per_byte) move_dearer_ = true;
}
