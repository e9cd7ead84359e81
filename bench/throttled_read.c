// The replacements of read and lseek: the system calls themselves, counted;
// a read then waits until the device would have delivered its last byte.
// Each descriptor's device starts at its read from offset 0 (the benchmark
// and the plug-in read every file from its start, in order); a read
// elsewhere is timed as if the device had streamed every byte before its
// end. Descriptors beyond the table pass through. The moving device is one,
// for the first file read after it is set; other files pass through.
// The replacement of read asks where a file is by the system call, so that
// PositionCalls counts the reader's calls only.
#include "bench/throttled_read.h"

#include <errno.h>
#include <math.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#define REPLACEMENT __attribute__((visibility("default")))

enum { TrackedDescriptors = 1024, LeastReadAhead = 64 * 1024 };

// A device's progress through one file: by the time `at`, the bytes before
// `arrived` had arrived; it streams on at the rate up to `ahead_to`, and
// stands still there until a read moves that further. Since it last started
// streaming, from the byte `resumed_from`, byte b arrives at origin + b /
// rate; the bytes before, at earlier_origin + b / rate.
struct Device {
  double at;
  double arrived;
  double ahead_to;
  double resumed_from;
  double origin;
  double earlier_origin;
};

// A moving device: by the time `at`, the bytes from `from`, where it last
// started streaming, to `arrived` had arrived; from the time `ready` on (the
// end of its last move), it streams on at the rate up to `ahead_to`, and
// stands still there until a read moves that further.
struct MovingDevice {
  int descriptor;  // -1 until its first read
  double at;
  double from;
  double arrived;
  double ahead_to;
  double ready;
};

// What a moving device streamed before its last moves: runs of the file, in
// order, apart, merged where they touch. Past the room, a run is forgotten,
// and a move back onto it pays again.
enum { RunRoom = 1 << 17 };
struct Run {
  double from;
  double to;
};

static double rate;  // bytes per second; 0: no throttle
static enum ReadAhead read_ahead;
static struct Device devices[TrackedDescriptors];
static double move_seconds;  // above 0: the moving device is on
static struct MovingDevice moving;
static struct Run runs[RunRoom];
static size_t run_count;
static unsigned long long delivered;
static unsigned long long read_calls;
static unsigned long long position_calls;
static struct ThrottledReads throttled;
static double last_byte_arrival;

static void SetRate(double bytes_per_second) {
  // The waits wake as soon as the system can: its default timer slack, 50 us,
  // would add to each wait's wake-up latency.
  static int slack_set;
  if (!slack_set) slack_set = prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
  rate = bytes_per_second;
}

void ThrottleReads(double bytes_per_second, enum ReadAhead rule) {
  SetRate(bytes_per_second);
  read_ahead = rule;
  move_seconds = 0;
}

void ThrottleMovingReads(double bytes_per_second, double seconds_per_move) {
  SetRate(bytes_per_second);
  read_ahead = ReadAheadTwiceLastRead;
  move_seconds = seconds_per_move;
  moving.descriptor = -1;
  run_count = 0;
}

unsigned long long BytesRead(void) { return delivered; }
unsigned long long ReadCalls(void) { return read_calls; }
unsigned long long PositionCalls(void) { return position_calls; }

struct ThrottledReads ThrottledReadsSoFar(void) { return throttled; }

static double Now(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

double SecondsSinceLastByte(void) { return Now() - last_byte_arrival; }

static void SleepUntil(double seconds) {
  struct timespec until;
  until.tv_sec = (time_t)seconds;
  until.tv_nsec = (long)((seconds - (double)until.tv_sec) * 1e9);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, NULL) == EINTR) {
  }
}

// How far beyond a read of count bytes the device reads ahead, by the bounded rule.
static double ReadAheadWindow(size_t count) {
  return 2.0 * (double)count > LeastReadAhead ? 2.0 * (double)count : LeastReadAhead;
}

// The device asked for the bytes before end by a read of count bytes, at
// now: when the last of them arrives.
static double Ask(struct Device* device, double now, double end, size_t count) {
  const double streamed = device->arrived + (now - device->at) * rate;
  const int stood_still = streamed > device->ahead_to;
  device->arrived = stood_still ? device->ahead_to : streamed;
  device->at = now;
  const double ahead_to =
      read_ahead == ReadAheadUnbounded ? INFINITY : end + ReadAheadWindow(count);
  if (ahead_to > device->ahead_to) {
    if (stood_still) {  // it streams on from now
      device->resumed_from = device->arrived;
      device->earlier_origin = device->origin;
      device->origin = now - device->arrived / rate;
    }
    device->ahead_to = ahead_to;
  }
  last_byte_arrival =
      (end <= device->resumed_from ? device->earlier_origin : device->origin) + end / rate;
  return end <= device->arrived ? now : now + (end - device->arrived) / rate;
}

