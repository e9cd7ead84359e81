// A new thread's first calls into the plug-in while every allocation fails:
// the plug-in keeps no per-thread state whose lazy allocation could abort the
// host. This program replaces the C library's allocation functions, so it is
// built without sanitizers, which replace them too.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "tests/support/host_calls.h"

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t nmemb, size_t size);
void* __libc_realloc(void* ptr, size_t size);
}

namespace {
std::atomic<bool> allocations_fail{false};
}  // namespace

// The dynamic linker allocates a dlopen()ed library's thread-local block
// through these as well.
extern "C" void* malloc(size_t size) { return allocations_fail ? nullptr : __libc_malloc(size); }
extern "C" void* calloc(size_t nmemb, size_t size) {
  return allocations_fail ? nullptr : __libc_calloc(nmemb, size);
}
extern "C" void* realloc(void* ptr, size_t size) {
  return allocations_fail ? nullptr : __libc_realloc(ptr, size);
}

namespace {

TEST(FreshThread, FirstCallsWithAllocationsFailingAnswerWithoutAborting) {
  PluginLibrary library(DefaultPluginPath());
  ASSERT_TRUE(library.ok()) << library.error();
  const PluginEntries& plugin = library.entries();
  int32_t missing = -99, bad_name = -99, unreadable = -99;
  std::thread fresh([&] {
    allocations_fail = true;
    PictureInfoRecord record;
    missing = plugin.GetPictureInfoW(u"/nonexistent/picture.webp", 0, FileFlag, &record);
    bad_name = plugin.GetPictureInfo("bad \xFF name", 0, FileFlag, &record);
    unreadable = plugin.IsSupportedW(u"photo.webp", 0xFFFF);
    allocations_fail = false;
  });
  fresh.join();
  EXPECT_EQ(missing, 6);
  EXPECT_EQ(bad_name, 6);
  EXPECT_EQ(unreadable, 0);
}

}  // namespace
