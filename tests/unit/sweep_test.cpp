// Every prefix and every single-bit change of small files of each kind, fed
// as memory input to the picture, information and detection entries, and as
// a file read a few bytes at a time: the rules that hold for any bytes hold
// for each, the file answers as the memory does, and nothing is left held.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/fault_injection.h"
#include "tests/support/file_input_check.h"
#include "tests/support/fixtures.h"
#include "tests/support/memory_input_check.h"
#include "tests/support/read_plans.h"

namespace {

struct SmallFile {
  const char* name;
  Bytes bytes;
};

// A few hundred bytes each, so that a sweep takes seconds. The opaque stills'
// 24-bit rows need padding.
std::vector<SmallFile> SmallFiles() {
  return {
      {"lossy", EncodeLossy(MakePattern(15, 13, false))},
      {"lossy with alpha", EncodeLossy(MakePattern(16, 16, true))},
      {"lossless", EncodeLossless(MakePattern(7, 7, false))},
      {"lossless with alpha", EncodeLossless(MakePattern(8, 8, true))},
      {"lossy animation",
       EncodeAnimation({MakePattern(16, 16, false, 1), MakePattern(16, 16, false, 2)}, false)},
      {"lossless animation with alpha",
       EncodeAnimation({MakePattern(8, 8, true, 1), MakePattern(8, 8, true, 2)}, true)},
  };
}

// Loads bytes held in a block of exactly their size, so that the sanitizer
// build sees any read past the end.
MemoryInputOutcome Load(const Bytes& bytes) {
  fault::Arm({});
  const Bytes exact(bytes.begin(), bytes.end());
  MemoryInputOutcome outcome = CheckMemoryInput(exact.data(), exact.size());
  EXPECT_EQ(outcome.violations, "");
  EXPECT_TRUE(fault::Balanced()) << "every handle and buffer released once";
  // Every byte a read of its own: whatever the pieces, the same answer.
  fault::Arm({});
  EXPECT_EQ(CheckFileInput(exact.data(), exact.size(), EveryByte), "");
  EXPECT_TRUE(fault::Balanced()) << "from a file";
  return outcome;
}

TEST(Sweep, EveryPrefixIsRefusedAndItsInformationIsTheWholeFilesOrNone) {
  for (const SmallFile& file : SmallFiles()) {
    SCOPED_TRACE(file.name);
    const MemoryInputOutcome whole = Load(file.bytes);
    ASSERT_EQ(whole.picture_result, Success);
    ASSERT_EQ(whole.info_result, Success);
    bool answered = false;  // once a prefix holds the header, every longer one does
    for (size_t size = 0; size < file.bytes.size() && !HasFailure(); ++size) {
      SCOPED_TRACE(testing::Message()
                   << "the first " << size << " of " << file.bytes.size() << " bytes");
      const MemoryInputOutcome cut =
          Load(Bytes(file.bytes.begin(), file.bytes.begin() + static_cast<ptrdiff_t>(size)));
      EXPECT_EQ(cut.picture_result, BrokenData);
      if (cut.info_result == Success) {
        EXPECT_EQ(memcmp(&cut.record, &whole.record, sizeof cut.record), 0);
        answered = true;
      } else {
        EXPECT_EQ(cut.info_result, BrokenData);
        EXPECT_FALSE(answered) << "a longer prefix lost the information";
      }
    }
  }
}

TEST(Sweep, EverySingleBitChangeKeepsTheRules) {
  for (const SmallFile& file : SmallFiles()) {
    SCOPED_TRACE(file.name);
    for (size_t bit = 0; bit < 8 * file.bytes.size() && !HasFailure(); ++bit) {
      SCOPED_TRACE(testing::Message() << "byte " << bit / 8 << " bit " << bit % 8);
      Bytes changed = file.bytes;
      changed[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
      const MemoryInputOutcome outcome = Load(changed);
      // No allocation fails here, so no answer is OutOfMemory: not even where
      // libwebp says it ran out of memory, as it does for a damaged alpha
      // chunk (a change in the ALPH chunk's header byte or its lossless
      // stream), which is broken data.
      EXPECT_NE(outcome.picture_result, OutOfMemory) << "no single bit asks for that much";
    }
  }
}

}  // namespace
