// The fault-injection seam: the wrapped Windows operations, allocator and libwebp calls.
#include "tests/support/fault_injection.h"

#include <gtest/gtest.h>
#include <webp/decode.h>
#include <unistd.h>
#include <webp/demux.h>

#include <cstring>
#include <map>
#include <set>

#include "platform/platform.h"
#include "protocol/host_types.h"

namespace fault {
namespace {

// The seam's state. It is made on first use and never destroyed: the wrapped
// allocator is called until the process ends, also by exit handlers that run
// after every static object is gone (the coverage runtime's dump among them).
struct Seam {
  Plan plan;
  Counts tally;
  std::set<void*> live_heap;
  std::map<void*, size_t> live_local;  // and their sizes
  std::set<void*> live_allocations;    // C allocator blocks taken since Arm
  int heap_calls = 0;
  int local_calls = 0;
  int lock_calls = 0;
  // Which allocator a C allocation comes through (HeapAlloc and HeapReAlloc
  // count as one), and the libwebp call it is made in, if any; whether the
  // planned failure fell in that call.
  bool in_heap_alloc = false;
  bool in_local_alloc = false;
  const char* libwebp_call = nullptr;
  bool failed_in_call = false;
  // Between a test's start and its end; outside, every call passes through
  // untouched and uncounted.
  bool in_test = false;
};

Seam& seam() {
  static Seam* const state = new Seam;
  return *state;
}

// The state while a test runs; null before the first, between and after.
Seam* Active() {
  Seam& state = seam();
  return state.in_test ? &state : nullptr;
}

// Every test starts with no fault planned, whatever the one before left, and
// nothing is failed or counted once it has ended.
class DisarmBetweenTests : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo& /*test*/) override {
    Arm({});
    seam().in_test = true;
  }
  void OnTestEnd(const testing::TestInfo& /*test*/) override {
    seam().in_test = false;
    Arm({});
  }
};
const bool disarm_registered = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new DisarmBetweenTests);
  return true;
}();

template <typename Live>
void Release(Seam* seam, Live* live, void* block, int* released) {
  if (live->erase(block) == 1) {
    ++*released;
  } else {
    ++seam->tally.unknown_releases;
  }
}

void* Taken(Seam* seam, void* block) {
  if (block != nullptr) seam->live_allocations.insert(block);
  return block;
}

// Whether the C allocation of size bytes that comes next is to fail, by
// counting it and by its size.
bool FailsNext(Seam* seam, size_t size) {
  const size_t refused = seam->plan.fail_libwebp_allocations_of;
  const bool too_large = refused != 0 && size >= refused && seam->libwebp_call != nullptr;
  return ++seam->tally.allocations == seam->plan.fail_allocation || too_large;
}

// The planned failure of a C allocation, noted where it falls.
void* FailAllocation(Seam* seam) {
  Site& site = seam->tally.failed_site;
  site = seam->in_heap_alloc             ? Site::InputBuffer
         : seam->in_local_alloc          ? Site::Handle
         : seam->libwebp_call != nullptr ? Site::Libwebp
                                         : Site::Elsewhere;
  seam->failed_in_call = site == Site::Libwebp;
  return nullptr;
}

int StatusOf(VP8StatusCode status) { return status; }
int StatusOf(const void* pointer) { return pointer == nullptr ? NoStatus : VP8_STATUS_OK; }

// Makes a call into libwebp, noting what it answered; a call made inside
// another passes through.
template <typename Answer, typename Call>
Answer ThroughLibwebp(const char* name, Call call) {
  Seam* seam = Active();
  if (seam == nullptr || seam->libwebp_call != nullptr) return call();
  seam->libwebp_call = name;
  const Answer answer = call();
  seam->libwebp_call = nullptr;
  const int status = StatusOf(answer);
  if (status == VP8_STATUS_OUT_OF_MEMORY) ++seam->tally.libwebp_out_of_memory;
  if (seam->failed_in_call) seam->tally.failed_in = {name, status};
  seam->failed_in_call = false;
  return answer;
}

