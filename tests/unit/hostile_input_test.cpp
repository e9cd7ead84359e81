// Headers that promise more than the file holds (the cases are in
// tests/support/hostile_inputs.cpp): each is answered with its code, from
// memory and from a file, without touching memory the plug-in does not own
// (the sanitizer build checks that) and with nothing left held.
#include <gtest/gtest.h>

#include "tests/support/fault_injection.h"
#include "tests/support/hostile_inputs.h"
#include "tests/support/memory_input_check.h"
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
    EXPECT_TRUE(fault::Balanced());

    ASSERT_TRUE(WriteFile(path, input.bytes));
    fault::Arm({});
    PictureCall call = CallWithFile(plugin, Entry::GetPicture, true, path);
    EXPECT_EQ(call.result, input.picture_result) << "from a file";
    if (call.result == Success) ReleaseHandles(&call, LocalRelease);
    PictureInfoRecord record{};
    EXPECT_EQ(GetPictureInfoW(Utf16(path).c_str(), 0, FileFlag, &record), input.info_result)
        << "from a file";
    EXPECT_TRUE(fault::Balanced());
  }
}

// Found by the fuzz target. WebPGetFeatures answers an extended-format still
// from its VP8X canvas alone when no image chunk follows; the decoder refuses
// such data. It must be refused before the bitmap's handles are sized from
// that canvas (here 12 GiB), whatever the machine could allocate.
TEST(HostileInput, AnExtendedStillWithoutItsImageIsRefusedBeforeAnyHandle) {
  const uint8_t canvas_only[] = {'R', 'I', 'F', 'F', 22,   0,    0,    0,   'W', 'E',
                                 'B', 'P', 'V', 'P', '8',  'X',  10,   0,   0,   0,
                                 0,   0,   0,   0,   0xFF, 0xFF, 0xFF, 254, 0,   0};  // 2^24 x 255
  const Bytes data(std::begin(canvas_only), std::end(canvas_only));
  PictureInfoRecord record{};
  ASSERT_EQ(GetPictureInfoW(reinterpret_cast<const char16_t*>(data.data()),
                            static_cast<int32_t>(data.size()), MemoryFlag, &record),
            Success)
      << "the information comes from the header alone";
  EXPECT_EQ(record.width, 1 << 24);
  EXPECT_EQ(record.height, 255);
  for (Entry entry : {Entry::GetPicture, Entry::GetPreview}) {
    fault::Arm({});
    PictureCall call = CallWithMemory(plugin, entry, true, data);
    EXPECT_EQ(call.result, BrokenData);
    EXPECT_EQ(call.header, reinterpret_cast<HLOCAL>(0x5EED));
    EXPECT_EQ(call.bits, reinterpret_cast<HLOCAL>(0xB175));
    EXPECT_EQ(fault::counts().local_allocated, 0) << "no handle for a picture that is not there";
    EXPECT_TRUE(fault::Balanced());
  }
}

}  // namespace
