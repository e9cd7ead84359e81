// The replacements of read and lseek: the system calls themselves, counted;
// a read then waits until the device would have delivered its last byte.
// Each descriptor's device starts at its read from offset 0 (the benchmark
// and the plug-in read every file from its start, in order); a read
// elsewhere is timed as if the device had streamed every byte before its
// end. Descriptors beyond the table pass through.
// The replacement of read asks where a file is by the system call, so that
// PositionCalls counts the reader's calls only.
#include "bench/throttled_read.h"

#include <errno.h>
#include <math.h>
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

static double rate;  // bytes per second; 0: no throttle
static enum ReadAhead read_ahead;
static struct Device devices[TrackedDescriptors];
static unsigned long long delivered;
static unsigned long long read_calls;
static unsigned long long position_calls;
static struct ThrottledReads throttled;
static double last_byte_arrival;

void ThrottleReads(double bytes_per_second, enum ReadAhead rule) {
  // The waits wake as soon as the system can: its default timer slack, 50 us,
  // would add to each wait's wake-up latency.
  static int slack_set;
  if (!slack_set) slack_set = prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
  rate = bytes_per_second;
  read_ahead = rule;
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

// The device asked for the bytes before end by a read of count bytes, at
// now: when the last of them arrives.
static double Ask(struct Device* device, double now, double end, size_t count) {
  const double streamed = device->arrived + (now - device->at) * rate;
  const int stood_still = streamed > device->ahead_to;
  device->arrived = stood_still ? device->ahead_to : streamed;
  device->at = now;
  const double window = 2.0 * (double)count > LeastReadAhead ? 2.0 * (double)count : LeastReadAhead;
  const double ahead_to = read_ahead == ReadAheadUnbounded ? INFINITY : end + window;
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

static off_t Position(int descriptor) { return (off_t)syscall(SYS_lseek, descriptor, 0, SEEK_CUR); }

REPLACEMENT ssize_t read(int descriptor, void* buffer, size_t count) {
  ++read_calls;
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
  ++throttled.reads;
  const double asleep = Now();
  if (arrival > asleep) {
    SleepUntil(arrival);
    const double woken = Now();
    ++throttled.waits;
    throttled.waited_seconds += woken - asleep;
    throttled.overrun_seconds += woken - arrival;
  }
  return got;
}

REPLACEMENT off_t lseek(int descriptor, off_t offset, int whence) {
  ++position_calls;
  return (off_t)syscall(SYS_lseek, descriptor, offset, whence);
}
