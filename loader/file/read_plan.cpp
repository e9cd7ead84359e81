// The sizes of a picture load's reads while a still decodes.
#include "loader/file/read_plan.h"

#include <algorithm>

#include "platform/platform.h"

namespace {

// A read that took over this share of the update before it waited for the
// medium.
constexpr int64_t WaitingShare = 8;
// A first update over this many sixteenths of the headers' reading: a
// medium faster than the decode, by about that ratio.
constexpr int64_t FasterMediumSixteenths = 20;

}  // namespace

int64_t SteadyTicks() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);  // cannot fail from Windows XP on
  return now.QuadPart;
}

uint32_t HeldAfterHeaderRead(const ReadPlan& plan, uint32_t held, uint32_t headers_at,
                             uint32_t end) {
  if (held < headers_at) return std::min(headers_at, end);
  const uint32_t step = std::max(1u, std::min(held, std::max(plan.least_header_step, held / 8)));
  return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{held} + step, end));
}

DecodingPieces::DecodingPieces(const ReadPlan& plan, uint32_t chunk_size, bool lossy,
                               int64_t headers_ticks)
    : plan_(plan),
      planned_(
          std::clamp(chunk_size / 16, plan.least_piece, plan.largest_planned_piece)),
      lossy_(lossy),
      headers_ticks_(headers_ticks),
      piece_(lossy ? std::min(plan.first_lossy_piece, planned_) : planned_) {}

void DecodingPieces::Updated(int64_t ticks) {
  if (first_update_ && !lossy_) {
    // The first update over the headers' reading, in sixteenths, at most 2.
    int64_t ratio = 0;
    if (ticks > 2 * headers_ticks_) {
      ratio = 32;
    } else if (headers_ticks_ > 0) {
      ratio = ticks * 16 / headers_ticks_;
    }
    if (ratio >= FasterMediumSixteenths) growth_ = static_cast<uint32_t>(ratio);
  }
  first_update_ = false;
  last_update_ = ticks;
}

uint32_t DecodingPieces::Next(uint32_t remaining) {
  if (growth_ != 0) {
    const uint32_t piece = std::min(piece_, remaining);
    piece_ = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{piece_} * growth_ / 16,
                                                      2 * uint64_t{plan_.largest_planned_piece}));
    return piece;
  }
  const uint32_t share = remaining / (keeping_up_ ? 6 : 2);
  const uint32_t least = std::min(piece_, plan_.least_piece);
  const uint32_t piece = std::min(std::max(std::min(piece_, share), least), remaining);
  piece_ += std::min(piece_, planned_ - piece_);  // doubles, up to the plan
  return piece;
}

void DecodingPieces::Read(int64_t ticks) {
  if (keeping_up_ || ticks * WaitingShare <= last_update_) return;
  keeping_up_ = true;
  growth_ = 0;
  piece_ = std::min(piece_, planned_);
}
