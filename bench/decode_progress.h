// How a still's decode spreads over its file's bytes, and the least a load
// can take whose bytes arrive at a rate.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/fixtures.h"

// A point of a decode: with the file's first `held` bytes, `done` of the
// whole decode's time is spent.
struct DecodeProgress {
  uint64_t held;
  double done;
};

// libwebp's incremental decoder, into rows of its own in the plug-in's
// colour space, given the file's first start_bytes and then the rest in
// `pieces` even pieces, all from memory: the share of the decode's time
// spent after each update, the decoder's deletion and the rows' release
// last, so that the last point is (file size, 1 − the deletion's share).
// Each share is the median of `rounds` rounds'. Empty where the decoder
// does not finish.
std::vector<DecodeProgress> MeasureDecodeProgress(const Bytes& file, uint64_t start_bytes,
                                                  int pieces, int rounds);

// The least time a load can take whose file's bytes arrive one after another
// at rate bytes a second from its start, when its decode takes `decode`
// seconds spread as progress says: nothing is decoded before start_bytes
// are in, and what is left of the decode after a point needs bytes beyond
// it, so it ends no sooner than those bytes arrive and that much later. The
// longer of start + decode and, at each point, its bytes' arrival plus what
// remains.
double ArrivalFloorSeconds(const std::vector<DecodeProgress>& progress, uint64_t start_bytes,
                           double rate, double decode);
