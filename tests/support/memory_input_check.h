// Feeds bytes as memory input to the picture, information and detection
// entries linked into the program, releases what they return, and checks
// what must hold whatever the bytes are: the result codes, the returned
// header and bits, the out-parameters after a failure, the progress reports
// and the agreement between the entries. Shared by the fuzz target and the
// unit tests' sweeps; POSIX only (a returned handle is a malloc block).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol/host_types.h"

struct MemoryInputOutcome {
  int32_t picture_result = 0;  // GetPictureW
  int32_t info_result = 0;     // GetPictureInfoW
  PictureInfoRecord record{};  // as GetPictureInfoW left it
  int32_t width = 0;           // of the returned bitmap, on success
  int32_t height = 0;
  int32_t bit_count = 0;
  std::string violations;  // one line per broken rule; empty when all hold
};

// data must hold size readable bytes, and size must fit in 32 bits.
MemoryInputOutcome CheckMemoryInput(const uint8_t* data, size_t size);
