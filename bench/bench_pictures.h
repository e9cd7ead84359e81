// The pictures the benchmark loads, made with libwebp's encoder on the first
// run and kept in the build folder, so that reruns do not encode again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"

struct BenchPicture {
  std::string name;  // as it appears in the benchmarks' names
  std::string path;  // the cached file, which the file loads read
  Bytes bytes;       // the same bytes, for the memory loads
};

// 4000 x 3000 lossy opaque, lossy with alpha, lossless of about 6 MB and
// lossless with grain of over 20 MB; a 100-frame animation; a 64 x 64 lossy
// picture for the per-call overhead.
std::vector<BenchPicture> LoadBenchPictures(const std::string& cache_folder);

// An animation whose picture load the benchmark counts: laid out frame by
// frame on the first run and kept beside the pictures, zeros where a frame
// holds only its headers and its bitstream's first bytes (sparse on disk).
// libwebp's demuxer takes each whole, and its first frame decodes.
struct BenchAnimation {
  std::string name;
  std::string path;
  uint64_t size;  // the file's
  int frames;
  int width;  // of the canvas and of every frame
  int height;
};

// 256 MiB of 640 x 480 lossy frames of about 600 KB, the first encoded and
// the others its headers and first bitstream bytes; some 45 MB of 1280 x 960
// lossy frames with alpha, each the same encoded frame; 100,000 frames of
// 1 x 1. Throws where one cannot be written or libwebp refuses it.
std::vector<BenchAnimation> LoadBenchAnimations(const std::string& cache_folder);
