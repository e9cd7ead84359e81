// The pictures the benchmark loads, made with libwebp's encoder on the first
// run and kept in the build folder, so that reruns do not encode again.
#pragma once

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
