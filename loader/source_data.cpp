// The bytes a load works on, and their release.
#include "loader/source_data.h"

#include "platform/platform.h"

SourceData MemorySource(const void* data, uint32_t size) {
  return SourceData{static_cast<const uint8_t*>(data), size, nullptr};
}

void ReleaseSource(SourceData* source) {
  if (source->owned != nullptr) {
    HeapFree(GetProcessHeap(), 0, source->owned);
    source->owned = nullptr;
  }
}
