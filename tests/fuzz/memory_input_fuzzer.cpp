// libFuzzer target: arbitrary bytes as memory input to the picture,
// information and detection entries, linked in so that coverage reaches the
// plug-in's code. A broken rule aborts with the rules it broke; the
// sanitizers catch bad memory accesses and leaks.
#include <cstdio>
#include <cstdlib>

#include "tests/support/memory_input_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;  // a memory size is a 32-bit count
  const MemoryInputOutcome outcome = CheckMemoryInput(data, size);
  if (!outcome.violations.empty()) {
    fprintf(stderr, "broken rules (picture %d, information %d):\n%s", outcome.picture_result,
            outcome.info_result, outcome.violations.c_str());
    abort();
  }
  return 0;
}
