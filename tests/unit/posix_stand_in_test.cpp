// The POSIX stand-in keeps the promises of the Windows operations that the
// plug-in relies on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "platform/platform.h"
#include "tests/support/fixtures.h"
#include "tools/text.h"

namespace {

HANDLE HandleOf(int descriptor) {
  return reinterpret_cast<HANDLE>(static_cast<intptr_t>(descriptor));
}

TEST(StandIn, AReadDeliversEverythingAskedUnlessTheDataEnds) {
  // A pipe delivers in pieces; ReadFile must gather them like a file read.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::thread writer([&] {
    for (int piece = 0; piece < 10; ++piece) {
      const Bytes bytes(100, static_cast<uint8_t>(piece));
      ASSERT_EQ(write(ends[1], bytes.data(), bytes.size()), 100);
      usleep(1000);
    }
    close(ends[1]);
  });
  Bytes buffer(2000, 0xEE);
  DWORD delivered = 0;
  EXPECT_EQ(ReadFile(HandleOf(ends[0]), buffer.data(), 600, &delivered, nullptr), TRUE);
  EXPECT_EQ(delivered, 600u);
  EXPECT_EQ(buffer[599], 5);
  EXPECT_EQ(ReadFile(HandleOf(ends[0]), buffer.data(), 2000, &delivered, nullptr), TRUE);
  EXPECT_EQ(delivered, 400u) << "the data ends first";
  writer.join();
  close(ends[0]);
  EXPECT_EQ(ReadFile(HandleOf(ends[0]), buffer.data(), 10, &delivered, nullptr), FALSE);
}

TEST(StandIn, TheSizeQueryHas64Bits) {
  TemporaryDirectory directory;
  const std::string path = directory.Path("sparse");
  ASSERT_TRUE(WriteSparseFile(path, 0x123456789ull));
  HANDLE file = CreateFileW(AsWideText(Utf16(path).c_str()), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD high = 0;
  EXPECT_EQ(GetFileSize(file, &high), 0x23456789u);
  EXPECT_EQ(high, 1u);
  EXPECT_EQ(GetLastError(), NO_ERROR);
  CloseHandle(file);
}

TEST(StandIn, OnlyExistingRegularFilesOpen) {
  TemporaryDirectory directory;
  const std::string fifo = directory.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {directory.Path("none"), directory.Path(""), fifo}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(CreateFileW(AsWideText(Utf16(path).c_str()), GENERIC_READ, FILE_SHARE_READ, nullptr,
                          OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr),
              INVALID_HANDLE_VALUE);
  }
  const char16_t unpaired[] = {u'/', 0xD800, u'x', 0};
  EXPECT_EQ(
      CreateFileW(unpaired, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
      INVALID_HANDLE_VALUE);
}

TEST(StandIn, NarrowTextIsUtf8ConvertedAsWindowsConvertsItsUtf8CodePage) {
  char16_t wide[8];
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\xC3\xA9\xF0\x9F\x98\x80", -1, wide, 8), 4)
      << "e-acute, a surrogate pair and the terminator";
  EXPECT_EQ(std::u16string(wide), u"\u00E9\U0001F600");
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4) << "size only";
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abcd", -1, wide, 4), 0) << "no room";
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, "abc", -1, wide, 8), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
  for (const char* malformed :
       {"\xFF", "\xC3", "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
    SCOPED_TRACE(malformed);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, malformed, -1, wide, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    EXPECT_GT(MultiByteToWideChar(CP_ACP, 0, malformed, -1, wide, 8), 1);
    EXPECT_EQ(wide[0], 0xFFFD);
  }
}

}  // namespace