// A request of size bytes from the process heap, made by call: counted, and
// failed as planned; the C allocation inside it is the input buffer's.
template <typename Call>
void* ThroughHeap(Seam* seam, size_t size, Call call) {
  if (size > seam->tally.largest_heap_request) seam->tally.largest_heap_request = size;
  if (++seam->heap_calls == seam->plan.fail_heap_alloc) return nullptr;
  seam->in_heap_alloc = true;
  void* block = call();
  seam->in_heap_alloc = false;
  return block;
}

// The bytes of the largest handle alive.
std::vector<uint8_t> LargestLocalBytes(const Seam& state) {
  const std::pair<void* const, size_t>* largest = nullptr;
  for (const auto& block : state.live_local) {
    if (largest == nullptr || block.second > largest->second) largest = &block;
  }
  if (largest == nullptr) return {};
  const auto* bytes = static_cast<const uint8_t*>(largest->first);
  return std::vector<uint8_t>(bytes, bytes + largest->second);
}

}  // namespace

void Arm(const Plan& plan) {
  Seam& state = seam();
  state.plan = plan;
  state.tally = Counts{};
  state.live_heap.clear();
  state.live_local.clear();
  state.live_allocations.clear();
  state.heap_calls = state.local_calls = state.lock_calls = 0;
}

const Counts& counts() { return seam().tally; }

std::vector<ReadFault> ReadFaults() {
  Plan open_fails, size_query_fails, buffer_fails, read_fails, cut_short;
  open_fails.fail_open = true;
  size_query_fails.fail_size_query = true;
  buffer_fails.fail_heap_alloc = 1;
  read_fails.fail_read = true;
  cut_short.deliver_at_most = 19;
  return {
      {"the open fails", open_fails, FileError, false},
      {"the size query fails", size_query_fails, FileError, false},
      {"the input buffer cannot be had", buffer_fails, OutOfMemory, false},
      {"the read fails", read_fails, FileError, false},
      {"the read delivers only 19 bytes", cut_short, BrokenData, true},
  };
}

bool Balanced() {
  const Seam& state = seam();
  const Counts& tally = state.tally;
  return tally.files_opened == tally.files_closed && state.live_heap.empty() &&
         state.live_local.empty() && state.live_allocations.empty() &&
         tally.locked == tally.unlocked && tally.unknown_releases == 0;
}

}  // namespace fault

extern "C" {
HANDLE __real_CreateFileW(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
DWORD __real_GetFileSize(HANDLE, LPDWORD);
BOOL __real_ReadFile(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);
BOOL __real_SetFilePointerEx(HANDLE, LARGE_INTEGER, PLARGE_INTEGER, DWORD);
BOOL __real_CloseHandle(HANDLE);
LPVOID __real_HeapAlloc(HANDLE, DWORD, SIZE_T);
LPVOID __real_HeapReAlloc(HANDLE, DWORD, LPVOID, SIZE_T);
BOOL __real_HeapFree(HANDLE, DWORD, LPVOID);
HLOCAL __real_LocalAlloc(UINT, SIZE_T);
LPVOID __real_LocalLock(HLOCAL);
BOOL __real_LocalUnlock(HLOCAL);
HLOCAL __real_LocalFree(HLOCAL);
void* __real_malloc(size_t);
void* __real_calloc(size_t, size_t);
void* __real_realloc(void*, size_t);
void __real_free(void*);
VP8StatusCode __real_WebPDecode(const uint8_t*, size_t, WebPDecoderConfig*);
WebPIDecoder* __real_WebPIDecode(const uint8_t*, size_t, WebPDecoderConfig*);
VP8StatusCode __real_WebPIUpdate(WebPIDecoder*, const uint8_t*, size_t);
WebPDemuxer* __real_WebPDemuxInternal(const WebPData*, int, WebPDemuxState*, int);

HANDLE __wrap_CreateFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                          DWORD creation, DWORD flags, HANDLE template_file) {
  fault::Seam* seam = fault::Active();
  if (seam != nullptr && seam->plan.fail_open) return INVALID_HANDLE_VALUE;
  HANDLE file = __real_CreateFileW(path, access, share, security, creation, flags, template_file);
  if (seam != nullptr && file != INVALID_HANDLE_VALUE) ++seam->tally.files_opened;
  return file;
}

DWORD __wrap_GetFileSize(HANDLE file, LPDWORD size_high) {
  const fault::Seam* seam = fault::Active();
  if (seam != nullptr && seam->plan.fail_size_query) {
    // What Windows reports for a failed query: the error value, with a last
    // error set (the stand-in's own failure path sets it the same way).
    return __real_GetFileSize(reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)), size_high);
  }
  const DWORD size = __real_GetFileSize(file, size_high);
  const uint32_t short_by = seam != nullptr ? seam->plan.size_short_by : 0;
  return size >= short_by ? size - short_by : size;
}

