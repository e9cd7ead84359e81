// Every allocation a load makes, the loader's and libwebp's alike (the test
// program wraps malloc, calloc and realloc), failed in turn, from memory,
// from a file and from a file read in small pieces (decoded while it is
// read): each run answers as the failure table says, with the out-parameters
// it gives, and leaves nothing held.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/fault_injection.h"
#include "tests/unit/linked_entries.h"

namespace {

const PluginEntries plugin = LinkedEntries();

struct Load {
  const char* name;
  Bytes bytes;
};

std::vector<Load> Loads() {
  return {
      {"lossless still with alpha", EncodeLossless(MakePattern(64, 48, true))},
      {"lossy still with alpha", EncodeLossy(MakePattern(64, 48, true))},
      {"animation",
       EncodeAnimation({MakePattern(32, 24, true, 1), MakePattern(32, 24, true, 2)}, false)},
  };
}

void ArmFailingAllocation(int n) {
  fault::Plan plan;
  plan.fail_allocation = n;
  fault::Arm(plan);
}

// What a run that failed an allocation may leave: nothing touched before the
// handles (an input buffer that cannot be had: before the first report, or
// after it where the buffer cannot grow as the file is read), the header null with the bits
// as they were or null (a handle that cannot be had), or both untouched
// (libwebp running out of memory: the data counts as broken).
void ExpectFailureTableAnswer(const PictureCall& call) {
  switch (call.result) {
    case BrokenData:
      EXPECT_EQ(call.header, StaleHeader);
      EXPECT_EQ(call.bits, StaleBits);
      break;
    case OutOfMemory:
      if (call.header == StaleHeader) {
        EXPECT_EQ(call.bits, StaleBits);
      } else {
        EXPECT_EQ(call.header, nullptr);
        EXPECT_TRUE(call.bits == StaleBits || call.bits == nullptr);
      }
      break;
    default:
      ADD_FAILURE() << "answered " << call.result;
  }
}

TEST(AllocationFailure, EachAllocationOfALoadFailedInTurnIsAnsweredAndReleased) {
  TemporaryDirectory directory;
  for (const Load& load : Loads()) {
    const std::string path = directory.Path("picture.webp");
    ASSERT_TRUE(WriteFile(path, load.bytes));
    enum class Route { Memory, File, FileInPieces };
    for (const Route route : {Route::Memory, Route::File, Route::FileInPieces}) {
      SCOPED_TRACE(testing::Message() << load.name << " "
                                      << (route == Route::Memory ? "in memory"
                                          : route == Route::File ? "from a file"
                                                                 : "from a file in pieces"));
      auto call = [&] {
        if (route == Route::Memory)
          return CallWithMemory(plugin, Entry::GetPicture, true, load.bytes);
        if (route == Route::File) return CallWithFile(plugin, Entry::GetPicture, true, path);
        return CallWithFileInPieces(path, {7, 13, 3, 64});
      };
      fault::Arm({});
      PictureCall clean = call();
      ASSERT_EQ(clean.result, Success);
      const ReturnedBitmap expected = ReadReturnedBitmap(clean);
      ReleaseHandles(&clean, LocalRelease);

      int failed = 0;
      for (int n = 1; !HasFailure(); ++n) {
        SCOPED_TRACE(testing::Message() << "allocation " << n << " fails");
        ArmFailingAllocation(n);
        PictureCall run = call();
        const bool reached = fault::counts().allocations >= n;
        if (run.result == Success) {
          const ReturnedBitmap returned = ReadReturnedBitmap(run);
          EXPECT_EQ(returned.header, expected.header);
          EXPECT_EQ(returned.bitmap.bits, expected.bitmap.bits) << "the same picture";
          ReleaseHandles(&run, LocalRelease);
        } else {
          EXPECT_TRUE(reached) << "failed with no allocation failed";
          ExpectFailureTableAnswer(run);
        }
        EXPECT_TRUE(fault::Balanced());
        if (!reached) break;  // the load made fewer than n allocations
        ++failed;
      }
      EXPECT_GT(failed, 2) << "the loader's and libwebp's allocations";
    }
  }
}

// An information load from a file reads a head, then a window past a colour
// profile larger than the head: each allocation failed in turn answers
// OutOfMemory with the record untouched, or the clean run's record.
TEST(AllocationFailure, EachAllocationOfAnInformationLoadFromAFileFailedInTurn) {
  TemporaryDirectory directory;
  const std::string path = directory.Path("profile.webp");
  ASSERT_TRUE(WriteFile(
      path, WithMetadata(EncodeLossy(MakePattern(64, 48, true)), "ICCP", Bytes(20000, 0x5A))));
  const std::u16string wide_path = Utf16(path);
  PictureInfoRecord clean{};
  ASSERT_EQ(GetPictureInfoW(wide_path.c_str(), 0, FileFlag, &clean), Success);
  int failed = 0;
  for (int n = 1; !HasFailure(); ++n) {
    SCOPED_TRACE(testing::Message() << "allocation " << n << " fails");
    ArmFailingAllocation(n);
    PictureInfoRecord record;
    memset(&record, 0xAB, sizeof record);
    const PictureInfoRecord untouched = record;
    const int32_t result = GetPictureInfoW(wide_path.c_str(), 0, FileFlag, &record);
    const bool reached = fault::counts().allocations >= n;
    if (result == Success) {
      EXPECT_EQ(record.width, clean.width);
      EXPECT_EQ(record.colour_depth, clean.colour_depth);
    } else {
      EXPECT_TRUE(reached) << "failed with no allocation failed";
      EXPECT_EQ(result, OutOfMemory);
      EXPECT_EQ(memcmp(&record, &untouched, sizeof record), 0) << "the record untouched";
    }
    EXPECT_TRUE(fault::Balanced());
    if (!reached) break;
    ++failed;
  }
  EXPECT_EQ(failed, 1) << "one buffer, for the head and the window behind the profile";
}

}  // namespace
