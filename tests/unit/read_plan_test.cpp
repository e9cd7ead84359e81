// The pieces a still is read in while it decodes follow how long its reads
// and updates take: a sixteenth of the chunk shrinking by halves toward the
// end, by sixths once a read has waited for the medium, and pieces that
// grow where the medium is faster than the decode.
#include "loader/read_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// How long the reading of the headers, each update and each read take.
struct Timing {
  int64_t headers;
  int64_t update;
  int64_t read;
};

// The pieces of a chunk of chunk_size bytes whose first held bytes the
// headers' reading read, an update before each.
std::vector<uint32_t> PiecesOf(uint32_t chunk_size, uint32_t held, bool lossy, Timing timing) {
  DecodingPieces decoding(DefaultReadPlan, chunk_size, lossy, timing.headers);
  std::vector<uint32_t> pieces;
  for (uint32_t remaining = chunk_size - held; remaining > 0;) {
    decoding.Updated(timing.update);
    const uint32_t piece = decoding.Next(remaining);
    if (piece == 0 || piece > remaining) {
      ADD_FAILURE() << "a piece of " << piece << " with " << remaining << " left";
      break;
    }
    pieces.push_back(piece);
    remaining -= piece;
    decoding.Read(timing.read);
  }
  return pieces;
}

constexpr uint32_t Chunk = 6'242'956;  // the 6.2 MB lossless picture's
constexpr uint32_t Sixteenth = Chunk / 16;
constexpr uint32_t Least = DefaultReadPlan.least_piece;

TEST(DecodingPieces, ShrinkTowardTheEndByHalvesOrBySixthsOnceAReadWaits) {
  const struct {
    const char* medium;
    Timing timing;
    uint32_t share;  // of what remains, toward the end
    bool lossy;
  } cases[] = {
      {"the decode the longer part", {10, 10, 0}, 2, false},
      {"a medium a little faster than the decode", {10, 12, 0}, 2, false},
      {"the decode keeping up", {10, 10, 5}, 6, false},
      {"a fast medium whose first read waits", {1, 10, 5}, 6, false},
      {"lossy, on a medium that looks fast", {1, 10, 0}, 2, true},
  };
  for (const auto& [medium, timing, share, lossy] : cases) {
    SCOPED_TRACE(medium);
    const std::vector<uint32_t> pieces = PiecesOf(Chunk, Chunk / 8, lossy, timing);
    uint32_t remaining = Chunk - Chunk / 8;
    size_t at = 0;
    for (uint32_t doubling = DefaultReadPlan.first_lossy_piece;
         lossy && doubling < Sixteenth; doubling *= 2, ++at) {
      ASSERT_LT(at, pieces.size());
      EXPECT_EQ(pieces[at], doubling) << "piece " << at + 1;
      remaining -= pieces[at];
    }
    for (; at < pieces.size(); remaining -= pieces[at++]) {
      const uint32_t piece = std::max(std::min(Sixteenth, remaining / share), Least);
      EXPECT_EQ(pieces[at], std::min(piece, remaining)) << "piece " << at + 1;
    }
    EXPECT_LE(pieces.back(), Least);
  }
}

// On a medium faster than the decode, a lossless still's pieces grow from
// the sixteenth by the first update's length over the headers' reading, by
// at most twice, up to twice the most while decoding, the last taking what
// remains: a handful of updates instead of some twenty, on a small chunk
// and on one of 24 MB.
TEST(DecodingPieces, GrowOnAMediumFasterThanTheDecodeUntilAReadWaits) {
  constexpr uint32_t Most = 2 * DefaultReadPlan.largest_planned_piece;
  const struct {
    const char* medium;
    Timing timing;
    uint32_t growth;  // in sixteenths
  } cases[] = {
      {"far faster (the system's cache)", {1, 10, 0}, 32},
      {"half as fast again", {8, 12, 0}, 24},
      {"a quarter faster", {16, 20, 0}, 20},
  };
  for (const auto& [medium, timing, growth] : cases) {
    for (const uint32_t chunk : {Chunk, 24'000'000u}) {
      SCOPED_TRACE(testing::Message() << medium << ", chunk " << chunk);
      const uint32_t planned = std::min(chunk / 16, DefaultReadPlan.largest_planned_piece);
      const std::vector<uint32_t> pieces = PiecesOf(chunk, chunk / 8, false, timing);
      const std::vector<uint32_t> halves = PiecesOf(chunk, chunk / 8, false, {10, 10, 0});
      ASSERT_GE(pieces.size(), 2u);
      EXPECT_LT(pieces.size() * 2, halves.size());
      uint32_t expected = planned;
      for (size_t at = 0; at + 1 < pieces.size(); ++at) {
        EXPECT_EQ(pieces[at], expected) << "piece " << at + 1;
        expected = std::min(static_cast<uint32_t>(uint64_t{expected} * growth / 16), Most);
      }
      EXPECT_LE(pieces.back(), expected) << "the rest";
    }
  }
}

}  // namespace
