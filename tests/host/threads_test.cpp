// Many host threads calling every entry at once, on pictures and on bad
// data, get what one thread gets.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cstring>
#include <thread>

#include "tests/host/loaded_plugin.h"
#include "tests/support/host_calls.h"
#include "tools/little_endian.h"

namespace {

// Records what one thread gets for each input, then has 16 threads ask for the same answers at
// once and compares them byte for byte. Answer calls the entries for one input and flattens
// results, pixels, records and text into a single byte string through the Put helpers. The threads
// share the loaded plug-in, the inputs and the expected answers, and only read the last two; each
// call of Answer fills a buffer of its own. The input files must exist before the first Answer,
// which also passes their paths.
struct Input {
  const char* name;
  Bytes bytes;
  std::string path;  // the same bytes in a file
};

// A file handle as a host passes it to detection: open at the first byte.
uintptr_t OpenHandle(const std::string& path) {
#ifdef _WIN32
  const std::u16string wide = Utf16(path);
  // Several threads hold the same file open at once, which Windows allows only because each open
  // shares reading.
  return reinterpret_cast<uintptr_t>(CreateFileW(reinterpret_cast<LPCWSTR>(wide.c_str()),
                                                 GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                 OPEN_EXISTING, 0, nullptr));
#else
  return static_cast<uintptr_t>(open(path.c_str(), O_RDONLY));
#endif
}

void CloseHandleValue(uintptr_t handle) {
#ifdef _WIN32
  CloseHandle(reinterpret_cast<HANDLE>(handle));
#else
  close(static_cast<int>(handle));
#endif
}

// Negative results keep their two's complement bits: -1 becomes four bytes of FF.
void Put(Bytes* answer, int32_t value) {
  AppendLittleEndian(answer, static_cast<uint32_t>(value), 4);
}

// Takes ownership of the handles in call: they are released here once their bytes are copied, so
// the caller must not use them afterwards.
void PutPicture(Bytes* answer, PictureCall call) {
  Put(answer, call.result);
  Put(answer, static_cast<int32_t>(call.progress.size()));
  // A failed call adds just its result and its number of progress calls, as there is no bitmap to
  // read or release.
  if (call.result != 0) return;
  const ReturnedBitmap returned = ReadReturnedBitmap(call);
  answer->insert(answer->end(), returned.header.begin(), returned.header.end());
  answer->insert(answer->end(), returned.bitmap.bits.begin(), returned.bitmap.bits.end());
  ReleaseHandles(&call, ReleaseHostHandle);
}

void PutRecord(Bytes* answer, int32_t result, const PictureInfoRecord& record) {
  Put(answer, result);
  const auto* fields = reinterpret_cast<const uint8_t*>(&record);
  answer->insert(answer->end(), fields, fields + 22);  // up to the unwritten gap
}

// What every entry answers for one input, flattened for comparison. The
// round picks picture or preview and narrow or wide text: all of them must
// answer the same bytes.
Bytes Answer(const PluginEntries& plugin, const Input& input, int round) {
  Bytes answer;
  // Rounds 0 to 3 give picture wide, preview wide, picture narrow, preview narrow. The file call
  // below takes the opposite width, so both text forms are used in each round.
  const Entry entry = round % 2 ? Entry::GetPreview : Entry::GetPicture;
  const bool wide = round % 4 < 2;
  PutPicture(&answer, CallWithMemory(plugin, entry, wide, input.bytes));
  PutPicture(&answer, CallWithFile(plugin, entry, !wide, input.path));

  const auto* data = input.bytes.data();
  const auto size = static_cast<int32_t>(input.bytes.size());
  PictureInfoRecord record{};
  // With MemoryFlag the text argument carries the picture's bytes and size their count; with
  // FileFlag it is a path and the size is 0.
  PutRecord(
      &answer,
      plugin.GetPictureInfoW(reinterpret_cast<const char16_t*>(data), size, MemoryFlag, &record),
      record);
  // Cleared before each call, so that fields a failing call leaves unwritten compare as zeros and
  // not as the previous answer.
  record = {};
  PutRecord(&answer,
            plugin.GetPictureInfo(reinterpret_cast<const char*>(data), size, MemoryFlag, &record),
            record);
  record = {};
  PutRecord(&answer, plugin.GetPictureInfoW(Utf16(input.path).c_str(), 0, FileFlag, &record),
            record);
  record = {};
  PutRecord(&answer, plugin.GetPictureInfo(input.path.c_str(), 0, FileFlag, &record), record);

  const auto head = reinterpret_cast<uintptr_t>(data);  // every input has 12 bytes or more
  // A .png name leaves the decision to the bytes, where a .webp name could be accepted whatever
  // they hold.
  Put(&answer, plugin.IsSupportedW(u"picture.png", head));
  Put(&answer, plugin.IsSupported("picture.png", head));
  for (bool wide_detection : {true, false}) {
    // Detection moves the handle's position, so each entry gets a newly opened one.
    const uintptr_t handle = OpenHandle(input.path);
    Put(&answer, wide_detection ? plugin.IsSupportedW(nullptr, handle)
                                : plugin.IsSupported(nullptr, handle));
    CloseHandleValue(handle);
  }

  for (int32_t index = 0; index <= 4; ++index) {
    char narrow[128];
    char16_t wide_text[128];
    Put(&answer, plugin.GetPluginInfo(index, narrow, sizeof narrow));
    // Copying stops at the terminator: what lies behind it in the array is uninitialised and may
    // differ between calls.
    answer.insert(answer.end(), narrow, narrow + strlen(narrow));
    Put(&answer, plugin.GetPluginInfoW(index, wide_text, 128));
    for (const char16_t* at = wide_text; *at != 0; ++at) Put(&answer, *at);
  }
  Put(&answer, plugin.ConfigurationDlg(nullptr, 0));  // no box: only request 1 shows one
  return answer;
}

TEST(Threads, ManyAtOnceGiveTheBytesOfOne) {
  PluginLibrary& library = LoadedPlugin();
  ASSERT_TRUE(library.ok()) << library.error();
  const PluginEntries& plugin = library.entries();
  TemporaryDirectory directory;
  Bytes garbage(3000);
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 7);
  Bytes cut = EncodeLossy(MakePattern(90, 60, true));
  cut.resize(cut.size() / 2);
  // The RIFF size 22 is 4 for WEBP, 8 for the chunk header and 10 for its payload. Each 63 is a
  // side less one, so the canvas is 64 by 64.
  const uint8_t canvas_only[] = {'R',  'I', 'F', 'F', 22,  0,   0,  0,  'W', 'E',
                                 'B',  'P', 'V', 'P', '8', 'X', 10, 0,  0,   0,
                                 0x10, 0,   0,   0,   63,  0,   0,  63, 0,   0};
  std::vector<Input> inputs = {
      {"lossy with alpha", EncodeLossy(MakePattern(120, 80, true)), {}},
      {"lossless", EncodeLossless(MakePattern(97, 41, false)), {}},
      {"lossy animation",
       EncodeAnimation({MakePattern(50, 40, true, 1), MakePattern(50, 40, true, 2)}, false),
       {}},
      {"lossless animation",
       EncodeAnimation({MakePattern(30, 20, false, 1), MakePattern(30, 20, false, 2)}, true),
       {}},
      {"cut in half", cut, {}},
      {"garbage", garbage, {}},
      {"a canvas without its image", Bytes(std::begin(canvas_only), std::end(canvas_only)), {}},
  };
  for (size_t i = 0; i < inputs.size(); ++i) {
    inputs[i].path = directory.Path("input" + std::to_string(i) + ".webp");
    ASSERT_TRUE(WriteFile(inputs[i].path, inputs[i].bytes));
  }
  std::vector<Bytes> expected;
  expected.reserve(inputs.size());
  for (const Input& input : inputs) expected.push_back(Answer(plugin, input, 0));

