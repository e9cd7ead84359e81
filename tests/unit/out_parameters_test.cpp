// What every kind of failure of a picture load leaves in the host's handle
// out-parameters, from memory and from a file, against the one rule
// (tests/support/out_parameters.h): the code, the header out-parameter and
// the bits out-parameter, with nothing left held.
#include "tests/support/out_parameters.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/crafted_container.h"
#include "tests/support/fault_injection.h"
#include "tests/support/read_plans.h"
#include "tests/unit/linked_entries.h"

namespace {

// Small enough to load many times over in the allocation loop, and the factors of the plane size
// that plane_refused names.
constexpr int Width = 64;
constexpr int Height = 48;

// Which of the two ways of loading can meet the fault; Both runs the row once each way.
enum class From { Memory, File, Both };

// The input is held by pointer, so the pictures it points at must outlive the table; the plan is
// held by value.
struct Row {
  const char* name;
  const Bytes* input;
  fault::Plan plan;
  From from;
  int32_t code;
  // Where the failure falls, not what is expected: OwedAfterFailure turns it into the expected
  // pair of out-parameters.
  HandleFailure handle;
};

// From a file only the path is used and input is ignored, so the caller must have written the same
// bytes there first.
PictureCall Load(const Bytes& input, bool from_file, const std::string& path) {
  return from_file ? CallWithFileInPieces(path, DefaultReadPlan)
                   : CallWithMemory(LinkedEntries(), Entry::GetPicture, true, input);
}

TEST(OutParameters, EachFailureKindLeavesThemAsTheOneRuleSays) {
  const Bytes still = EncodeLossless(MakePattern(Width, Height, true));
  Bytes damaged = still;
  // XOR with a nonzero value changes each byte it touches, and the first half stays intact, so the
  // headers at the front still read and the damage lies further in.
  for (size_t at = damaged.size() / 2; at < damaged.size(); ++at) damaged[at] ^= 0x5A;
  const Bytes not_webp(64, 0);
  // Larger than the head, so that the buffer grows and a second read is made;
  // and behind a profile past the head, so that the file's position moves.
  const Bytes large = EncodeLossless(MakePattern(640, 480, false), LosslessEffort::Least);
  const Bytes profiled = WithMetadata(still, "ICCP", Filler(size_t{3} * HeadReadSize));
  // Without this the plans that fail the second heap request or the second read might never fire,
  // and their rows would see a load that succeeds.
  ASSERT_GT(large.size(), 4 * HeadReadSize);

  // Each plan sets one field, so a row's answer has one cause; none stays as constructed, for rows
  // whose input alone makes the load fail.
  fault::Plan none, plane_refused, header_fails, bits_fails, header_lock_fails, bits_lock_fails;
  // Four bytes a pixel: 4 * 64 * 48 = 12,288 bytes.
  plane_refused.fail_libwebp_allocations_of = size_t{4} * Width * Height;
  // The ordinals rest on the loader's order, the header's handle before the bits': request or lock
  // 1 is the header's, 2 the bits'. If that order changes, these four plans change meaning.
  header_fails.fail_local_alloc = 1;
  bits_fails.fail_local_alloc = 2;
  header_lock_fails.fail_local_lock = 1;
  bits_lock_fails.fail_local_lock = 2;
  fault::Plan open_fails, size_fails, buffer_fails, growth_fails, first_read_fails,
      later_read_fails, move_fails;
  open_fails.fail_open = true;
  size_fails.fail_size_query = true;
  buffer_fails.fail_heap_alloc = 1;
  growth_fails.fail_heap_alloc = 2;
  first_read_fails.fail_read_call = 1;
  later_read_fails.fail_read_call = 2;
  move_fails.fail_move_call = 1;
  // Rows marked From::File arm faults in opening, sizing, buffering, reading or moving, which a
  // load from memory does not meet. The growth, later-read and move rows need their larger inputs
  // to get as far as the call that fails.
  const Row rows[] = {
      {"damaged data", &damaged, none, From::Both, BrokenData, HandleFailure::None},
      {"no WebP signature", &not_webp, none, From::Both, BrokenData, HandleFailure::None},
      {"libwebp cannot have its plane", &still, plane_refused, From::Both, OutOfMemory,
       HandleFailure::None},
      {"the header handle cannot be had", &still, header_fails, From::Both, OutOfMemory,
       HandleFailure::Header},
      {"the bits handle cannot be had", &still, bits_fails, From::Both, OutOfMemory,
       HandleFailure::BitsOrLock},
      {"the header handle cannot be locked", &still, header_lock_fails, From::Both, OutOfMemory,
       HandleFailure::BitsOrLock},
      {"the bits handle cannot be locked", &still, bits_lock_fails, From::Both, OutOfMemory,
       HandleFailure::BitsOrLock},
      {"the file cannot be opened", &still, open_fails, From::File, FileError, HandleFailure::None},
      {"the size query fails", &still, size_fails, From::File, FileError, HandleFailure::None},
      {"the buffer cannot be had", &still, buffer_fails, From::File, OutOfMemory,
       HandleFailure::None},
      {"the buffer cannot grow", &large, growth_fails, From::File, OutOfMemory,
       HandleFailure::None},
      {"the first read fails", &still, first_read_fails, From::File, FileError,
       HandleFailure::None},
      {"a later read fails", &large, later_read_fails, From::File, FileError, HandleFailure::None},
      {"a move fails", &profiled, move_fails, From::File, FileError, HandleFailure::None},
  };
  TemporaryDirectory directory;
  const std::string path = directory.Path("picture.webp");
  for (const Row& row : rows) {
    ASSERT_TRUE(WriteFile(path, *row.input));
    for (bool from_file : {false, true}) {
      // For a From::File row the inner comparison is true, so the pass with from_file false is
      // skipped; a From::Memory row skips the other one.
      if (row.from != From::Both && (row.from == From::File) != from_file) continue;
      SCOPED_TRACE(testing::Message()
                   << row.name << (from_file ? ", from a file" : ", from memory"));
      // Armed again for each load, because a plan's ordinals count the calls of a single load.
      fault::Arm(row.plan);
      const PictureCall call = Load(*row.input, from_file, path);
      EXPECT_EQ(call.result, row.code);
      // Compared as a pair, so a stray value in either out-parameter fails the row.
      EXPECT_EQ((OutParameters{call.header, call.bits}), OwedAfterFailure(row.handle));
      EXPECT_TRUE(fault::Balanced());
    }
  }

  // Out of memory at each allocation in turn, the loader's and libwebp's: a
  // failure leaves the out-parameters as the rule says for the handle it
  // fell in, if any.
  ASSERT_TRUE(WriteFile(path, still));
  for (bool from_file : {false, true}) {
    // The number of allocations is not known beforehand, so n climbs until a load makes fewer than
    // n. With five allocations, n = 5 fails the last one and n = 6 finds 5 < 6 and stops.
    for (int n = 1;; ++n) {
      SCOPED_TRACE(testing::Message() << "allocation " << n << " fails"
                                      << (from_file ? ", from a file" : ", from memory"));
      fault::Plan fails;
      fails.fail_allocation = n;
      fault::Arm(fails);
      PictureCall call = Load(still, from_file, path);
      const fault::Counts& counts = fault::counts();
      if (call.result == Success) {
        // A success hands both handles to the caller, so they are released before the balance is
        // checked.
        ReleaseHandles(&call, LocalRelease);
      } else {
        EXPECT_EQ((OutParameters{call.header, call.bits}), OwedAfterFailure(FailedHandle(counts)));
      }
      EXPECT_TRUE(fault::Balanced());
      // An earlier failed expectation ends the loop too, so a broken load is not repeated for each
      // later n.
      if (counts.allocations < n || HasFailure()) break;
    }
  }
}

}  // namespace
