// libFuzzer target: arbitrary bytes as memory input to the picture,
// information and detection entries, and as a file read in small pieces,
// linked in so that coverage reaches the plug-in's code. A broken rule aborts
// with the rules it broke; the sanitizers catch bad memory accesses and
// leaks.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"
#include "tests/support/file_input_check.h"
#include "tests/support/memory_input_check.h"

// A picture of a few hundred bytes may be a valid 16383 x 16383 one, whose
// decode takes the sanitizers minutes; a campaign finds more in that time
// elsewhere. As libwebp's own fuzzers do, pictures above 2^20 pixels are not
// decoded: the target is linked with --wrap=LocalAlloc, and a bits handle of
// more than 4 bytes a pixel of that is refused, so that their headers, the
// information and the allocation failure still run. The unit tests keep the
// vast pictures.
constexpr SIZE_T LargestDecodedBitmap = SIZE_T{4} << 20;

extern "C" {
HLOCAL __real_LocalAlloc(UINT flags, SIZE_T size);
HLOCAL __wrap_LocalAlloc(UINT flags, SIZE_T size) {
  return size > LargestDecodedBitmap ? nullptr : __real_LocalAlloc(flags, size);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;  // a memory size is a 32-bit count
  const MemoryInputOutcome outcome = CheckMemoryInput(data, size);
  if (!outcome.violations.empty()) {
    fprintf(stderr, "broken rules (picture %d, information %d):\n%s", outcome.picture_result,
            outcome.info_result, outcome.violations.c_str());
    abort();
  }
  // The pieces vary with the input, so that every boundary of the headers
  // is met in time; once a still decodes, each is a 64th of the input at
  // least, so that an input makes some hundred updates of libwebp's
  // incremental decoder (each restarts at its last checkpoint), not
  // thousands.
  const auto piece = static_cast<uint32_t>(1 + size % 13);
  const uint32_t decoding = std::max(piece, static_cast<uint32_t>(size / 64));
  // An animation's frame headers are read into a window of a few bytes, its
  // reads a piece long after a move, so that a read's end falls anywhere
  // among them.
  const std::string file_violations = CheckFileInput(
      data, size, {piece, piece, decoding, std::max(2 * piece, decoding), decoding, piece, nullptr});
  if (!file_violations.empty()) {
    fprintf(stderr, "from a file in pieces of %u bytes:\n%s", piece, file_violations.c_str());
    abort();
  }
  return 0;
}
