// Every allocation a load makes, the loader's and libwebp's alike (the test
// program wraps malloc, calloc and realloc), failed in turn, from memory,
// from a file and from a file read in small pieces (decoded while it is
// read): each run answers as the failure table says, with the out-parameters
// it gives, and leaves nothing held.
#include <gtest/gtest.h>
#include <webp/decode.h>

#include <algorithm>
#include <cstring>

#include "loader/decode/webp_decode.h"
#include "tests/support/crafted_container.h"
#include "tests/support/fault_injection.h"
#include "tests/support/out_parameters.h"
#include "tests/support/read_plans.h"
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
      {"lossy still with raw alpha", EncodeLossyWithRawAlpha(MakePattern(64, 48, true))},
      {"animation",
       EncodeAnimation({MakePattern(32, 24, true, 1), MakePattern(32, 24, true, 2)}, false)},
  };
}

void ArmFailingAllocation(int n) {
  fault::Plan plan;
  plan.fail_allocation = n;
  fault::Arm(plan);
}

// What a run owes when one allocation fails, by where it fell (the seam
// knows the allocator and the call into libwebp it came through) and what
// libwebp answered there, the out-parameters as the one rule says
// (tests/support/out_parameters.h):
// - the buffer a file is read into: OutOfMemory, before the first report or
//   after it, where the buffer cannot grow as the file is read;
// - a handle: OutOfMemory;
// - WebPDecode answering VP8_STATUS_OUT_OF_MEMORY, while it reads the
//   headers or decodes: OutOfMemory;
// - where libwebp cannot tell, the load answers BrokenData: WebPDemux, whose
//   WebPDemuxInternal returns only null, and WebPDecode where libwebp
//   reports a failed allocation with another status
//   (VP8_STATUS_BITSTREAM_ERROR for the Huffman tables of
//   ReadHuffmanCodeLengths or VP8LBuildHuffmanTable, VP8_STATUS_USER_ABORT
//   for the rows of fancy upsampling that CustomSetup cannot have);
// - the decoder that decodes a still while its file is read (WebPIDecode,
//   which returns only null, and WebPIUpdate): its failure is no answer, the
//   whole decode of the held file answers, here with the memory it then has:
//   the clean run's picture.
struct Owed {
  int32_t result;
  bool libwebp_says_out_of_memory;  // WebPDecode answered so
};

Owed OwedAnswer(const fault::Counts& counts) {
  const fault::LibwebpCall& call = counts.failed_in;
  switch (counts.failed_site) {
    case fault::Site::InputBuffer:
    case fault::Site::Handle:
      return {OutOfMemory, false};
    case fault::Site::Libwebp:
      if (strcmp(call.name, "WebPDecode") == 0 && call.status == VP8_STATUS_OUT_OF_MEMORY) {
        return {OutOfMemory, true};
      }
      if (strcmp(call.name, "WebPDecode") == 0 || strcmp(call.name, "WebPDemux") == 0) {
        return {BrokenData, false};
      }
      return {Success, false};  // the decoder while a file is read
    case fault::Site::None:
      return {Success, false};
    case fault::Site::Elsewhere:
      break;
  }
  ADD_FAILURE() << "an allocation outside the input buffer, the handles and libwebp";
  return {Success, false};
}

TEST(AllocationFailure, EachAllocationOfALoadFailedInTurnIsAnsweredAndReleased) {
  TemporaryDirectory directory;
  for (const Load& load : Loads()) {
    const std::string path = directory.Path("picture.webp");
    ASSERT_TRUE(WriteFile(path, load.bytes));
    int libwebp_out_of_memory = 0;  // runs in which WebPDecode said so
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
        return CallWithFileInPieces(path, Uneven);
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
        const fault::Counts& counts = fault::counts();
        const bool reached = counts.allocations >= n;
        EXPECT_TRUE(reached || run.result == Success) << "failed with no allocation failed";
        const Owed owed = OwedAnswer(counts);
        SCOPED_TRACE(testing::Message()
                     << "in " << (counts.failed_in.name ? counts.failed_in.name : "no libwebp call")
                     << ", which answered " << counts.failed_in.status);
        EXPECT_EQ(run.result, owed.result);
        if (run.result == Success) {
          const ReturnedBitmap returned = ReadReturnedBitmap(run);
          EXPECT_EQ(returned.header, expected.header);
          EXPECT_EQ(returned.bitmap.bits, expected.bitmap.bits) << "the same picture";
          ReleaseHandles(&run, LocalRelease);
        }
        if (run.result != Success) {
          EXPECT_EQ((OutParameters{run.header, run.bits}), OwedAfterFailure(FailedHandle(counts)));
        }
        EXPECT_TRUE(fault::Balanced());
        if (!reached) break;  // the load made fewer than n allocations
        ++failed;
        if (owed.libwebp_says_out_of_memory) ++libwebp_out_of_memory;
      }
      EXPECT_GT(failed, 2) << "the loader's and libwebp's allocations";
    }
    // From memory at least; from a file the decode while reading may do all.
    EXPECT_GT(libwebp_out_of_memory, 0) << load.name << ": libwebp said it ran out of memory";
  }
}

