// The built plug-in end to end, through the eleven entries a host resolves.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/host/loaded_plugin.h"
#include "tests/support/host_calls.h"
#include "tests/support/plugin_texts.h"

namespace {

// Calls the loaded plug-in only through its exported entries and compares the answers with values
// worked out apart from it. The fixture hands every test the same library, loaded on first use and
// kept for the whole program. Samples() pairs encoded pictures with the bitmap and the information
// expected of them, and one test takes each through every mix of entry, text width and source. The
// remaining tests cover exports, texts, detection, a file with a long profile, and failure codes.
class Host : public testing::Test {
 protected:
  // A fatal failure here keeps the test's body from running, so no entry is called through a
  // library that did not load.
  void SetUp() override { ASSERT_TRUE(LoadedPlugin().ok()) << LoadedPlugin().error(); }
  const PluginEntries& plugin() { return LoadedPlugin().entries(); }
};

TEST_F(Host, ExportsTheElevenEntriesAndNothingOfItsInsides) {
  for (const char* name : PluginExportNames) EXPECT_NE(LoadedPlugin().Find(name), nullptr) << name;
  // The Windows operations' stand-in and the loader stay inside.
  for (const char* hidden : {"CreateFileW", "HeapAlloc", "LocalAlloc", "MultiByteToWideChar"}) {
    EXPECT_EQ(LoadedPlugin().Find(hidden), nullptr) << hidden;
  }
#ifdef _WIN32
  // libwebp is linked in and not exported.
  for (const char* hidden : {"WebPDecodeBGR", "WebPGetFeatures", "DllMain"}) {
    EXPECT_EQ(LoadedPlugin().Find(hidden), nullptr) << hidden;
  }
  // Ordinals count from 1 and the name table from 0, so ordinal 1 must be PluginExportNames[0];
  // the order of that table is therefore part of what is tested.
  for (int ordinal = 1; ordinal <= PluginExportCount; ++ordinal) {
    EXPECT_EQ(LoadedPlugin().FindByOrdinal(ordinal),
              LoadedPlugin().Find(PluginExportNames[ordinal - 1]))
        << "ordinal " << ordinal;
  }
  EXPECT_EQ(LoadedPlugin().FindByOrdinal(PluginExportCount + 1), nullptr);
#endif
}

TEST_F(Host, TellsWhatItIs) {
  const char* expected[] = {"00IN", EXPECTED_DESCRIPTION, "*.WEBP", "WebP"};
  for (int32_t index = 0; index < 4; ++index) {
    char narrow[100];
    char16_t wide[100];
    // The result is the text's length without its terminator: 4 for "00IN", 6 for "*.WEBP".
    EXPECT_EQ(plugin().GetPluginInfo(index, narrow, 100),
              static_cast<int32_t>(strlen(expected[index])));
    EXPECT_STREQ(narrow, expected[index]);
    EXPECT_EQ(plugin().GetPluginInfoW(index, wide, 100),
              static_cast<int32_t>(strlen(expected[index])));
    EXPECT_EQ(std::u16string(wide), Utf16(expected[index]));
  }
  // The buffer starts as "#" so that reading it back empty proves the entry wrote a terminator for
  // an index past the last text.
  char narrow[10] = "#";
  EXPECT_EQ(plugin().GetPluginInfo(4, narrow, 10), 0);
  EXPECT_STREQ(narrow, "");
  // Request 1 is left out because it shows the about box, which would wait for a click.
  EXPECT_EQ(plugin().ConfigurationDlg(nullptr, 0), -1);
  EXPECT_EQ(plugin().ConfigurationDlg(nullptr, 2), -1);
}

TEST_F(Host, DetectsBySignatureAndByName) {
  const Bytes still = EncodeLossless(MakePattern(2, 2, false));
  const Bytes other(16, 'x');
  // Both vectors must outlive the calls, which get bare addresses; these lie above 0xFFFF and so
  // are taken as memory, not as file handles.
  const auto head = reinterpret_cast<uintptr_t>(still.data());
  const auto no_head = reinterpret_cast<uintptr_t>(other.data());
  // A WebP signature is enough whatever the name says; without one the name decides, by its final
  // extension and regardless of capitals, so photo.webp.bak is refused.
  EXPECT_EQ(plugin().IsSupportedW(u"photo.png", head), 1);
  EXPECT_EQ(plugin().IsSupported("photo.png", head), 1);
  EXPECT_EQ(plugin().IsSupportedW(u"photo.WEBP", no_head), 1);
  EXPECT_EQ(plugin().IsSupported("photo.WEBP", no_head), 1);
  EXPECT_EQ(plugin().IsSupportedW(u"photo.webp.bak", no_head), 0);
  EXPECT_EQ(plugin().IsSupported(nullptr, no_head), 0);
}

// Each picture as a file and in memory, through all four picture entries
// and both information entries; the two large ones are longer than a file
// load's first read, so that their files are decoded while they are read.
struct Sample {
  const char* name;
  Bytes webp;
  Bitmap expected;
  // These describe the canvas, while expected holds the picture returned: the animation reports 30
  // x 20, yet its bitmap is made from the 10 x 6 frame alone. The depth is 32 with alpha and 24
  // without.
  int32_t info_width, info_height, info_depth;
};

std::vector<Sample> Samples() {
  const Image lossless = MakePattern(31, 7, true);
  const Bytes lossy = EncodeLossy(MakePattern(45, 23, false));
  const Image frame = MakePattern(10, 6, false, 5);
  const Image large_lossless = MakePattern(300, 200, true, 3);
  const Bytes large_lossy = EncodeLossy(MakePattern(640, 480, false, 4));
  // Lossless pixels survive coding, so their bitmap comes straight from the source image; lossy
  // ones do not, so theirs is derived from the encoded bytes.
  return {
      {"lossless with alpha", EncodeLossless(lossless), ExactBitmap(lossless, true), 31, 7, 32},
      {"lossy opaque", lossy, ReferenceBitmap(lossy), 45, 23, 24},
      {"animation", MuxAnimation(30, 20, {{EncodeLossless(frame), 4, 2}}),
       ExactBitmap(frame, false), 30, 20, 24},
      {"large lossless with alpha", EncodeLossless(large_lossless),
       ExactBitmap(large_lossless, true), 300, 200, 32},
      {"large lossy opaque", large_lossy, ReferenceBitmap(large_lossy), 640, 480, 24},
  };
}

TEST_F(Host, ReturnsEveryPictureByEveryEntry) {
  TemporaryDirectory directory;
  for (const Sample& sample : Samples()) {
    SCOPED_TRACE(sample.name);
    const std::string path = directory.Path("sample.webp");
    ASSERT_TRUE(WriteFile(path, sample.webp));
    for (Entry entry : {Entry::GetPicture, Entry::GetPreview}) {
      for (bool wide : {true, false}) {
        for (bool memory : {false, true}) {
          SCOPED_TRACE(testing::Message() << "wide " << wide << ", memory " << memory);
          PictureCall call = memory ? CallWithMemory(plugin(), entry, wide, sample.webp)
                                    : CallWithFile(plugin(), entry, wide, path);
          // Fatal, because after a failure there is no bitmap for the lines below to read.
          ASSERT_EQ(call.result, 0);
          EXPECT_EQ(call.progress, BothReports(&call));
          const ReturnedBitmap returned = ReadReturnedBitmap(call);
          EXPECT_EQ(returned.header, BitmapHeaderFor(sample.expected));
          EXPECT_EQ(returned.bitmap.bits, sample.expected.bits);
          // The handles returned by a successful load are the caller's to free, on every round of
          // the loops.
          ReleaseHandles(&call, ReleaseHostHandle);
        }
      }
    }
    PictureInfoRecord by_path{}, by_narrow_path{}, in_memory{}, narrow_in_memory{};
    ASSERT_EQ(plugin().GetPictureInfoW(Utf16(path).c_str(), 0, FileFlag, &by_path), 0);
    ASSERT_EQ(plugin().GetPictureInfo(path.c_str(), 0, FileFlag, &by_narrow_path), 0);
    const auto* bytes = sample.webp.data();
    const auto size = static_cast<int32_t>(sample.webp.size());
    // In memory calls the text parameter carries the picture's address, and the size counts bytes
    // even in the wide entry, not 16-bit units. File calls pass 0 there.
    ASSERT_EQ(plugin().GetPictureInfoW(reinterpret_cast<const char16_t*>(bytes), size, MemoryFlag,
                                       &in_memory),
              0);
    ASSERT_EQ(plugin().GetPictureInfo(reinterpret_cast<const char*>(bytes), size, MemoryFlag,
                                      &narrow_in_memory),
              0);
    for (const PictureInfoRecord& record : {by_path, by_narrow_path, in_memory, narrow_in_memory}) {
      EXPECT_EQ(record.width, sample.info_width);
      EXPECT_EQ(record.height, sample.info_height);
      EXPECT_EQ(record.colour_depth, sample.info_depth);
      EXPECT_EQ(record.x_density, 96);
      EXPECT_EQ(record.y_density, 96);
      EXPECT_EQ(record.info, nullptr);
    }
  }
}

// Information from a file reads a head, then moves past a colour profile to
// read the image chunk's header: the answers are those from memory, and a
// canvas that disagrees with the image behind the profile is refused, as it
// is there.
TEST_F(Host, InformationFromAFileReadsOnPastAProfileAheadOfTheImage) {
  TemporaryDirectory directory;
  const std::string path = directory.Path("profiled.webp");
  Bytes profiled =
      WithMetadata(EncodeLossless(MakePattern(40, 30, true)), "ICCP", Bytes(300'000, 0x5A));
  // Byte 24 follows the 12-byte RIFF header, the 8-byte chunk header and 4 bytes of flags. The
  // width is stored less one, low byte first, so 40 is held as 39; writing 40 claims a canvas of
  // 41 over an image of 40.
  ASSERT_EQ(profiled[24], 40 - 1) << "the VP8X canvas width";
  Bytes disagreeing = profiled;
  disagreeing[24] = 41 - 1;
  for (const Bytes* file : {&profiled, &disagreeing}) {
    ASSERT_TRUE(WriteFile(path, *file));
    const auto size = static_cast<int32_t>(file->size());
    PictureInfoRecord by_path{}, by_narrow_path{}, in_memory{};
    const int32_t result = plugin().GetPictureInfoW(Utf16(path).c_str(), 0, FileFlag, &by_path);
    EXPECT_EQ(result, file == &profiled ? 0 : 3);
    EXPECT_EQ(plugin().GetPictureInfo(path.c_str(), 0, FileFlag, &by_narrow_path), result);
    EXPECT_EQ(plugin().GetPictureInfoW(reinterpret_cast<const char16_t*>(file->data()), size,
                                       MemoryFlag, &in_memory),
              result);
    // Whole records can be compared only because each starts zeroed: the gap at offset 22 is never
    // written and would otherwise hold stray bytes. The comparison also runs for the refused file,
    // whose records must match too.
    EXPECT_EQ(memcmp(&by_path, &in_memory, sizeof in_memory), 0);
    EXPECT_EQ(memcmp(&by_narrow_path, &in_memory, sizeof in_memory), 0);
  }
}

TEST_F(Host, AnswersFailuresWithTheirCodes) {
  TemporaryDirectory directory;
  PictureCall missing =
      CallWithFile(plugin(), Entry::GetPicture, true, directory.Path("none.webp"));
  EXPECT_EQ(missing.result, 6);
  // A file that cannot be opened fails before the first progress report, whereas broken data fails
  // between the two, so both still arrive.
  EXPECT_TRUE(missing.progress.empty());
  PictureCall broken = CallWithMemory(plugin(), Entry::GetPicture, false, Bytes(64, 'R'));
  EXPECT_EQ(broken.result, 3);
  EXPECT_EQ(broken.progress, BothReports(&broken));
  PictureInfoRecord record{};
  // The low three bits of 5 are 5, neither a file (0) nor memory (1), hence NotImplemented.
  EXPECT_EQ(plugin().GetPictureInfoW(u"", 0, 5, &record), -1) << "input kind 5";
}

}  // namespace
