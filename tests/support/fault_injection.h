// A link-time seam around the Windows operations and the C allocator for the
// unit tests: the test binary is linked with --wrap for each, so every call
// that the plug-in and the libwebp linked into it make passes through here,
// is counted, and can be made to fail. The plug-in's calls into libwebp that
// allocate pass through it too, so that a failed allocation is known by the
// call it fell in and what that call answered. Only while a test runs:
// before the first test, between tests and after the last, every call passes
// through uncounted, exit handlers' allocations included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fault {

struct Plan {
  bool fail_open = false;
  bool fail_size_query = false;
  bool fail_read = false;
  int fail_move_call = 0;          // only the n-th move of a file's position fails, from 1; 0: none
  int fail_read_call = 0;          // only the n-th read fails, counted from 1; 0: none
  int64_t deliver_at_most = -1;    // a read delivers no more than this; -1: all
  int cut_read_call = 0;           // only the n-th read is cut so, counted from 1; 0: every read
  uint32_t size_short_by = 0;      // the size query answers this much less: a file that grew since
  int snapshot_read_call = 0;      // before the n-th read, the largest live handle is copied
  bool snapshot_at_close = false;  // or when a file is closed
  // A new handle's bytes are set to 0xA5, so that a snapshot of one not
  // yet written compares as bytes, not as memory no one wrote.
  bool fill_new_handles = false;
  int fail_heap_alloc = 0;         // the n-th HeapAlloc or HeapReAlloc fails, from 1; 0: none
  int fail_local_alloc = 0;
  int fail_local_lock = 0;
  int fail_allocation = 0;  // the n-th malloc, calloc or realloc of the plug-in or libwebp
  // Every allocation of at least this many bytes that a call into libwebp
  // makes fails; 0: none.
  size_t fail_libwebp_allocations_of = 0;
};

// Where the planned allocation failure fell.
enum class Site {
  None,         // nowhere: the load made fewer allocations
  InputBuffer,  // HeapAlloc or HeapReAlloc: the buffer a file is read into
  Handle,       // LocalAlloc: a bitmap handle
  Libwebp,      // a call of the plug-in's into libwebp, named in failed_in
  Elsewhere,
};

// A call of the plug-in's into libwebp that allocates: WebPDecode,
// WebPIDecode, WebPIUpdate or WebPDemuxInternal (which WebPDemux calls), and
// its answer: the status it returned, or NoStatus for a call that returns a
// pointer and returned null.
constexpr int NoStatus = -1;
struct LibwebpCall {
  const char* name = nullptr;
  int status = NoStatus;
};

struct Counts {
  int files_opened = 0;
  int files_closed = 0;
  int reads = 0;
  size_t largest_read_request = 0;  // bytes one read asked for
  bool read_cut = false;            // a read delivered less than asked, as planned
  std::vector<uint32_t> delivered;  // by each read, in turn
  std::vector<uint64_t> read_from;  // the file offset each read started at
  uint64_t bytes_read = 0;          // delivered by all reads
  int moves = 0;                    // of a file's position
  uintptr_t last_read_handle = 0;
  int heap_allocated = 0;
  int heap_requests = 0;            // HeapAlloc and HeapReAlloc calls, failed ones included
  int heap_released = 0;
  size_t largest_heap_request = 0;  // bytes, whether or not the request succeeded
  int local_allocated = 0;
  int local_released = 0;
  size_t largest_local_request = 0;             // bytes, whether or not the request succeeded
  std::vector<uint8_t> largest_local_snapshot;  // as snapshot_read_call or _at_close planned
  int locked = 0;
  int unlocked = 0;
  int unknown_releases = 0;       // a release of a block that is not live, or twice
  int allocations = 0;            // malloc, calloc and realloc calls, failed ones included
  Site failed_site = Site::None;  // where the planned allocation failure fell
  LibwebpCall failed_in;          // the libwebp call it fell in, and what that call answered
  int libwebp_out_of_memory = 0;  // libwebp calls that answered VP8_STATUS_OUT_OF_MEMORY
};

// One failure of reading a file, planned alone, and the answer every load
// from that file gives: the picture loads and the information load alike.
struct ReadFault {
  const char* name;
  Plan plan;
  int32_t result;   // the load's result code
  bool input_held;  // the load got its input (and reports its progress)
};

// The failures of a file's open, size query, buffer and read, in the order a
// load meets them.
std::vector<ReadFault> ReadFaults();

// Starts a new plan and resets the counts.
void Arm(const Plan& plan);
const Counts& counts();

// True when every file opened was closed, every block released once, and
// every C allocator block taken since Arm freed (libwebp's own included).
bool Balanced();

}  // namespace fault
