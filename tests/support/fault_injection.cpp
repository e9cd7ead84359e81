#include "tests/support/fault_injection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "platform/platform.h"
#include "protocol/host_types.h"

namespace fault {
namespace {

Plan plan;
Counts tally;
std::set<void*> live_heap;
std::map<void*, size_t> live_local;  // and their sizes
std::set<void*> live_allocations;    // C allocator blocks taken since Arm
int heap_calls = 0;
int local_calls = 0;
int lock_calls = 0;

// Every test starts with no fault planned, whatever the one before left.
class DisarmBetweenTests : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo& /*test*/) override { Arm({}); }
};
const bool disarm_registered = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new DisarmBetweenTests);
  return true;
}();

template <typename Live>
void Release(Live* live, void* block, int* released) {
  if (live->erase(block) == 1) {
    ++*released;
  } else {
    ++tally.unknown_releases;
  }
}

void* Taken(void* block) {
  if (block != nullptr) live_allocations.insert(block);
  return block;
}

// The bytes of the largest handle alive.
std::vector<uint8_t> LargestLocalBytes() {
  const std::pair<void* const, size_t>* largest = nullptr;
  for (const auto& block : live_local) {
    if (largest == nullptr || block.second > largest->second) largest = &block;
  }
  if (largest == nullptr) return {};
  const auto* bytes = static_cast<const uint8_t*>(largest->first);
  return std::vector<uint8_t>(bytes, bytes + largest->second);
}

}  // namespace

void Arm(const Plan& next) {
  plan = next;
  tally = Counts{};
  live_heap.clear();
  live_local.clear();
  live_allocations.clear();
  heap_calls = local_calls = lock_calls = 0;
}

const Counts& counts() { return tally; }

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
  return tally.files_opened == tally.files_closed && live_heap.empty() && live_local.empty() &&
         live_allocations.empty() && tally.locked == tally.unlocked && tally.unknown_releases == 0;
}

}  // namespace fault

using fault::plan;
using fault::tally;

extern "C" {
HANDLE __real_CreateFileW(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
DWORD __real_GetFileSize(HANDLE, LPDWORD);
BOOL __real_ReadFile(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);
BOOL __real_CloseHandle(HANDLE);
LPVOID __real_HeapAlloc(HANDLE, DWORD, SIZE_T);
BOOL __real_HeapFree(HANDLE, DWORD, LPVOID);
HLOCAL __real_LocalAlloc(UINT, SIZE_T);
LPVOID __real_LocalLock(HLOCAL);
BOOL __real_LocalUnlock(HLOCAL);
HLOCAL __real_LocalFree(HLOCAL);
void* __real_malloc(size_t);
void* __real_calloc(size_t, size_t);
void* __real_realloc(void*, size_t);
void __real_free(void*);

HANDLE __wrap_CreateFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                          DWORD creation, DWORD flags, HANDLE template_file) {
  if (plan.fail_open) return INVALID_HANDLE_VALUE;
  HANDLE file = __real_CreateFileW(path, access, share, security, creation, flags, template_file);
  if (file != INVALID_HANDLE_VALUE) ++tally.files_opened;
  return file;
}

DWORD __wrap_GetFileSize(HANDLE file, LPDWORD size_high) {
  if (plan.fail_size_query) {
    // What Windows reports for a failed query: the error value, with a last
    // error set (the stand-in's own failure path sets it the same way).
    return __real_GetFileSize(reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)), size_high);
  }
  const DWORD size = __real_GetFileSize(file, size_high);
  return size >= plan.size_short_by ? size - plan.size_short_by : size;
}

BOOL __wrap_ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD count_read,
                     LPOVERLAPPED overlapped) {
  ++tally.reads;
  tally.last_read_handle = reinterpret_cast<uintptr_t>(file);
  if (plan.fail_read || tally.reads == plan.fail_read_call) {
    *count_read = 0;
    return FALSE;
  }
  if (tally.reads == plan.snapshot_read_call)
    tally.largest_local_snapshot = fault::LargestLocalBytes();
  const bool cut = plan.cut_read_call == 0 || tally.reads == plan.cut_read_call;
  if (cut && plan.deliver_at_most >= 0 && count > plan.deliver_at_most) {
    count = static_cast<DWORD>(plan.deliver_at_most);
  }
  const BOOL read = __real_ReadFile(file, buffer, count, count_read, overlapped);
  tally.bytes_read += *count_read;
  return read;
}

BOOL __wrap_CloseHandle(HANDLE handle) {
  ++tally.files_closed;
  return __real_CloseHandle(handle);
}

LPVOID __wrap_HeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
  if (++fault::heap_calls == plan.fail_heap_alloc) return nullptr;
  void* block = __real_HeapAlloc(heap, flags, size);
  if (block != nullptr) {
    ++tally.heap_allocated;
    fault::live_heap.insert(block);
  }
  return block;
}

BOOL __wrap_HeapFree(HANDLE heap, DWORD flags, LPVOID block) {
  fault::Release(&fault::live_heap, block, &tally.heap_released);
  return __real_HeapFree(heap, flags, block);
}

HLOCAL __wrap_LocalAlloc(UINT flags, SIZE_T size) {
  if (size > tally.largest_local_request) tally.largest_local_request = size;
  if (++fault::local_calls == plan.fail_local_alloc) return nullptr;
  HLOCAL block = __real_LocalAlloc(flags, size);
  if (block != nullptr) {
    ++tally.local_allocated;
    fault::live_local.emplace(block, size);
  }
  return block;
}

LPVOID __wrap_LocalLock(HLOCAL memory) {
  if (++fault::lock_calls == plan.fail_local_lock) return nullptr;
  ++tally.locked;
  return __real_LocalLock(memory);
}

BOOL __wrap_LocalUnlock(HLOCAL memory) {
  ++tally.unlocked;
  return __real_LocalUnlock(memory);
}

HLOCAL __wrap_LocalFree(HLOCAL memory) {
  fault::Release(&fault::live_local, memory, &tally.local_released);
  return __real_LocalFree(memory);
}

// Only the n-th call fails; a failed realloc leaves the block as it was. A
// block freed that was taken before the plan started is not counted.
void* __wrap_malloc(size_t size) {
  if (++tally.allocations == plan.fail_allocation) return nullptr;
  return fault::Taken(__real_malloc(size));
}

void* __wrap_calloc(size_t count, size_t size) {
  if (++tally.allocations == plan.fail_allocation) return nullptr;
  return fault::Taken(__real_calloc(count, size));
}

void* __wrap_realloc(void* block, size_t size) {
  if (++tally.allocations == plan.fail_allocation) return nullptr;
  void* moved = __real_realloc(block, size);
  if (moved != nullptr || size == 0) fault::live_allocations.erase(block);
  return fault::Taken(moved);
}

void __wrap_free(void* block) {
  fault::live_allocations.erase(block);
  __real_free(block);
}
}
