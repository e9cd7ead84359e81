// The picture entries' routing: narrow paths widened whole or not at all,
// data passed unchanged, the host's offset ignored for files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "plugin/widen_path.h"
#include "tests/support/fault_injection.h"
#include "tests/unit/linked_entries.h"

namespace {

// Handed to the CallWith helpers; tests that need to choose the offset or the path's width
// themselves call the entries directly.
const PluginEntries plugin = LinkedEntries();

// Takes the narrow entry's signature only, so the wide calls below repeat the same fill by hand.
// The entry's code leaves through result because the record is the return value.
PictureInfoRecord InfoOf(int32_t (*entry)(const char*, int32_t, uint32_t, PictureInfoRecord*),
                         const char* source, int32_t offset, int32_t* result) {
  PictureInfoRecord record;
  // The records are compared with memcmp, so both sides start from the same fill: a byte the entry
  // never writes then matches instead of holding stack leftovers.
  memset(&record, 0xAB, sizeof record);
  *result = entry(source, offset, FileFlag, &record);
  return record;
}

TEST(Entries, NarrowAndWideInformationAgreeAndTheOffsetIsIgnored) {
  TemporaryDirectory directory;
  // Each accented letter is two bytes in UTF-8 but one UTF-16 unit, so a conversion that widened
  // byte by byte would name a different file.
  const std::string path = directory.Path("photo \xC3\xA9t\xC3\xA9.webp");  // "photo été.webp"
  ASSERT_TRUE(WriteFile(path, EncodeLossy(MakePattern(21, 11, true))));
  int32_t result = -99;
  const PictureInfoRecord narrow = InfoOf(GetPictureInfo, path.c_str(), 0, &result);
  ASSERT_EQ(result, Success);
  for (int32_t offset : {0, 1, 1000, -1}) {
    PictureInfoRecord wide;
    memset(&wide, 0xAB, sizeof wide);
    // The temporary UTF-16 string lives until the end of the full expression, so the pointer stays
    // valid throughout the call.
    ASSERT_EQ(GetPictureInfoW(Utf16(path).c_str(), offset, FileFlag, &wide), Success);
    EXPECT_EQ(memcmp(&wide, &narrow, sizeof wide), 0) << "offset " << offset;
    const PictureInfoRecord with_offset = InfoOf(GetPictureInfo, path.c_str(), offset, &result);
    EXPECT_EQ(memcmp(&with_offset, &narrow, sizeof wide), 0) << "offset " << offset;
  }
}

// A picture from a file is read from its first byte whatever offset the
// host passes, through either entry.
TEST(Entries, TheOffsetIsIgnoredForAPictureFromAFile) {
  TemporaryDirectory directory;
  const std::string path = directory.Path("photo.webp");
  const Bytes file = EncodeLossless(MakePattern(23, 13, true));
  ASSERT_TRUE(WriteFile(path, file));
  PictureCall from_memory = CallWithMemory(plugin, Entry::GetPicture, true, file);
  ASSERT_EQ(from_memory.result, Success);
  // Read before the handles are released, since the comparisons in the loop come after they are
  // gone.
  const ReturnedBitmap expected = ReadReturnedBitmap(from_memory);
  ReleaseHandles(&from_memory, LocalRelease);
  const std::u16string wide_path = Utf16(path);
  // Each of these would spoil the picture if honoured: 12, for example, would skip the whole RIFF
  // header and start at the first chunk.
  for (int32_t offset : {1, 12, 1000, -1}) {
    for (bool wide : {true, false}) {
      SCOPED_TRACE(testing::Message() << "offset " << offset << (wide ? ", wide" : ", narrow"));
      PictureCall call;
      call.header = StaleHeader;
      call.bits = StaleBits;
      call.result =
          wide ? GetPictureW(wide_path.c_str(), offset, FileFlag, &call.header, &call.bits, nullptr,
                             0)
               : GetPicture(path.c_str(), offset, FileFlag, &call.header, &call.bits, nullptr, 0);
      ASSERT_EQ(call.result, Success);
      const ReturnedBitmap returned = ReadReturnedBitmap(call);
      EXPECT_EQ(returned.header, expected.header);
      EXPECT_EQ(returned.bitmap.bits, expected.bitmap.bits);
      ReleaseHandles(&call, LocalRelease);
    }
  }
}

TEST(Entries, NarrowDataIsNotTreatedAsText) {
  // Lossy bytes are no valid UTF-8; the memory forms pass them unchanged.
  const Bytes webp = EncodeLossy(MakePattern(9, 9, false));
  PictureInfoRecord record{};
  // With MemoryFlag the pointer is the data itself and the second argument its size in bytes, not
  // an offset.
  EXPECT_EQ(GetPictureInfo(reinterpret_cast<const char*>(webp.data()),
                           static_cast<int32_t>(webp.size()), MemoryFlag, &record),
            Success);
  EXPECT_EQ(record.width, 9);
  fault::Arm({});
  PictureCall call = CallWithMemory(plugin, Entry::GetPreview, false, webp);
  EXPECT_EQ(call.result, Success);
  ReleaseHandles(&call, LocalRelease);
}

TEST(WidenPath, APathThatCannotBeConvertedWholeIsEmpty) {
  char16_t wide[PathCapacity];
  WidenPath("C:\\photo.webp", wide);
  EXPECT_EQ(std::u16string(wide), u"C:\\photo.webp");
  // The buffer still holds the previous path, so an empty result shows that it was cleared, and
  // that the valid "bad " was not kept.
  WidenPath("bad \xFF byte", wide);
  EXPECT_EQ(wide[0], 0);
  // The longest path that fits: 259 units and the terminator.
  WidenPath(std::string(259, 'a').c_str(), wide);
  EXPECT_EQ(std::u16string(wide), std::u16string(259, u'a'));
  WidenPath(std::string(260, 'a').c_str(), wide);
  EXPECT_EQ(wide[0], 0) << "260 characters do not fit with the terminator";
}

TEST(WidenPath, ATooLongPathNeverOpensItsTruncatedPrefix) {
  // A file exists at the first 259 characters of a longer path: a truncating
  // conversion would open it.
  TemporaryDirectory directory;
  std::string prefix = directory.Path("");
  // Keeps the unsigned subtraction below from wrapping.
  ASSERT_LT(prefix.size(), 200u);
  std::string folder = prefix + std::string(200 - prefix.size(), 'd');
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  // 200 for the folder, 1 for the slash and 58 for the name make 259.
  const std::string exists = folder + "/" + std::string(259 - folder.size() - 1, 'f');
  ASSERT_EQ(exists.size(), 259u);
  ASSERT_TRUE(WriteFile(exists, EncodeLossless(MakePattern(2, 2, false))));
  PictureInfoRecord record{};
  // Shows that the 259-character path does open, so the failure with "xyz" appended, at 262, comes
  // from the length alone.
  ASSERT_EQ(GetPictureInfo(exists.c_str(), 0, FileFlag, &record), Success);
  EXPECT_EQ(GetPictureInfo((exists + "xyz").c_str(), 0, FileFlag, &record), FileError);
  // The successful query above had to open the file, so the counts must start afresh for the zero
  // below to speak of this load only.
  fault::Arm({});
  PictureCall call = CallWithFile(plugin, Entry::GetPicture, false, exists + "xyz");
  EXPECT_EQ(call.result, FileError);
  EXPECT_TRUE(call.progress.empty());
  EXPECT_EQ(fault::counts().files_opened, 0);
}

}  // namespace
