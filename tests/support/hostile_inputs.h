// WebP files whose headers promise more than the bytes hold: pictures far
// larger than their data, animations on enormous canvases with frames that
// are missing or run past the end, chunk and RIFF sizes that disagree with
// the file. Each comes with the answers the plug-in must give it. Used by the
// unit tests and as seeds for the fuzz target.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/fixtures.h"

struct HostileInput {
  const char* name;
  Bytes bytes;
  int32_t info_result;  // GetPictureInfoW
  int32_t info_width;   // when info_result is 0
  int32_t info_height;
  int32_t picture_result;  // GetPictureW
  // Whether the picture load allocates the bitmap's handles: only when every
  // header of the bitstream is sound and the data behind them runs out later.
  bool allocates_handles;
  // Whether libwebp's decode says it ran out of memory, though it did not:
  // libwebp 1.6.0 says so of a damaged alpha chunk.
  bool libwebp_says_out_of_memory = false;
};

std::vector<HostileInput> HostileInputs();
