// Headers that promise more than the file holds (the cases are in
// tests/support/hostile_inputs.cpp): each is answered with its code, from
// memory and from a file, read whole or a byte at a time, without touching
// memory the plug-in does not own (the sanitizer build checks that), asking
// for a bitmap only where sound headers claim it, and with nothing left held.
#include <gtest/gtest.h>

#include "tests/support/fault_injection.h"
#include "tests/support/hostile_inputs.h"
#include "tests/support/memory_input_check.h"
#include "tests/support/read_plans.h"
#include "tests/unit/linked_entries.h"

namespace {

const PluginEntries plugin = LinkedEntries();

TEST(HostileInput, EachIsAnsweredWithItsCodeAndLeavesNothingHeld) {
  TemporaryDirectory directory;
  const std::string path = directory.Path("hostile.webp");
  for (const HostileInput& input : HostileInputs()) {
    SCOPED_TRACE(input.name);
    fault::Arm({});
    const MemoryInputOutcome outcome = CheckMemoryInput(input.bytes.data(), input.bytes.size());
    EXPECT_EQ(outcome.violations, "");
    EXPECT_EQ(outcome.info_result, input.info_result);
    if (input.info_result == Success) {
      EXPECT_EQ(outcome.record.width, input.info_width);
      EXPECT_EQ(outcome.record.height, input.info_height);
    }
    EXPECT_EQ(outcome.picture_result, input.picture_result);
    EXPECT_EQ(fault::counts().libwebp_out_of_memory > 0, input.libwebp_says_out_of_memory)
        << "libwebp's own word on memory";
    EXPECT_TRUE(fault::Balanced());

    ASSERT_TRUE(WriteFile(path, input.bytes));
    for (Entry entry : {Entry::GetPicture, Entry::GetPreview}) {
      fault::Arm({});
      PictureCall call = CallWithFile(plugin, entry, true, path);
      EXPECT_EQ(call.result, input.picture_result) << "from a file";
      EXPECT_EQ(fault::counts().largest_local_request > 0, input.allocates_handles)
          << "a bitmap-sized handle asked for";
      if (call.result == Success) {
        ReleaseHandles(&call, LocalRelease);
      } else {
        EXPECT_EQ(call.header, StaleHeader) << "out-parameters untouched";
        EXPECT_EQ(call.bits, StaleBits);
      }
    }
    // Read a byte at a time, the file is decoded while it is read.
    fault::Arm({});
    PictureCall in_pieces = CallWithFileInPieces(path, EveryByte);
    EXPECT_EQ(in_pieces.result, input.picture_result) << "from a file in pieces";
    EXPECT_EQ(fault::counts().largest_local_request > 0, input.allocates_handles)
        << "a bitmap-sized handle asked for, in pieces";
    if (in_pieces.result == Success) ReleaseHandles(&in_pieces, LocalRelease);
    EXPECT_TRUE(fault::Balanced());

    fault::Arm({});
    PictureInfoRecord record{};
    EXPECT_EQ(GetPictureInfoW(Utf16(path).c_str(), 0, FileFlag, &record), input.info_result)
        << "from a file";
    EXPECT_TRUE(fault::Balanced());
  }
}

}  // namespace
