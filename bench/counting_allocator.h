// Counts the heap bytes in use by the whole process: the benchmark replaces
// the C allocation functions in its executable, so the dlopen'd plug-in,
// libwebp and the C++ runtime allocate through them too (glibc only).
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Bytes in live blocks, each counted at its usable size.
size_t CountedLiveBytes(void);
// The highest CountedLiveBytes since the last RestartCountedPeak.
size_t CountedPeakBytes(void);
void RestartCountedPeak(void);

#ifdef __cplusplus
}
#endif
