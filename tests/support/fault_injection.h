// A link-time seam around the Windows operations for the unit tests: the test
// binary is linked with --wrap for each operation, so every call the plug-in
// makes passes through here, is counted, and can be made to fail.
#pragma once

#include <cstdint>

namespace fault {

struct Plan {
  bool fail_open = false;
  bool fail_size_query = false;
  bool fail_read = false;
  int fail_read_call = 0;        // only the n-th read fails, counted from 1; 0: none
  int64_t deliver_at_most = -1;  // a read delivers no more than this; -1: all
  int fail_heap_alloc = 0;       // the n-th call fails, counted from 1; 0: none
  int fail_local_alloc = 0;
  int fail_local_lock = 0;
};

struct Counts {
  int files_opened = 0;
  int files_closed = 0;
  int reads = 0;
  uint64_t bytes_read = 0;  // delivered by all reads
  uintptr_t last_read_handle = 0;
  int heap_allocated = 0;
  int heap_released = 0;
  int local_allocated = 0;
  int local_released = 0;
  int locked = 0;
  int unlocked = 0;
  int unknown_releases = 0;  // a release of a block that is not live, or twice
};

// Starts a new plan and resets the counts.
void Arm(const Plan& plan);
const Counts& counts();

// True when every file opened was closed and every block released once.
bool Balanced();

}  // namespace fault
