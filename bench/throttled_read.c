// The replacement of read: the system call itself, counted, then a wait
// until the bytes read would have arrived. Each descriptor's clock starts at its read
// from offset 0 (the benchmark and the plug-in read every file from its
// start); descriptors beyond the table pass through.
#include "bench/throttled_read.h"

#include <errno.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#define REPLACEMENT __attribute__((visibility("default")))

enum { TrackedDescriptors = 1024 };

static double rate;  // bytes per second; 0: no throttle
static struct timespec started[TrackedDescriptors];
static unsigned long long delivered;

void ThrottleReads(double bytes_per_second) { rate = bytes_per_second; }

unsigned long long BytesRead(void) { return delivered; }

static double Seconds(const struct timespec* time) {
  return (double)time->tv_sec + (double)time->tv_nsec * 1e-9;
}

REPLACEMENT ssize_t read(int descriptor, void* buffer, size_t count) {
  const int tracked = rate > 0 && descriptor >= 0 && descriptor < TrackedDescriptors;
  if (tracked && lseek(descriptor, 0, SEEK_CUR) == 0) {
    clock_gettime(CLOCK_MONOTONIC, &started[descriptor]);
  }
  const ssize_t got = syscall(SYS_read, descriptor, buffer, count);
  if (got > 0) delivered += (unsigned long long)got;
  if (!tracked || got <= 0) return got;
  const off_t end = lseek(descriptor, 0, SEEK_CUR);
  const double arrival = Seconds(&started[descriptor]) + (double)end / rate;
  struct timespec until;
  until.tv_sec = (time_t)arrival;
  until.tv_nsec = (long)((arrival - (double)until.tv_sec) * 1e9);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, NULL) == EINTR) {
  }
  return got;
}
