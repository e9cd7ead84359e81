// The sizes of a picture load's reads while a still decodes.
#include "loader/read_pieces.h"

#include <algorithm>

#include "platform/platform.h"

namespace {

// A read that took over this share of the update before it waited for the
// medium.
constexpr int64_t WaitingShare = 8;
// A first update over this many times the headers' reading: a fast medium.
constexpr int64_t FastMediumFactor = 4;

}  // namespace

int64_t SteadyTicks() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);  // cannot fail from Windows XP on
  return now.QuadPart;
}

DecodingPieces::DecodingPieces(const ReadPieces& pieces, uint32_t chunk_size, bool lossy,
                               int64_t headers_ticks)
    : pieces_(pieces),
      planned_(
          std::clamp(chunk_size / 16, pieces.least_while_decoding, pieces.most_while_decoding)),
      lossy_(lossy),
      headers_ticks_(headers_ticks),
      piece_(lossy ? std::min(pieces.first_lossy_while_decoding, planned_) : planned_) {}

void DecodingPieces::Updated(int64_t ticks) {
  if (first_update_) fast_medium_ = !lossy_ && ticks > FastMediumFactor * headers_ticks_;
  first_update_ = false;
  last_update_ = ticks;
}

uint32_t DecodingPieces::Next(uint32_t remaining) {
  if (fast_medium_) {
    const uint32_t piece = std::min(piece_, remaining);
    piece_ = std::min(piece_, pieces_.most_while_decoding) * 2;
    return piece;
  }
  const uint32_t share = remaining / (keeping_up_ ? 6 : 2);
  const uint32_t least = std::min(piece_, pieces_.least_while_decoding);
  const uint32_t piece = std::min(std::max(std::min(piece_, share), least), remaining);
  piece_ += std::min(piece_, planned_ - piece_);  // doubles, up to the plan
  return piece;
}

void DecodingPieces::Read(int64_t ticks) {
  if (keeping_up_ || ticks * WaitingShare <= last_update_) return;
  keeping_up_ = true;
  fast_medium_ = false;
  piece_ = std::min(piece_, planned_);
}
