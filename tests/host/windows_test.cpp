// The built plug-in on Windows only: the about box on a real desktop, file
// names outside ASCII through the wide entries and, under code page 932,
// through the narrow ones, and detection from a real file handle. Each suite
// needs its own environment (a display, a code page); tests/CMakeLists.txt
// registers every suite with it.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "tests/host/loaded_plugin.h"
#include "tests/support/host_calls.h"
#include "tests/support/plugin_texts.h"

namespace {

class WindowsHost : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadedPlugin().ok()) << LoadedPlugin().error(); }
  const PluginEntries& plugin() { return LoadedPlugin().entries(); }
};

// ---------------------------------------------------------------------------
// The about box. A watcher thread looks for a dialog of the calling thread
// while ConfigurationDlg runs, reads it and presses OK, so a box with the
// wrong caption fails the test instead of waiting for a click forever.

struct AboutCall {
  int32_t result = 0;
  bool shown = false;
  std::wstring caption;
  std::wstring text;
  HWND box_owner = nullptr;
};

std::wstring TextOf(HWND window) {
  wchar_t text[512] = L"";
  GetWindowTextW(window, text, 512);
  return text;
}

// A shown message box (dialog class "#32770") of the given thread; a box is
// shown once its text is set.
HWND FindDialogOf(DWORD thread) {
  HWND dialog = nullptr;
  while ((dialog = FindWindowExW(nullptr, dialog, L"#32770", nullptr)) != nullptr) {
    if (GetWindowThreadProcessId(dialog, nullptr) == thread && IsWindowVisible(dialog)) {
      return dialog;
    }
  }
  return nullptr;
}

AboutCall CallConfigurationDlg(const PluginEntries& plugin, HWND owner, int32_t request) {
  AboutCall call;
  const DWORD caller = GetCurrentThreadId();
  std::atomic<bool> returned{false};
  std::thread watcher([&] {
    while (!returned) {
      if (HWND box = FindDialogOf(caller)) {
        call.shown = true;
        call.caption = TextOf(box);
        call.text = TextOf(GetDlgItem(box, 0xFFFF));  // a message box's text control
        call.box_owner = GetWindow(box, GW_OWNER);
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return;
      }
      Sleep(20);
    }
  });
  call.result = plugin.ConfigurationDlg(owner, request);
  returned = true;
  watcher.join();
  return call;
}

const std::wstring AboutText = L"" EXPECTED_ABOUT_TEXT;

// Run with a display (WINE_RUN_DISPLAY=1), with a window of the host's to
// own the box.
class AboutBoxWithDisplay : public WindowsHost {
 protected:
  void SetUp() override {
    WindowsHost::SetUp();
    owner_ = CreateWindowExW(0, L"STATIC", L"host window", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                             nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner_, nullptr) << "no window: this test needs a display";
  }
  void TearDown() override {
    if (owner_ != nullptr) DestroyWindow(owner_);
  }
  HWND owner_ = nullptr;
};

TEST_F(AboutBoxWithDisplay, ShowsTheAboutTextOwnedByTheHostWindowUntilDismissed) {
  const AboutCall call = CallConfigurationDlg(plugin(), owner_, 1);
  EXPECT_EQ(call.result, 0);
  ASSERT_TRUE(call.shown);
  EXPECT_EQ(call.caption, L"" EXPECTED_PLUGIN_NAME);
  EXPECT_EQ(call.text, AboutText);
  EXPECT_EQ(call.box_owner, owner_);
}

TEST_F(AboutBoxWithDisplay, OtherRequestsShowNothing) {
  for (int32_t request : {0, 2, -1, 0x101}) {
    const AboutCall call = CallConfigurationDlg(plugin(), owner_, request);
    EXPECT_EQ(call.result, -1) << "request " << request;
    EXPECT_FALSE(call.shown) << "request " << request;
  }
}

// Run without a display: the box cannot be made, and the entry still
// answers at once.
using AboutBoxWithoutDisplay = WindowsHost;

TEST_F(AboutBoxWithoutDisplay, ReturnsSuccessWhenNoBoxCanBeShown) {
  const AboutCall call = CallConfigurationDlg(plugin(), nullptr, 1);
  EXPECT_EQ(call.result, 0);
  EXPECT_FALSE(call.shown) << "a display is present";
}

// ---------------------------------------------------------------------------
// Files, named and opened the Windows way.