// The first run that ends at or after offset (run_count where none does).
static size_t RunEndingFrom(double offset) {
  size_t low = 0, high = run_count;
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (runs[middle].to < offset) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

static void Remember(double from, double to) {
  if (to <= from) return;
  const size_t first = RunEndingFrom(from);
  size_t last = first;
  while (last < run_count && runs[last].from <= to) {
    if (runs[last].from < from) from = runs[last].from;
    if (runs[last].to > to) to = runs[last].to;
    ++last;
  }
  if (first == last) {
    if (run_count == RunRoom) return;
    memmove(&runs[first + 1], &runs[first], (run_count - first) * sizeof runs[0]);
    ++run_count;
  } else {
    memmove(&runs[first + 1], &runs[last], (run_count - last) * sizeof runs[0]);
    run_count -= last - first - 1;
  }
  runs[first] = (struct Run){from, to};
}

// The first byte from offset on that has not arrived, in the stream or the
// runs before it.
static double FirstMissing(double offset) {
  for (;;) {
    if (offset >= moving.from && offset < moving.arrived) {
      offset = moving.arrived;
      continue;
    }
    const size_t run = RunEndingFrom(offset);
    if (run == run_count || runs[run].from > offset || runs[run].to == offset) return offset;
    offset = runs[run].to;
  }
}

// The moving device asked for the bytes from start to end by a read of
// count bytes, at now: when the last of them arrives.
static double AskMoving(double now, double start, double end, size_t count) {
  struct MovingDevice* device = &moving;
  const double streaming_since = device->at > device->ready ? device->at : device->ready;
  if (now > streaming_since) {
    const double streamed = device->arrived + (now - streaming_since) * rate;
    device->arrived = streamed < device->ahead_to ? streamed : device->ahead_to;
  }
  if (now > device->at) device->at = now;
  const double missing = FirstMissing(start);
  const int on_its_way = missing >= device->from && missing <= device->ahead_to;
  const double ahead_to = end + ReadAheadWindow(count);
  if (missing >= end) {  // all in; a read on its way keeps it reading ahead
    if (start >= device->from && start <= device->ahead_to && ahead_to > device->ahead_to)
      device->ahead_to = ahead_to;
    return now;
  }
  if (!on_its_way) {
    Remember(device->from, device->arrived);
    device->from = device->arrived = device->ahead_to = missing;
    device->ready = now + move_seconds;
    ++throttled.device_moves;
  }
  if (ahead_to > device->ahead_to) device->ahead_to = ahead_to;
  const double from = device->at > device->ready ? device->at : device->ready;
  return from + (end - device->arrived) / rate;
}

static off_t Position(int descriptor) { return (off_t)syscall(SYS_lseek, descriptor, 0, SEEK_CUR); }

static void WaitFor(double arrival) {
  ++throttled.reads;
  const double asleep = Now();
  if (arrival > asleep) {
    SleepUntil(arrival);
    const double woken = Now();
    ++throttled.waits;
    throttled.waited_seconds += woken - asleep;
    throttled.overrun_seconds += woken - arrival;
  }
}

static ssize_t ReadMoving(int descriptor, void* buffer, size_t count) {
  const int tracked = moving.descriptor < 0 || moving.descriptor == descriptor;
  const double now = tracked ? Now() : 0;
  const double start = tracked ? (double)Position(descriptor) : 0;
  const ssize_t got = syscall(SYS_read, descriptor, buffer, count);
  if (got > 0) delivered += (unsigned long long)got;
  if (!tracked || got <= 0) return got;
  if (moving.descriptor < 0) {
    moving = (struct MovingDevice){descriptor, now, start, start, start, now};
  }
  const double arrival = AskMoving(now, start, start + (double)got, count);
  last_byte_arrival = arrival > now ? arrival : now;
  WaitFor(arrival);
  return got;
}

REPLACEMENT ssize_t read(int descriptor, void* buffer, size_t count) {
  ++read_calls;
  if (rate > 0 && move_seconds > 0) return ReadMoving(descriptor, buffer, count);
  const int tracked = rate > 0 && descriptor >= 0 && descriptor < TrackedDescriptors;
  const double now = tracked ? Now() : 0;
  if (tracked && Position(descriptor) == 0) {
    devices[descriptor] = (struct Device){now, 0, 0, 0, now, now};
  }
  const ssize_t got = syscall(SYS_read, descriptor, buffer, count);
  if (got > 0) delivered += (unsigned long long)got;
  if (!tracked || got <= 0) return got;
  const double end = (double)Position(descriptor);
  const double arrival = Ask(&devices[descriptor], now, end, count);
  WaitFor(arrival);
  return got;
}

REPLACEMENT off_t lseek(int descriptor, off_t offset, int whence) {
  ++position_calls;
  return (off_t)syscall(SYS_lseek, descriptor, offset, whence);
}
