// The POSIX stand-in keeps the promises of the Windows operations that the
// plug-in relies on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/platform.h"
#include "tests/support/fixtures.h"
#include "tools/text.h"

namespace {

HANDLE HandleOf(int descriptor) {
  return reinterpret_cast<HANDLE>(static_cast<intptr_t>(descriptor));
}

TEST(StandIn, AReadGivesAFileUpToItsEndFromWhereItWasMovedAndAPipeWhatItHolds) {
  TemporaryDirectory directory;
  const std::string path = directory.Path("file");
  Bytes content(5000);
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i);
  ASSERT_TRUE(WriteFile(path, content));
  const int file = open(path.c_str(), O_RDONLY);
  ASSERT_GE(file, 0);
  Bytes buffer(8000, 0xEE);
  DWORD delivered = 0;
  EXPECT_EQ(ReadFile(HandleOf(file), buffer.data(), 600, &delivered, nullptr), TRUE);
  EXPECT_EQ(delivered, 600u);
  EXPECT_EQ(ReadFile(HandleOf(file), buffer.data(), 8000, &delivered, nullptr), TRUE);
  EXPECT_EQ(delivered, 4400u) << "the file ends first";
  EXPECT_EQ(buffer[4399], content[4999]);

  // A move sets where the next read starts, past the end too.
  LARGE_INTEGER to{}, now{};
  to.QuadPart = 4321;
  EXPECT_EQ(SetFilePointerEx(HandleOf(file), to, &now, FILE_BEGIN), TRUE);
  EXPECT_EQ(now.QuadPart, 4321);
  EXPECT_EQ(ReadFile(HandleOf(file), buffer.data(), 8000, &delivered, nullptr), TRUE);
  EXPECT_EQ(delivered, 679u);
  EXPECT_EQ(buffer[0], content[4321]);
  to.QuadPart = 9000;
  EXPECT_EQ(SetFilePointerEx(HandleOf(file), to, nullptr, FILE_BEGIN), TRUE);
  EXPECT_EQ(ReadFile(HandleOf(file), buffer.data(), 10, &delivered, nullptr), TRUE);
  EXPECT_EQ(delivered, 0u);
  to.QuadPart = -1;
  EXPECT_EQ(SetFilePointerEx(HandleOf(file), to, nullptr, FILE_BEGIN), FALSE);
  close(file);
  EXPECT_EQ(ReadFile(HandleOf(file), buffer.data(), 10, &delivered, nullptr), FALSE);

  // A pipe whose writer has given 100 bytes and stays open: Windows returns
  // those at once rather than waiting for the rest. The reading end does not
  // block, so a read that went on for the rest fails instead of hanging.
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_NONBLOCK), 0);
  ASSERT_EQ(write(ends[1], content.data(), 100), 100);
  EXPECT_EQ(ReadFile(HandleOf(ends[0]), buffer.data(), 600, &delivered, nullptr), TRUE);
  EXPECT_EQ(delivered, 100u);
  close(ends[1]);
  EXPECT_EQ(ReadFile(HandleOf(ends[0]), buffer.data(), 600, &delivered, nullptr), TRUE);
  EXPECT_EQ(delivered, 0u) << "the writer has gone";
  to.QuadPart = 0;
  EXPECT_EQ(SetFilePointerEx(HandleOf(ends[0]), to, nullptr, FILE_BEGIN), FALSE) << "a pipe";
  close(ends[0]);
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

// A wide name opens the file whose name is its UTF-8 form: e-acute, a CJK
// character and an emoji (a surrogate pair) take two, three and four bytes.
TEST(StandIn, AWideNameOpensTheFileOfItsUtf8Name) {
  TemporaryDirectory directory;
  ASSERT_TRUE(WriteFile(directory.Path("\xC3\xA9\xE5\x86\x99\xF0\x9F\x98\x80"), Bytes(7)));
  const std::u16string wide = Utf16(directory.Path("")) + u"\u00E9\u5199\U0001F600";
  HANDLE file = CreateFileW(AsWideText(wide.c_str()), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD high = 0;
  EXPECT_EQ(GetFileSize(file, &high), 7u);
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
}

// A wide name without a UTF-8 form opens nothing, even where a file bears the
// bytes that a lax conversion of its lone surrogate would give; nor does one
// whose UTF-8 form is longer than a path can be.
TEST(StandIn, AWideNameWithoutAUtf8FormOpensNothing) {
  TemporaryDirectory directory;
  const std::u16string folder = Utf16(directory.Path(""));
  const struct {
    char16_t unit;
    const char* lax_utf8;
  } lone_surrogates[] = {{0xD800, "\xED\xA0\x80"}, {0xDC00, "\xED\xB0\x80"}};
  for (const auto& lone : lone_surrogates) {
    SCOPED_TRACE(static_cast<int>(lone.unit));
    ASSERT_TRUE(WriteFile(directory.Path(std::string(lone.lax_utf8) + "x"), Bytes(1)));
    const std::u16string name = folder + lone.unit + u'x';
    EXPECT_EQ(CreateFileW(AsWideText(name.c_str()), GENERIC_READ, FILE_SHARE_READ, nullptr,
                          OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
  }
  const std::u16string too_long = folder + std::u16string(PATH_MAX / 3, u'\u5199');
  EXPECT_EQ(CreateFileW(AsWideText(too_long.c_str()), GENERIC_READ, FILE_SHARE_READ, nullptr,
                        OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ENAMETOOLONG));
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