// Creates the file through the wide API, as a host would find it.
bool WriteWideNamed(const std::u16string& path, const Bytes& bytes) {
  HANDLE file = CreateFileW(AsWideText(path.c_str()), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
      written == bytes.size();
  return CloseHandle(file) && ok;
}

// A picture with alpha, lossless, so its bitmap is exact.
struct Picture {
  Image image = MakePattern(64, 48, true);
  Bytes webp = EncodeLossless(image);
  Bitmap expected = ExactBitmap(image, true);
};

// What one picture entry returned, for comparing entries with each other.
struct Answer {
  int32_t result;
  Bytes header;
  Bytes bits;
  bool operator==(const Answer& other) const {
    return result == other.result && header == other.header && bits == other.bits;
  }
  friend void PrintTo(const Answer& answer, std::ostream* out) {
    *out << "result " << answer.result << ", header " << testing::PrintToString(answer.header)
         << ", " << answer.bits.size() << " bytes of rows";
  }
};

template <typename Text, typename Function>
Answer PictureAnswer(Function function, const Text* path) {
  PictureCall call;
  call.result =
      function(path, 0, FileFlag, &call.header, &call.bits, RecordProgress, ProgressOpaque(&call));
  Answer answer{call.result, {}, {}};
  if (call.result == 0) {
    const ReturnedBitmap returned = ReadReturnedBitmap(call);
    answer.header = returned.header;
    answer.bits = returned.bitmap.bits;
    ReleaseHandles(&call, ReleaseHostHandle);
  }
  return answer;
}

void ExpectInfoOf(const PictureInfoRecord& record, const Picture& picture) {
  EXPECT_EQ(record.width, picture.image.width);
  EXPECT_EQ(record.height, picture.image.height);
  EXPECT_EQ(record.colour_depth, 32);
  EXPECT_EQ(record.x_density, 96);
  EXPECT_EQ(record.y_density, 96);
  EXPECT_EQ(record.info, nullptr);
}

// Run with the default code page.
using WindowsFiles = WindowsHost;

TEST_F(WindowsFiles, WideEntriesOpenNonAsciiPaths) {
  TemporaryDirectory directory;
  const Picture picture;
  const std::u16string path = Utf16(directory.Path("")) + u"caf\u00e9-\u65e5\u672c.webp";
  ASSERT_TRUE(WriteWideNamed(path, picture.webp));
  const Answer expected{0, BitmapHeaderFor(picture.expected), picture.expected.bits};
  EXPECT_EQ(PictureAnswer(plugin().GetPictureW, path.c_str()), expected);
  EXPECT_EQ(PictureAnswer(plugin().GetPreviewW, path.c_str()), expected);
  PictureInfoRecord record{};
  ASSERT_EQ(plugin().GetPictureInfoW(path.c_str(), 0, FileFlag, &record), 0);
  ExpectInfoOf(record, picture);
  const Bytes no_signature(16, 'x');
  EXPECT_EQ(plugin().IsSupportedW(path.c_str(), reinterpret_cast<uintptr_t>(no_signature.data())),
            1);
}

// A host passes the handle of a file it opened; detection reads the file's
// head from the handle's position, moving it on by what it read.
TEST_F(WindowsFiles, DetectionReadsTheHeadFromAFileHandle) {
  TemporaryDirectory directory;
  const Picture picture;
  ASSERT_GT(picture.webp.size(), 2048u) << "the file must be longer than the bytes read";
  const Bytes not_webp(4096, 'x');
  const std::u16string webp_path = Utf16(directory.Path("picture.bin"));
  const std::u16string other_path = Utf16(directory.Path("other.bin"));
  ASSERT_TRUE(WriteWideNamed(webp_path, picture.webp));
  ASSERT_TRUE(WriteWideNamed(other_path, not_webp));

  struct Case {
    const std::u16string* file;
    bool wide;
    const char* name;
    int32_t supported;
  };
  const Case cases[] = {
      {&webp_path, true, "photo.png", 1},  {&webp_path, false, "photo.png", 1},
      {&other_path, true, "photo.png", 0}, {&other_path, false, "photo.png", 0},
      {&other_path, true, nullptr, 0},     {&other_path, false, "photo.webp", 1},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << (test.file == &webp_path ? "webp" : "other") << ", wide "
                                    << test.wide << ", " << (test.name ? test.name : "no name"));
    HANDLE file = CreateFileW(AsWideText(test.file->c_str()), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const auto handle = reinterpret_cast<uintptr_t>(file);
    ASSERT_LE(handle, 0xFFFFu) << "a file handle must pass as a handle";
    const std::u16string wide_name = test.name ? Utf16(test.name) : u"";
    const int32_t supported =
        test.wide ? plugin().IsSupportedW(test.name ? wide_name.c_str() : nullptr, handle)
                  : plugin().IsSupported(test.name, handle);
    EXPECT_EQ(supported, test.supported);
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 2048u);
    CloseHandle(file);
  }
}

// Run with code page 932 (WINE_RUN_CODEPAGE=932): narrow text is Shift-JIS.
using AnsiCodePage932 = WindowsHost;

TEST_F(AnsiCodePage932, NarrowEntriesAnswerAsTheWideOnesForAShiftJisName) {
  ASSERT_EQ(GetACP(), 932u) << "this test needs code page 932 as the ANSI code page";
  TemporaryDirectory directory;
  const Picture picture;
  // 日本表.webp; the second byte of 表 is a backslash's.
  const std::string narrow_path = directory.Path("") + "\x93\xfa\x96\x7b\x95\x5c.webp";
  const std::u16string wide_path = Utf16(directory.Path("")) + u"\u65e5\u672c\u8868.webp";
  ASSERT_TRUE(WriteWideNamed(wide_path, picture.webp));

  const Answer expected{0, BitmapHeaderFor(picture.expected), picture.expected.bits};
  EXPECT_EQ(PictureAnswer(plugin().GetPictureW, wide_path.c_str()), expected);
  EXPECT_EQ(PictureAnswer(plugin().GetPicture, narrow_path.c_str()), expected);
  EXPECT_EQ(PictureAnswer(plugin().GetPreview, narrow_path.c_str()), expected);

  PictureInfoRecord wide{}, narrow{};
  ASSERT_EQ(plugin().GetPictureInfoW(wide_path.c_str(), 0, FileFlag, &wide), 0);
  ASSERT_EQ(plugin().GetPictureInfo(narrow_path.c_str(), 0, FileFlag, &narrow), 0);
  ExpectInfoOf(wide, picture);
  ExpectInfoOf(narrow, picture);

  const Bytes no_signature(16, 'x');
  const auto head = reinterpret_cast<uintptr_t>(no_signature.data());
  for (const char* suffix : {"", ".bak"}) {
    SCOPED_TRACE(suffix);
    const int32_t wide_answer = plugin().IsSupportedW((wide_path + Utf16(suffix)).c_str(), head);
    EXPECT_EQ(plugin().IsSupported((narrow_path + suffix).c_str(), head), wide_answer);
    EXPECT_EQ(wide_answer, *suffix ? 0 : 1);
  }
}

}  // namespace
