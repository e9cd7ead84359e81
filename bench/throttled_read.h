// A slow medium for the benchmark: the benchmark replaces the C library's
// read in its executable, so that the dlopen'd plug-in reads through it too.
// While a rate is set, a file's bytes arrive at that rate from the moment its
// first byte is asked for, as from a network share or a memory card reading
// ahead: a read returns once its last byte has arrived, and a reader that
// spends the wait decoding loses no time to it. Every read is counted.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// 0 turns the throttle off: reads pass straight through.
void ThrottleReads(double bytes_per_second);

// The bytes delivered by every read so far, throttled or not.
unsigned long long BytesRead(void);

#ifdef __cplusplus
}
#endif
