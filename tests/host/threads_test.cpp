// Many host threads calling the entries at once get what one thread gets.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/host/loaded_plugin.h"
#include "tests/support/host_calls.h"

namespace {

// What one call answers, flattened for comparison.
Bytes Answer(const PluginEntries& plugin, const Bytes& input, int round) {
  Bytes answer;
  PictureCall call = CallWithMemory(plugin, round % 2 ? Entry::GetPreview : Entry::GetPicture,
                                    round % 3 == 0, input);
  answer.push_back(static_cast<uint8_t>(call.result));
  if (call.result == 0) {
    const ReturnedBitmap returned = ReadReturnedBitmap(call);
    answer.insert(answer.end(), returned.header.begin(), returned.header.end());
    answer.insert(answer.end(), returned.bitmap.bits.begin(), returned.bitmap.bits.end());
    ReleaseHandles(&call, ReleaseHostHandle);
  }
  PictureInfoRecord record{};
  answer.push_back(static_cast<uint8_t>(
      plugin.GetPictureInfoW(reinterpret_cast<const char16_t*>(input.data()),
                             static_cast<int32_t>(input.size()), MemoryFlag, &record)));
  const auto* fields = reinterpret_cast<const uint8_t*>(&record);
  answer.insert(answer.end(), fields, fields + 22);
  answer.push_back(static_cast<uint8_t>(
      plugin.IsSupportedW(u"x.webp", reinterpret_cast<uintptr_t>(input.data()))));
  return answer;
}

TEST(Threads, ManyAtOnceGiveTheBytesOfOne) {
  PluginLibrary& library = LoadedPlugin();
  ASSERT_TRUE(library.ok()) << library.error();
  const PluginEntries& plugin = library.entries();
  Bytes garbage(3000);
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 7);
  Bytes cut = EncodeLossy(MakePattern(90, 60, true));
  cut.resize(cut.size() / 2);
  const std::vector<Bytes> inputs = {
      EncodeLossy(MakePattern(120, 80, true)),
      EncodeLossless(MakePattern(97, 41, false)),
      EncodeAnimation({MakePattern(50, 40, true, 1), MakePattern(50, 40, true, 2)}, false),
      cut,
      garbage,
  };
  std::vector<Bytes> expected;
  for (size_t i = 0; i < inputs.size(); ++i) expected.push_back(Answer(plugin, inputs[i], 0));

  constexpr int ThreadCount = 16;
  constexpr int Rounds = 40;
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int thread = 0; thread < ThreadCount; ++thread) {
    threads.emplace_back([&, thread] {
      for (int round = 0; round < Rounds; ++round) {
        const size_t which = static_cast<size_t>(thread + round) % inputs.size();
        // Picture and Preview, wide and narrow, answer the same bytes.
        if (Answer(plugin, inputs[which], round) != expected[which]) ++mismatches;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
