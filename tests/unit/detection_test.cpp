// IsSupportedW and IsSupported: the signature from a head or a handle, then
// the name's extension.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "protocol/host_types.h"
#include "tests/support/fault_injection.h"
#include "tests/unit/linked_entries.h"

namespace {

// Heads the host has read; as static objects they lie far above 0xFFFF.
const uint8_t signed_head[16] = {'R', 'I', 'F', 'F', 1, 2, 3, 4, 'W', 'E', 'B', 'P', 0, 0, 0, 0};
const uint8_t plain_head[16] = {'R', 'I', 'F', 'F', 1, 2, 3, 4, 'W', 'A', 'V', 'E', 0, 0, 0, 0};

uintptr_t HeadValue(const uint8_t* head) { return reinterpret_cast<uintptr_t>(head); }

struct NameCase {
  const char* name;
  int32_t supported;  // with a head that has no signature
};

constexpr NameCase NameCases[] = {
    {"photo.webp", 1},
    {"photo.WEBP", 1},
    {"photo.WebP", 1},
    {"C:\\pictures\\photo.webp", 1},
    {"photo.webp.bak", 0},
    {"my.photo.webp", 1},  // the text after the last '.' counts, not after the first
    {"my.webp.photo", 0},
    {"photo.web", 0},
    {"photo.webpx", 0},
    {"photo.png", 0},
    {"C:\\pictures.webp\\photo", 0},  // the last '.' belongs to the folder
    {"photo", 0},
    {"", 0},
    {".webp", 1},
};

TEST(Detection, ByNameWhenTheHeadHasNoSignature) {
  for (const NameCase& name : NameCases) {
    SCOPED_TRACE(name.name);
    EXPECT_EQ(IsSupportedW(Utf16(name.name).c_str(), HeadValue(plain_head)), name.supported);
    EXPECT_EQ(IsSupported(name.name, HeadValue(plain_head)), name.supported);
  }
  EXPECT_EQ(IsSupportedW(nullptr, HeadValue(plain_head)), 0);
  EXPECT_EQ(IsSupported(nullptr, HeadValue(plain_head)), 0);
}

TEST(Detection, TheSignatureDecidesWhateverTheName) {
  for (const char* name : {"photo.png", "photo", "", "photo.webp"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(IsSupportedW(Utf16(name).c_str(), HeadValue(signed_head)), 1);
    EXPECT_EQ(IsSupported(name, HeadValue(signed_head)), 1);
  }
  EXPECT_EQ(IsSupportedW(nullptr, HeadValue(signed_head)), 1);
  EXPECT_EQ(IsSupported(nullptr, HeadValue(signed_head)), 1);
}

class HandleDetection : public testing::Test {
 protected:
  // An open file holding these bytes; its descriptor is the host's handle.
  int Open(const Bytes& content) {
    const std::string path = directory_.Path("head" + std::to_string(++files_));
    EXPECT_TRUE(WriteFile(path, content));
    descriptor_ = open(path.c_str(), O_RDONLY);
    EXPECT_GE(descriptor_, 0);
    EXPECT_LE(descriptor_, 0xFFFF);
    return descriptor_;
  }
  void TearDown() override {
    if (descriptor_ >= 0) close(descriptor_);
  }
  TemporaryDirectory directory_;
  int descriptor_ = -1;
  int files_ = 0;
};

TEST_F(HandleDetection, ReadsTheWindowFromTheCurrentPosition) {
  Bytes content(5000, 'x');
  const Bytes signature(signed_head, signed_head + 12);
  std::copy(signature.begin(), signature.end(), content.begin() + 100);
  const int descriptor = Open(content);
  EXPECT_EQ(IsSupportedW(nullptr, static_cast<uintptr_t>(descriptor)), 0) << "'xxxx' at 0";
  EXPECT_EQ(lseek(descriptor, 0, SEEK_CUR), static_cast<off_t>(DetectionWindow))
      << "the window is read and the position not moved back";
  lseek(descriptor, 100, SEEK_SET);
  EXPECT_EQ(IsSupportedW(nullptr, static_cast<uintptr_t>(descriptor)), 1);
  lseek(descriptor, 100, SEEK_SET);
  EXPECT_EQ(IsSupported(nullptr, static_cast<uintptr_t>(descriptor)), 1);
}

TEST_F(HandleDetection, OnlyTheBytesDeliveredCanMatch) {
  // Eleven bytes: the twelfth, which the read did not deliver, must not be
  // taken from whatever the window held before.
  const int descriptor = Open(Bytes(signed_head, signed_head + 11));
  EXPECT_EQ(IsSupportedW(nullptr, static_cast<uintptr_t>(descriptor)), 0);
  const int whole = Open(Bytes(signed_head, signed_head + 12));
  EXPECT_EQ(IsSupportedW(nullptr, static_cast<uintptr_t>(whole)), 1);
  fault::Plan short_read;
  short_read.deliver_at_most = 11;
  fault::Arm(short_read);
  lseek(whole, 0, SEEK_SET);
  EXPECT_EQ(IsSupportedW(nullptr, static_cast<uintptr_t>(whole)), 0);
  fault::Arm({});
}

TEST_F(HandleDetection, AFailedReadAnswersNoInTheWideEntryOnly) {
  const int descriptor = Open(Bytes(signed_head, signed_head + 12));
  fault::Plan read_fails;
  read_fails.fail_read = true;
  fault::Arm(read_fails);
  EXPECT_EQ(IsSupportedW(u"photo.webp", static_cast<uintptr_t>(descriptor)), 0);
  EXPECT_EQ(IsSupported("photo.webp", static_cast<uintptr_t>(descriptor)), 1);
  EXPECT_EQ(IsSupported("photo.png", static_cast<uintptr_t>(descriptor)), 0);
  fault::Arm({});
}

// A head in a pipe or socket whose writer stays open: the bytes there decide
// at once. The reading ends do not block, so a read that waited for the whole
// window fails instead of hanging the test.
TEST(Detection, APipeOrSocketIsReadForWhatItHolds) {
  int pipe_ends[2], socket_ends[2];
  ASSERT_EQ(pipe2(pipe_ends, O_NONBLOCK), 0);
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, socket_ends), 0);
  for (const int* ends : {pipe_ends, socket_ends}) {
    SCOPED_TRACE(ends == pipe_ends ? "pipe" : "socket");
    ASSERT_EQ(write(ends[1], signed_head, 12), 12);
    EXPECT_EQ(IsSupportedW(nullptr, static_cast<uintptr_t>(ends[0])), 1);
    ASSERT_EQ(write(ends[1], signed_head, 12), 12);
    EXPECT_EQ(IsSupported(nullptr, static_cast<uintptr_t>(ends[0])), 1);
    close(ends[0]);
    close(ends[1]);
  }
}

