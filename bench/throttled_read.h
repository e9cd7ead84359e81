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
//
// Those two devices do not move: a read elsewhere than where the last one
// ended is timed as if the device had streamed every byte before its end.
// A device that moves (ThrottleMovingReads) reads ahead by the second rule
// and pays for each move instead: a read whose bytes it has streamed, or
// will stream on its way before it stands still, costs nothing more than
// their arrival; a read of bytes outside that (beyond what it reads ahead,
// or behind where it last started) moves the device there, which takes the
// move's time before it streams on from the first byte not yet in.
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

// A device that reads ahead by twice the last read and takes move_seconds
// for each move, for one file: it forgets what it streamed before and starts
// at the first throttled read after this call, wherever that read starts,
// at no cost. ThrottleReads turns it off.
void ThrottleMovingReads(double bytes_per_second, double move_seconds);

// The bytes delivered by every read so far, throttled or not, and the calls
// of read and lseek (each a move of a file's position, or asking where it is,
// that someone other than this replacement of read made).
unsigned long long BytesRead(void);
unsigned long long ReadCalls(void);
unsigned long long PositionCalls(void);

// The throttled reads so far: how many, how many of them waited for their
// last byte, how long they waited, and by how much of that their waits
// overran the arrival (the wake-up latency of the sleep), in all; and how
// often a moving device moved.
struct ThrottledReads {
  unsigned long long reads;
  unsigned long long waits;
  double waited_seconds;
  double overrun_seconds;
  unsigned long long device_moves;
};
struct ThrottledReads ThrottledReadsSoFar(void);

// The seconds since the last byte of the last throttled read arrived (on a
// moving device: since the last throttled read could return).
double SecondsSinceLastByte(void);

#ifdef __cplusplus
}
#endif
