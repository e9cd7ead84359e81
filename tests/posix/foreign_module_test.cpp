// The plug-in loaded after another module that exports the same eleven names
// globally: every entry still reaches the plug-in's own code.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/fixtures.h"
#include "tests/support/host_calls.h"

namespace {

// Loads the decoy with RTLD_GLOBAL before the plug-in, so that its names are already visible when
// the plug-in's are bound, then checks answers that the decoy would give differently. The order of
// the two loads is what makes the test meaningful.
TEST(ForeignModule, TheEntriesReachThePluginsOwnCode) {
  ASSERT_NE(dlopen(DECOY_MODULE_PATH, RTLD_NOW | RTLD_GLOBAL), nullptr) << dlerror();
  PluginLibrary library(DefaultPluginPath());
  ASSERT_TRUE(library.ok()) << library.error();
  const PluginEntries& plugin = library.entries();

  const uint8_t head[12] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'};
  // The first call must succeed by its signature, the second by its name alone; the decoy answers
  // 0 to both.
  EXPECT_EQ(plugin.IsSupported("photo.png", reinterpret_cast<uintptr_t>(head)), 1);
  EXPECT_EQ(plugin.IsSupported("photo.webp", reinterpret_cast<uintptr_t>("not a head")), 1);

  char16_t wide[80];
  // The decoy would return 5 here.
  ASSERT_EQ(plugin.GetPluginInfoW(0, wide, 80), 4);
  EXPECT_EQ(std::u16string(wide), u"00IN");

  TemporaryDirectory directory;
  const std::string path = directory.Path("picture.webp");
  ASSERT_TRUE(WriteFile(path, EncodeLossless(MakePattern(5, 3, false))));
  PictureInfoRecord record{};
  EXPECT_EQ(plugin.GetPictureInfo(path.c_str(), 0, FileFlag, &record), 0);
  EXPECT_EQ(record.width, 5);
  PictureCall call = CallWithFile(plugin, Entry::GetPicture, false, path);
  EXPECT_EQ(call.result, 0);
  if (call.result == 0) ReleaseHandles(&call, ReleaseHostHandle);
}

}  // namespace
