// The read plan's properties, whatever its tuning: while the headers are
// awaited the reads go straight to them, then grow by a share of what is
// held, never past the end; while a still decodes its pieces stay within
// what remains and the cap, add up to the chunk, take few updates, end
// small, and grow no more once a read has waited for the medium.
#include "loader/file/read_plan.h"

#include "loader/file/gap_plan.h"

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

// A read waits for the medium when it takes over this share of the update
// before it (the plan's threshold, with a margin either way in the rows).
bool Waits(const Timing& timing) { return timing.read * 8 > timing.update; }

constexpr uint32_t Photo = 6'242'956;  // a 6.2 MB lossless picture's chunk
constexpr uint32_t Cap = 2 * DefaultReadPlan.largest_planned_piece;

TEST(ReadPlan, DecodingPiecesKeepTheirBoundsOnEveryMedium) {
  const struct {
    const char* medium;
    uint32_t chunk;
    bool lossy;
    Timing timing;
    size_t most_updates;  // the pieces' count, at most
  } rows[] = {
      // A sixteenth at a time, then halves of what remains down to the least.
      {"the decode the longer part", Photo, false, {10, 10, 0}, 24},
      {"a medium a little faster than the decode", Photo, false, {10, 12, 0}, 24},
      {"lossy, on a medium that looks fast", Photo, true, {1, 10, 0}, 32},
      {"lossy, every read waiting", Photo, true, {10, 10, 5}, 48},
      // Sixths of what remains once the decode keeps up with the medium.
      {"the decode keeping up", Photo, false, {10, 10, 5}, 40},
      {"a fast medium whose first read waits", Photo, false, {1, 10, 5}, 40},
      // Pieces that grow on a medium faster than the decode: a handful.
      {"far faster (the system's cache)", Photo, false, {1, 10, 0}, 8},
      {"half as fast again", Photo, false, {8, 12, 0}, 10},
      {"far faster, a chunk of 24 MB", 24'000'000, false, {1, 10, 0}, 12},
      {"far faster, a chunk of 300 MB", 300'000'000, false, {1, 10, 0}, 100},
      {"a small chunk", 40'000, false, {10, 10, 0}, 4},
      {"a small lossy chunk", 40'000, true, {10, 10, 0}, 8},
      {"a chunk of a byte", 1, false, {10, 10, 0}, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.medium);
    // The headers' reading held the first eighth.
    const uint32_t held = row.chunk / 8;
    DecodingPieces decoding(DefaultReadPlan, row.chunk, row.lossy, row.timing.headers);
    const uint32_t planned = std::clamp(row.chunk / 16, DefaultReadPlan.least_piece,
                                        DefaultReadPlan.largest_planned_piece);
    std::vector<uint32_t> pieces;
    bool waited = false;
    uint64_t total = 0;
    for (uint32_t remaining = row.chunk - held; remaining > 0;) {
      decoding.Updated(row.timing.update);
      const uint32_t piece = decoding.Next(remaining);
      ASSERT_GT(piece, 0u) << "piece " << pieces.size() + 1;
      ASSERT_LE(piece, remaining) << "piece " << pieces.size() + 1;
      ASSERT_LE(piece, Cap) << "piece " << pieces.size() + 1;
      if (waited) {
        EXPECT_LE(piece, planned) << "grew after a read waited";
      }
      ASSERT_LT(pieces.size(), 1000u) << "the pieces never end";
      pieces.push_back(piece);
      total += piece;
      remaining -= piece;
      decoding.Read(row.timing.read);
      waited = waited || Waits(row.timing);
    }
    EXPECT_EQ(total, row.chunk - held) << "the pieces add up to the chunk";
    EXPECT_LE(pieces.size(), row.most_updates);
    const bool grows = !row.lossy && !Waits(row.timing) &&
                       row.timing.update * 16 >= 20 * row.timing.headers;
    if (!grows && !pieces.empty()) {
      EXPECT_LE(pieces.back(), DefaultReadPlan.least_piece) << "the last piece is small";
    }
  }
}

// Where the plan's shares and thresholds decide, the pieces it gives: toward
// the end, half of what remains until a read has waited for the medium and
// a sixth after; and a first update 1.25 times as long as the headers'
// reading, not less, makes the pieces of a lossless still grow by that
// ratio. A 16 MiB chunk, whose planned piece is 1 MiB.
TEST(ReadPlan, ItsSharesAndThresholdsGiveThesePieces) {
  constexpr uint32_t KiB = 1024, MiB = 1024 * KiB;
  struct Asked {
    uint32_t remaining;
    uint32_t piece;
  };
  const struct {
    const char* name;
    Timing timing;
    std::vector<Asked> asked;  // in turn, an update before each and a read after
  } rows[] = {
      {"no read waits: half of what remains", {10, 0, 0}, {{3 * MiB / 2, 768 * KiB}}},
      {"a read waited: a sixth of what remains",
       {10, 8, 5},
       {{15 * MiB, MiB}, {3 * MiB / 2, 256 * KiB}}},
      {"a first update 1.25 times the headers': the pieces grow",
       {16, 20, 0},
       {{15 * MiB, MiB}, {14 * MiB, 5 * MiB / 4}}},
      {"a first update just under: they do not", {16, 19, 0}, {{15 * MiB, MiB}, {14 * MiB, MiB}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    DecodingPieces decoding(DefaultReadPlan, 16 * MiB, false, row.timing.headers);
    for (const Asked& asked : row.asked) {
      decoding.Updated(row.timing.update);
      EXPECT_EQ(decoding.Next(asked.remaining), asked.piece) << asked.remaining << " remaining";
      decoding.Read(row.timing.read);
    }
  }
}

// While the headers are awaited the first read goes straight to where
// libwebp first reads them; each read then adds at least the least step (or
// what is left), at most as much again as is held, never past the end, so
// that headers of any size are read again some 18 times at most.
TEST(ReadPlan, HeaderReadsGoStraightToTheHeadersThenGrowByAShare) {
  const struct {
    uint32_t held;  // what the head holds
    uint32_t headers_at;
    uint32_t end;
    size_t most_reads;  // after the one straight to the headers
  } rows[] = {
      {4096, 8192, 8192 * 8, 18},
      {4096, 1'000'000 / 8, 1'000'000, 18},
      {4096, 300'000'000 / 8, 300'000'000, 18},
      {4096, 4'000'000'000u / 8, 4'000'000'000u, 18},
      {4096, 4000, 5000, 1},         // past the headers already: the least step takes it all
      {100, 5000, 3000, 0},          // headers past the end: the end
      // Headers that never read, and 4 GiB to read: an eighth more each time.
      {4096, 20, UINT32_MAX - 256, 90},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "headers at " << row.headers_at << ", end " << row.end);
    uint32_t held = row.held;
    if (held < row.headers_at) {
      held = HeldAfterHeaderRead(DefaultReadPlan, held, row.headers_at, row.end);
      EXPECT_EQ(held, std::min(row.headers_at, row.end)) << "straight to the headers";
    }
    size_t reads = 0;
    while (held < row.end) {
      const uint32_t next = HeldAfterHeaderRead(DefaultReadPlan, held, row.headers_at, row.end);
      ASSERT_GT(next, held);
      ASSERT_LE(next, row.end);
      EXPECT_LE(next - held, held) << "at most as much again";
      EXPECT_GE(next - held, std::min({DefaultReadPlan.least_header_step, row.end - held, held}));
      held = next;
      ++reads;
    }
    EXPECT_LE(reads, row.most_reads);
  }
}

// Gaps are moved over until a move has cost clearly more than reading its
// gap would have (a quarter more); then a gap is read through where reading
// it costs less than the moves did on average. A page is always read
// through.
TEST(GapPlan, ReadsThroughAGapOnceAMoveProvesDearerThanReadingIt) {
  struct Read {
    uint32_t bytes;
    int64_t ticks;
    bool moved;
    uint32_t skipped;
  };
  const struct {
    const char* medium;
    std::vector<Read> reads;
    uint32_t read_through;  // the longest gap read through
  } rows[] = {
      {"nothing timed yet", {}, HeadReadSize},
      {"only a move timed", {{1000, 5'000'000, true, 100'000}}, HeadReadSize},
      {"only reads timed", {{1000, 1000, false, 0}}, HeadReadSize},
      // A tick a byte; a move of a megabyte's ticks beyond its 1000 bytes,
      // over 100,000 bytes.
      {"a disk", {{4000, 4000, false, 0}, {1000, 1'001'000, true, 100'000}}, 999'999},
      // A move of 50,000 ticks over 10,000 bytes, and one of 70,000: their
      // mean.
      {"a share, its gaps short",
       {{4000, 4000, false, 0}, {1000, 51'000, true, 10'000}, {1000, 71'000, true, 10'000}},
       59'999},
      // A move that cost about its gap's reading, as one into what the
      // medium streams does, and moves that cost less.
      {"a share, its gaps long",
       {{4000, 4000, false, 0},
        {1000, 121'000, true, 100'000},
        {1000, 1'500, true, 100'000}},
       HeadReadSize},
      {"a disk streaming ahead, then a move beyond it",
       {{4000, 4000, false, 0},
        {1000, 101'000, true, 100'000},
        {1000, 1'001'000, true, 100'000}},
       549'999},
      {"no clock", {{4000, 0, false, 0}, {1000, 0, true, 100'000}}, HeadReadSize},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.medium);
    GapPlan gaps;
    for (const Read& read : row.reads) gaps.Read(read.bytes, read.ticks, read.moved, read.skipped);
    EXPECT_TRUE(gaps.ReadThrough(row.read_through));
    EXPECT_FALSE(gaps.ReadThrough(row.read_through + 1));
  }
}

}  // namespace
