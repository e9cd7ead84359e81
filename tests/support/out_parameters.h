// What a failed picture load leaves in the host's handle out-parameters,
// the loader's one rule: where a handle of the bitmap cannot be had, the
// header out-parameter is null, and the bits out-parameter too once the
// header handle was had (the bits handle, or a lock, failed); every other
// failure, whatever its code, leaves both as the host passed them.
#pragma once

#include "tests/support/fault_injection.h"
#include "tests/support/host_calls.h"

enum class HandleFailure {
  None,        // no handle failed: the failure lies elsewhere
  Header,      // the header handle could not be had
  BitsOrLock,  // the bits handle could not be had, or a handle locked
};

struct OutParameters {
  HLOCAL header;
  HLOCAL bits;
  bool operator==(const OutParameters& other) const {
    return header == other.header && bits == other.bits;
  }
};

// What a call that started with StaleHeader and StaleBits is left with.
inline OutParameters OwedAfterFailure(HandleFailure failure) {
  switch (failure) {
    case HandleFailure::Header:
      return {nullptr, StaleBits};
    case HandleFailure::BitsOrLock:
      return {nullptr, nullptr};
    case HandleFailure::None:
      break;
  }
  return {StaleHeader, StaleBits};
}

// Which handle, if any, the allocation that failed in the last load was:
// the header's is asked for first.
inline HandleFailure FailedHandle(const fault::Counts& counts) {
  if (counts.failed_site != fault::Site::Handle) return HandleFailure::None;
  return counts.local_allocated == 0 ? HandleFailure::Header : HandleFailure::BitsOrLock;
}