  // The threads start together, once all exist, and each meets every input
  // in its 4 forms, input after input, PassesPerThread times: a fixed amount
  // of work, the same under a sanitizer or valgrind.
  constexpr int ThreadCount = 16;
  constexpr int PassesPerThread = 2;
  // With 7 inputs this is 2 * 4 * 7 = 56 rounds for each thread.
  const int rounds = PassesPerThread * 4 * static_cast<int>(inputs.size());
  std::atomic<int> waiting{ThreadCount};
  std::vector<std::thread> threads;
  threads.reserve(ThreadCount);
  for (int thread = 0; thread < ThreadCount; ++thread) {
    // The thread number is captured by value because the loop goes on changing it; the rest is
    // captured by reference and outlives the threads, which are joined below.
    threads.emplace_back([&, thread] {
      --waiting;
      while (waiting > 0) std::this_thread::yield();
      for (int round = 0; round < rounds; ++round) {
        // Dividing by 4 keeps the input for the four forms in a row. Thread 3 takes input 3 in
        // rounds 0 to 3, input 4 in rounds 4 to 7, and wraps to input 0 at round 16. Threads 0, 7
        // and 14 start on the same input, their neighbours on others.
        const size_t which = static_cast<size_t>(thread + round / 4) % inputs.size();
        // Expected answers come from round 0, so this also checks that the four forms agree.
        if (Answer(plugin, inputs[which], round) != expected[which]) {
          ADD_FAILURE() << inputs[which].name << " differs in thread " << thread << ", round "
                        << round;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
}

}  // namespace