// 0 is the null handle, not descriptor 0: the host's standard input (here a
// pipe holding a head, not blocking, so that a read of it cannot hang the
// test) is never read.
TEST(Detection, TheNullHandleIsNotStandardInput) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_NONBLOCK), 0);
  ASSERT_EQ(write(ends[1], signed_head, 12), 12);
  const int saved_input = dup(0);
  ASSERT_EQ(dup2(ends[0], 0), 0);
  EXPECT_EQ(IsSupportedW(u"photo.webp", 0), 0) << "a handle that cannot be read";
  EXPECT_EQ(IsSupported("photo.png", 0), 0);
  uint8_t left[12];
  const ssize_t unread = read(ends[0], left, sizeof left);
  dup2(saved_input, 0);
  close(saved_input);
  close(ends[0]);
  close(ends[1]);
  EXPECT_EQ(unread, 12) << "the head is still in standard input";
}

TEST(Detection, TheHighestHandleIs0xFFFF) {
  // 0xFFFF is read from as a handle; with no such file open the read fails,
  // and even a .webp name answers 0.
  fault::Arm({});
  EXPECT_EQ(IsSupportedW(u"photo.webp", HighestHandleValue), 0);
  EXPECT_EQ(fault::counts().reads, 1);
  EXPECT_EQ(fault::counts().last_read_handle, HighestHandleValue);
}

TEST(Detection, TheLowestPointerIs0x10000) {
  // A head at address 0x10000 is memory, not a handle.
  void* page = mmap(reinterpret_cast<void*>(0x10000), 4096, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  if (page != reinterpret_cast<void*>(0x10000)) GTEST_SKIP() << "address 0x10000 not mappable";
  memcpy(page, signed_head, sizeof signed_head);
  fault::Arm({});
  EXPECT_EQ(IsSupportedW(nullptr, 0x10000), 1);
  EXPECT_EQ(fault::counts().reads, 0);
  munmap(page, 4096);
}

}  // namespace
