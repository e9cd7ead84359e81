// Writes the fuzz target's seed corpus: still pictures lossy and lossless,
// with and without alpha, animations, the crafted hostile headers and the
// crafted animations, one file each in the directory given, and the
// comma-separated list of their paths that libFuzzer's -seed_inputs=@LIST
// reads.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/crafted_animations.h"
#include "tests/support/fixtures.h"
#include "tests/support/hostile_inputs.h"

namespace {

// Builds a fixed set of WebP files in memory, each under its own name, then writes them out as the
// starting inputs of a fuzzing run. Seeds() does all the making; main() replaces the directory,
// writes the seeds in order and gathers their paths as it goes. The list goes out last, after
// every seed has been written, and a failed write stops the program at once with status 1.
struct Seed {
  std::string name;
  Bytes bytes;
};

std::vector<Seed> Seeds() {
  std::vector<Seed> seeds;
  struct Size {
    int width, height;
  };
  // Four sizes, with and without alpha, in two codings make 16 seeds: Size{3, 2} with alpha gives
  // lossy-3x2-alpha and lossless-3x2-alpha.
  for (const Size size : {Size{1, 1}, Size{3, 2}, Size{16, 16}, Size{33, 17}}) {
    for (const bool alpha : {false, true}) {
      const Image image = MakePattern(size.width, size.height, alpha);
      const std::string name =
          std::to_string(size.width) + "x" + std::to_string(size.height) + (alpha ? "-alpha" : "");
      seeds.push_back({"lossy-" + name, EncodeLossy(image)});
      seeds.push_back({"lossless-" + name, EncodeLossless(image)});
    }
  }
  seeds.push_back({"lossy-quality-5", EncodeLossy(MakePattern(24, 24, true), 5)});
  for (const bool lossless : {false, true}) {
    const std::string kind = lossless ? "lossless" : "lossy";
    seeds.push_back({"animation-" + kind,
                     EncodeAnimation({MakePattern(16, 12, true, 1), MakePattern(16, 12, true, 2),
                                      MakePattern(16, 12, true, 3)},
                                     lossless)});
  }
  // The offsets are even because WebP stores a frame's position halved.
  seeds.push_back({"animation-placed-frames",
                   MuxAnimation(40, 30,
                                {{EncodeLossy(MakePattern(10, 6, false)), 4, 2},
                                 {EncodeLossless(MakePattern(20, 10, true)), 10, 20}})});
  int index = 0;
  for (HostileInput& hostile : HostileInputs()) {
    seeds.push_back({"hostile-" + std::to_string(++index), std::move(hostile.bytes)});
  }
  // Counting restarts at 1; the prefix keeps the names apart, as two seeds of one name would share
  // a file.
  index = 0;
  for (CraftedAnimation& animation : CraftedAnimations()) {
    seeds.push_back({"crafted-animation-" + std::to_string(++index), std::move(animation.bytes)});
  }
  return seeds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s DIRECTORY LIST\n", argv[0]);
    return 2;
  }
  const std::filesystem::path directory = std::filesystem::absolute(argv[1]);
  // Everything in the directory goes, not only earlier seeds, so a seed no longer made cannot
  // linger.
  std::filesystem::remove_all(directory);
  std::filesystem::create_directories(directory);
  std::string list;
  for (const Seed& seed : Seeds()) {
    const std::string path = (directory / (seed.name + ".webp")).string();
    if (!WriteFile(path, seed.bytes)) {
      fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    list += (list.empty() ? "" : ",") + path;
  }
  if (!WriteFile(argv[2], Bytes(list.begin(), list.end()))) {
    fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