BOOL __wrap_ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD count_read,
                     LPOVERLAPPED overlapped) {
  fault::Seam* seam = fault::Active();
  if (seam == nullptr) return __real_ReadFile(file, buffer, count, count_read, overlapped);
  const fault::Plan& plan = seam->plan;
  fault::Counts& tally = seam->tally;
  ++tally.reads;
  if (count > tally.largest_read_request) tally.largest_read_request = count;
  tally.last_read_handle = reinterpret_cast<uintptr_t>(file);
  if (plan.fail_read || tally.reads == plan.fail_read_call) {
    *count_read = 0;
    return FALSE;
  }
  if (tally.reads == plan.snapshot_read_call)
    tally.largest_local_snapshot = fault::LargestLocalBytes(*seam);
  const bool cut = plan.cut_read_call == 0 || tally.reads == plan.cut_read_call;
  if (cut && plan.deliver_at_most >= 0 && count > plan.deliver_at_most) {
    count = static_cast<DWORD>(plan.deliver_at_most);
    tally.read_cut = true;
  }
  // A file handle here is a descriptor (the POSIX stand-in's).
  const off_t from = lseek(static_cast<int>(reinterpret_cast<intptr_t>(file)), 0, SEEK_CUR);
  const BOOL read = __real_ReadFile(file, buffer, count, count_read, overlapped);
  tally.bytes_read += *count_read;
  tally.delivered.push_back(*count_read);
  tally.read_from.push_back(static_cast<uint64_t>(from));
  return read;
}

BOOL __wrap_SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER new_position,
                             DWORD method) {
  fault::Seam* seam = fault::Active();
  if (seam != nullptr && ++seam->tally.moves == seam->plan.fail_move_call) return FALSE;
  return __real_SetFilePointerEx(file, distance, new_position, method);
}

BOOL __wrap_CloseHandle(HANDLE handle) {
  fault::Seam* seam = fault::Active();
  if (seam != nullptr) {
    ++seam->tally.files_closed;
    if (seam->plan.snapshot_at_close)
      seam->tally.largest_local_snapshot = fault::LargestLocalBytes(*seam);
  }
  return __real_CloseHandle(handle);
}

LPVOID __wrap_HeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
  fault::Seam* seam = fault::Active();
  if (seam == nullptr) return __real_HeapAlloc(heap, flags, size);
  ++seam->tally.heap_requests;
  void* block = fault::ThroughHeap(seam, size, [&] { return __real_HeapAlloc(heap, flags, size); });
  if (block != nullptr) {
    ++seam->tally.heap_allocated;
    seam->live_heap.insert(block);
  }
  return block;
}

// A block that grows counts as a request of its new size; where it cannot,
// it stays as it was.
LPVOID __wrap_HeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T size) {
  fault::Seam* seam = fault::Active();
  if (seam == nullptr) return __real_HeapReAlloc(heap, flags, block, size);
  ++seam->tally.heap_requests;
  if (seam->live_heap.count(block) == 0) ++seam->tally.unknown_releases;
  void* grown =
      fault::ThroughHeap(seam, size, [&] { return __real_HeapReAlloc(heap, flags, block, size); });
  if (grown != nullptr) {
    seam->live_heap.erase(block);
    seam->live_heap.insert(grown);
  }
  return grown;
}

BOOL __wrap_HeapFree(HANDLE heap, DWORD flags, LPVOID block) {
  fault::Seam* seam = fault::Active();
  if (seam != nullptr) fault::Release(seam, &seam->live_heap, block, &seam->tally.heap_released);
  return __real_HeapFree(heap, flags, block);
}

