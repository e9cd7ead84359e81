// A slow medium for the benchmark: the benchmark replaces the C library's
// read and lseek in its executable, so that the dlopen'd plug-in reads and
// moves through them too.
//
// While a rate is set, a file read in order from its start behaves as a
// device that delivers its bytes at that rate, one after another, and reads
// ahead of what it is asked for, by one of two rules:
// - unbounded: the device streams the whole file from its first read on, as
//   if it knew it would all be wanted;
// - twice the last read (at least 64 KiB), as Windows' cache manager reads
//   ahead of a sequential reader: the bytes up to that far beyond the end of
//   the last read arrive on their own, and the device waits, idle, for the
//   next read beyond them.
// A read returns once its last byte has arrived, so a reader that decodes
// while the device reads ahead loses no time to the wait; on the bounded
// medium, time spent decoding past the window is time the device stands
// still. Every read is counted, and the throttled ones' waits.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

enum ReadAhead {
  ReadAheadUnbounded,
  ReadAheadTwiceLastRead,
};

// A rate of 0 turns the throttle off: reads pass straight through.
void ThrottleReads(double bytes_per_second, enum ReadAhead read_ahead);

// The bytes delivered by every read so far, throttled or not, and the calls
// of read and lseek (each a move of a file's position, or asking where it is,
// that someone other than this replacement of read made).
unsigned long long BytesRead(void);
unsigned long long ReadCalls(void);
unsigned long long PositionCalls(void);

// The throttled reads so far: how many, how many of them waited for their
// last byte, how long they waited, and by how much of that their waits
// overran the arrival (the wake-up latency of the sleep), in all.
struct ThrottledReads {
  unsigned long long reads;
  unsigned long long waits;
  double waited_seconds;
  double overrun_seconds;
};
struct ThrottledReads ThrottledReadsSoFar(void);

// The seconds since the last byte of the last throttled read arrived.
double SecondsSinceLastByte(void);

#ifdef __cplusplus
}
#endif
