// Animations the encoder made, and animations put together by hand, one for
// each check libwebp's demuxer makes of a complete file, sound and refused,
// each with the answer the demuxer gives it: for the tests that pin the loader's walk of an
// animation's frames to WebPDemux, and for the fuzz target's seeds.
#pragma once

#include <vector>

#include "tests/support/fixtures.h"

struct CraftedAnimation {
  const char* name;
  Bytes bytes;
  bool demuxed;  // WebPDemux gives a first frame
};

std::vector<CraftedAnimation> CraftedAnimations();