HLOCAL __wrap_LocalAlloc(UINT flags, SIZE_T size) {
  fault::Seam* seam = fault::Active();
  if (seam == nullptr) return __real_LocalAlloc(flags, size);
  if (size > seam->tally.largest_local_request) seam->tally.largest_local_request = size;
  if (++seam->local_calls == seam->plan.fail_local_alloc) return nullptr;
  seam->in_local_alloc = true;
  HLOCAL block = __real_LocalAlloc(flags, size);
  seam->in_local_alloc = false;
  if (block != nullptr) {
    ++seam->tally.local_allocated;
    seam->live_local.emplace(block, size);
    if (seam->plan.fill_new_handles) memset(block, 0xA5, size);
  }
  return block;
}

LPVOID __wrap_LocalLock(HLOCAL memory) {
  fault::Seam* seam = fault::Active();
  if (seam != nullptr) {
    if (++seam->lock_calls == seam->plan.fail_local_lock) return nullptr;
    ++seam->tally.locked;
  }
  return __real_LocalLock(memory);
}

BOOL __wrap_LocalUnlock(HLOCAL memory) {
  fault::Seam* seam = fault::Active();
  if (seam != nullptr) ++seam->tally.unlocked;
  return __real_LocalUnlock(memory);
}

HLOCAL __wrap_LocalFree(HLOCAL memory) {
  fault::Seam* seam = fault::Active();
  if (seam != nullptr) fault::Release(seam, &seam->live_local, memory, &seam->tally.local_released);
  return __real_LocalFree(memory);
}

// The n-th call fails, and those that the plan's size refuses; a failed
// realloc leaves the block as it was. A block freed that was taken before the
// plan started is not counted.
void* __wrap_malloc(size_t size) {
  fault::Seam* seam = fault::Active();
  if (seam == nullptr) return __real_malloc(size);
  if (fault::FailsNext(seam, size)) return fault::FailAllocation(seam);
  return fault::Taken(seam, __real_malloc(size));
}

void* __wrap_calloc(size_t count, size_t size) {
  fault::Seam* seam = fault::Active();
  if (seam == nullptr) return __real_calloc(count, size);
  if (fault::FailsNext(seam, count * size)) return fault::FailAllocation(seam);
  return fault::Taken(seam, __real_calloc(count, size));
}

void* __wrap_realloc(void* block, size_t size) {
  fault::Seam* seam = fault::Active();
  if (seam == nullptr) return __real_realloc(block, size);
  if (fault::FailsNext(seam, size)) return fault::FailAllocation(seam);
  void* moved = __real_realloc(block, size);
  if (moved != nullptr || size == 0) seam->live_allocations.erase(block);
  return fault::Taken(seam, moved);
}

void __wrap_free(void* block) {
  fault::Seam* seam = fault::Active();
  if (seam != nullptr) seam->live_allocations.erase(block);
  __real_free(block);
}

VP8StatusCode __wrap_WebPDecode(const uint8_t* data, size_t size, WebPDecoderConfig* config) {
  return fault::ThroughLibwebp<VP8StatusCode>(
      "WebPDecode", [&] { return __real_WebPDecode(data, size, config); });
}

WebPIDecoder* __wrap_WebPIDecode(const uint8_t* data, size_t size, WebPDecoderConfig* config) {
  return fault::ThroughLibwebp<WebPIDecoder*>(
      "WebPIDecode", [&] { return __real_WebPIDecode(data, size, config); });
}

VP8StatusCode __wrap_WebPIUpdate(WebPIDecoder* decoder, const uint8_t* data, size_t size) {
  return fault::ThroughLibwebp<VP8StatusCode>(
      "WebPIUpdate", [&] { return __real_WebPIUpdate(decoder, data, size); });
}

WebPDemuxer* __wrap_WebPDemuxInternal(const WebPData* data, int allow_partial,
                                      WebPDemuxState* state, int version) {
  return fault::ThroughLibwebp<WebPDemuxer*>(
      "WebPDemux", [&] { return __real_WebPDemuxInternal(data, allow_partial, state, version); });
}
}