// libwebp cannot have the plane it decodes a picture into, however often it
// asks (as a 12-megapixel lossless picture's decoder may not have its 48 MB):
// the load answers OutOfMemory with both out-parameters as passed, from memory,
// from a file and from a file read in pieces (whose decode while reading
// fails first), and leaves nothing held.
TEST(AllocationFailure, APlaneLibwebpCannotHaveAnswersOutOfMemory) {
  constexpr int Width = 256;
  constexpr int Height = 192;
  constexpr size_t Pixels = size_t{Width} * Height;
  struct Plane {
    const char* name;
    Bytes bytes;
    size_t size;  // the plane's, and so libwebp's largest allocation
  };
  const Plane planes[] = {
      {"lossless: the decoder's plane, 4 bytes a pixel",
       EncodeLossless(MakePattern(Width, Height, true)), 4 * Pixels},
      {"lossy with alpha: the alpha plane, a byte a pixel",
       EncodeLossy(MakePattern(Width, Height, true)), Pixels},
      // Its image takes no ALPH chunk, so its out of memory is not read as
      // damaged alpha.
      {"lossless behind an ALPH chunk of filler: the decoder's plane",
       Riff({Vp8x(0x10, Width, Height), Chunk("ALPH", Filler(100001)),
             ChunkOf(EncodeLossless(MakePattern(Width, Height, true)), "VP8L")}),
       4 * Pixels},
      {"lossless animation: its first frame's plane",
       EncodeAnimation({MakePattern(Width, Height, true, 1), MakePattern(Width, Height, true, 2)},
                       true),
       4 * Pixels},
  };
  TemporaryDirectory directory;
  const std::string path = directory.Path("picture.webp");
  for (const Plane& plane : planes) {
    ASSERT_TRUE(WriteFile(path, plane.bytes));
    for (int route = 0; route < 3; ++route) {
      SCOPED_TRACE(testing::Message() << plane.name << ", route " << route);
      fault::Plan refused;
      refused.fail_libwebp_allocations_of = plane.size;
      fault::Arm(refused);
      PictureCall call = route == 0   ? CallWithMemory(plugin, Entry::GetPicture, true, plane.bytes)
                         : route == 1 ? CallWithFile(plugin, Entry::GetPicture, true, path)
                                      : CallWithFileInPieces(path, Uneven);
      EXPECT_EQ(call.result, OutOfMemory);
      EXPECT_EQ(call.header, StaleHeader);
      EXPECT_EQ(call.bits, StaleBits);
      EXPECT_EQ(call.progress, BothReports(&call));
      EXPECT_GT(fault::counts().libwebp_out_of_memory, 0) << "libwebp said it ran out of memory";
      EXPECT_TRUE(fault::Balanced());
    }
  }
}

// Whatever size libwebp's allocations fail from, a sound picture answers its
// bitmap or OutOfMemory, never BrokenData: also a lossy one with lossless
// alpha, whose alpha headers are read again where libwebp says it ran out of
// memory, and whose re-reading may run out of memory too.
TEST(AllocationFailure, ASoundPictureShortOfMemoryIsNeverCalledBroken) {
  const struct {
    const char* name;
    Bytes bytes;
  } pictures[] = {
      {"lossy with lossless alpha", EncodeLossy(MakePattern(64, 48, true))},
      {"lossless", EncodeLossless(MakePattern(64, 48, true))},
  };
  for (const auto& picture : pictures) {
    for (size_t refused = 16; refused <= (size_t{1} << 20); refused *= 2) {
      SCOPED_TRACE(testing::Message() << picture.name << ", allocations of " << refused
                                      << " bytes and more refused");
      fault::Plan plan;
      plan.fail_libwebp_allocations_of = refused;
      fault::Arm(plan);
      PictureCall call = CallWithMemory(plugin, Entry::GetPicture, true, picture.bytes);
      EXPECT_TRUE(call.result == Success || call.result == OutOfMemory) << call.result;
      if (call.result == Success) ReleaseHandles(&call, LocalRelease);
      EXPECT_TRUE(fault::Balanced());
    }
  }
}

// The decoder that decodes a still while its file is read fails where
// libwebp cannot have its plane, as where the bitstream is broken, and
// releases all it had either way.
TEST(AllocationFailure, TheDecodeWhileAFileIsReadFailsWhereMemoryRunsOut) {
  constexpr int Width = 64;
  constexpr int Height = 48;
  const Bytes still = EncodeLossless(MakePattern(Width, Height, true));
  Bytes broken = still;
  std::fill(broken.begin() + 25, broken.end(), 0);  // past the frame header
  struct Case {
    const char* name;
    const Bytes* bytes;
    size_t refused;  // libwebp's allocations from this size on fail; 0: none
    IncrementalDecode::State state;
  };
  const size_t plane = size_t{4} * Width * Height;
  for (const Case& decode :
       {Case{"the plane refused", &still, plane, IncrementalDecode::State::Failed},
        Case{"broken", &broken, 0, IncrementalDecode::State::Failed},
        Case{"sound", &still, 0, IncrementalDecode::State::Done}}) {
    SCOPED_TRACE(decode.name);
    fault::Plan plan;
    plan.fail_libwebp_allocations_of = decode.refused;
    fault::Arm(plan);
    {
      Bytes rows(plane);
      IncrementalDecode incremental(4, rows.data(), size_t{4} * Width, rows.size());
      EXPECT_EQ(incremental.Update(decode.bytes->data(), decode.bytes->size()), decode.state);
    }
    EXPECT_TRUE(fault::Balanced());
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
