// GetPluginInfo, GetPluginInfoW and ConfigurationDlg.
#include <gtest/gtest.h>
#include <webp/decode.h>

#include <cstring>
#include <string>

#include "plugin_version.h"
#include "tests/support/plugin_texts.h"
#include "tests/unit/linked_entries.h"

namespace {

// Exercises the plug-in's information strings and its about box through the exported entry points.
// The string tests fill a buffer with '#' first, so that both what a call stores and what it
// leaves alone can be seen. Tables of index and size give the text expected, whose length is also
// the return value expected. The last test ties the version in the description to the libwebp
// linked in.
struct NarrowCase {
  int32_t index;
  // Counts the terminator: a size of 5 leaves room for the four characters "00IN", and 4 cuts them
  // to "00I".
  int32_t size;
  const char* stored;
};

TEST(PluginInfo, NarrowStringsAreCutToTheBuffer) {
  const NarrowCase cases[] = {
      {0, 5, "00IN"},     {0, 4, "00I"},    {0, 1, ""},  {1, 100, EXPECTED_DESCRIPTION},
      {2, 100, "*.WEBP"}, {3, 100, "WebP"}, {3, 2, "W"}, {4, 10, ""},
      {-1, 10, ""},
  };
  for (const NarrowCase& info : cases) {
    SCOPED_TRACE(testing::Message() << info.index << ", size " << info.size);
    char buffer[128];
    memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(GetPluginInfo(info.index, buffer, info.size),
              static_cast<int32_t>(strlen(info.stored)));
    EXPECT_STREQ(buffer, info.stored);
    // With "00IN" the terminator is at 4, so 5 must still hold the fill. An unknown index stores a
    // terminator alone, and the fill must start at 1.
    EXPECT_EQ(buffer[strlen(info.stored) + 1], '#') << "nothing written past the terminator";
  }
  for (int32_t size : {0, -5}) {
    char buffer[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(GetPluginInfo(0, buffer, size), 0);
    EXPECT_EQ(buffer[0], '#') << "a size of " << size << " writes nothing";
  }
}

// The capacity counts char16_t units, not bytes: "WebP" in a capacity of 3 becomes "We" and a
// terminator.
struct WideCase {
  int32_t index;
  int32_t capacity;
  const char16_t* stored;
};

TEST(PluginInfo, WideStringsAreCutToTheBufferAndItsLastCharacterIsNul) {
  const WideCase cases[] = {
      {2, 100, u"*.WEBP"}, {3, 3, u"We"}, {3, 5, u"WebP"}, {3, 4, u"Web"},
      {0, 1, u""},         {4, 10, u""},  {-1, 10, u""},   {1, 100, u"" EXPECTED_DESCRIPTION},
  };
  for (const WideCase& info : cases) {
    SCOPED_TRACE(testing::Message() << info.index << ", capacity " << info.capacity);
    char16_t buffer[128];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    const std::u16string stored = info.stored;
    EXPECT_EQ(GetPluginInfoW(info.index, buffer, info.capacity),
              static_cast<int32_t>(stored.size()));
    EXPECT_EQ(std::u16string(buffer), stored);
    // A capacity of 1 at index 0 meets neither branch: its first and last characters are the same
    // one.
    if (!stored.empty()) {
      EXPECT_EQ(buffer[info.capacity - 1], 0) << "the last character";
    } else if (info.index < 0 || info.index > 3) {
      EXPECT_EQ(buffer[info.capacity - 1], u'#') << "no string: only the first character is set";
    }
  }
  char16_t untouched[2] = {u'#', u'#'};
  EXPECT_EQ(GetPluginInfoW(2, untouched, 0), 0);
  EXPECT_EQ(GetPluginInfoW(7, untouched, -1), 0);
  EXPECT_EQ(untouched[0], u'#');
}

TEST(PluginInfo, TheWholeLastCharacterIsSetEvenBeyondTheText) {
  char16_t buffer[100];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  ASSERT_EQ(GetPluginInfoW(2, buffer, 100), 6);
  // The six characters of "*.WEBP" end at a terminator in 6, so 7 is the first that must keep its
  // fill.
  EXPECT_EQ(buffer[7], u'#') << "between the text and the last character: untouched";
  EXPECT_EQ(buffer[99], 0);
}

TEST(ConfigurationDlg, OnlyRequestOneShowsTheAboutBox) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(ConfigurationDlg(nullptr, 0), NotImplemented);
  EXPECT_EQ(ConfigurationDlg(nullptr, 2), NotImplemented);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no box for other requests";
  // Reading the captured text ended the first capture, so a new one must start before the box is
  // shown.
  testing::internal::CaptureStderr();
  EXPECT_EQ(ConfigurationDlg(nullptr, 1), Success);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            EXPECTED_PLUGIN_NAME ": " EXPECTED_ABOUT_TEXT "\n");
}

// The version the strings name is the pinned one (cmake/libwebp-version.cmake),
// and the decoder linked in is that release: a configure refuses any other,
// and this catches a system libwebp replaced after it.
TEST(PluginInfo, TheLibwebpNamedIsThePinnedOneAndTheOneLinked) {
  const int linked = WebPGetDecoderVersion();
  // Major, minor and revision take a byte each from the top: 1.2.3 would be 0x010203.
  EXPECT_EQ(linked, PINNED_LIBWEBP_VERSION_MAJOR << 16 | PINNED_LIBWEBP_VERSION_MINOR << 8 |
                        PINNED_LIBWEBP_VERSION_REVISION);
  const std::string linked_text = std::to_string(linked >> 16) + "." +
                                  std::to_string(linked >> 8 & 0xFF) + "." +
                                  std::to_string(linked & 0xFF);
  EXPECT_EQ(linked_text, PINNED_LIBWEBP_VERSION_TEXT);
  char buffer[128];
  ASSERT_GT(GetPluginInfo(1, buffer, sizeof buffer), 0);
  const std::string description = buffer;
  const std::string ending = " / use libwebp " + linked_text;
  // Stops the test here if the description is too short, as the unsigned subtraction below would
  // wrap and substr would throw.
  ASSERT_GE(description.size(), ending.size());
  EXPECT_EQ(description.substr(description.size() - ending.size()), ending);
}

}  // namespace
