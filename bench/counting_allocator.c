// Replacements of glibc's allocation functions that forward to glibc's own
// (__libc_*) and count each block at malloc_usable_size. The blocks stay
// glibc's, so malloc_usable_size itself needs no replacement. Every function
// that hands out or takes back a block is replaced, else the counts would not
// balance.
#include "bench/counting_allocator.h"

#include <errno.h>
#include <malloc.h>
#include <stdatomic.h>
#include <stdint.h>

void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void* __libc_pvalloc(size_t size);
void __libc_free(void* block);

// The build hides symbols by default; these must be visible for the shared
// libraries to bind to them.
#define REPLACEMENT __attribute__((visibility("default")))

static atomic_size_t live_bytes;
static atomic_size_t peak_bytes;

static void* Counted(void* block) {
  if (block == NULL) return NULL;
  const size_t size = malloc_usable_size(block);
  const size_t live = atomic_fetch_add_explicit(&live_bytes, size, memory_order_relaxed) + size;
  size_t peak = atomic_load_explicit(&peak_bytes, memory_order_relaxed);
  while (live > peak && !atomic_compare_exchange_weak_explicit(
                            &peak_bytes, &peak, live, memory_order_relaxed, memory_order_relaxed)) {
  }
  return block;
}

static void Uncount(void* block) {
  if (block != NULL) {
    atomic_fetch_sub_explicit(&live_bytes, malloc_usable_size(block), memory_order_relaxed);
  }
}

size_t CountedLiveBytes(void) { return atomic_load_explicit(&live_bytes, memory_order_relaxed); }
size_t CountedPeakBytes(void) { return atomic_load_explicit(&peak_bytes, memory_order_relaxed); }
void RestartCountedPeak(void) {
  atomic_store_explicit(&peak_bytes, CountedLiveBytes(), memory_order_relaxed);
}

REPLACEMENT void* malloc(size_t size) { return Counted(__libc_malloc(size)); }
REPLACEMENT void* calloc(size_t count, size_t size) { return Counted(__libc_calloc(count, size)); }
REPLACEMENT void* memalign(size_t alignment, size_t size) {
  return Counted(__libc_memalign(alignment, size));
}
REPLACEMENT void* aligned_alloc(size_t alignment, size_t size) {
  return Counted(__libc_memalign(alignment, size));
}
REPLACEMENT void* valloc(size_t size) { return Counted(__libc_valloc(size)); }
REPLACEMENT void* pvalloc(size_t size) { return Counted(__libc_pvalloc(size)); }

REPLACEMENT void free(void* block) {
  Uncount(block);
  __libc_free(block);
}

REPLACEMENT void* realloc(void* block, size_t size) {
  const size_t old_size = block != NULL ? malloc_usable_size(block) : 0;
  void* moved = __libc_realloc(block, size);
  // Null with a block and size 0 means glibc freed it; null otherwise means
  // the old block is untouched.
  if (moved == NULL && !(block != NULL && size == 0)) return NULL;
  atomic_fetch_sub_explicit(&live_bytes, old_size, memory_order_relaxed);
  return Counted(moved);
}

REPLACEMENT void* reallocarray(void* block, size_t count, size_t size) {
  if (size != 0 && count > SIZE_MAX / size) {
    errno = ENOMEM;
    return NULL;
  }
  return realloc(block, count * size);
}

REPLACEMENT int posix_memalign(void** out, size_t alignment, size_t size) {
  if (alignment == 0 || alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
    return EINVAL;
  void* block = __libc_memalign(alignment, size);
  if (block == NULL) return ENOMEM;
  *out = Counted(block);
  return 0;
}
