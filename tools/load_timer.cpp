// Times whole picture loads through a built plug-in, loaded the way a host
// loads it; the same program builds for POSIX and for Windows, so a Windows
// DLL under Wine and the native library can be timed on the same files.
//
//   webp-load-timer [--plugin PATH] [--rounds N] FILE...
//
// For each file: its bytes are read into memory once, then GetPictureW loads
// them N times (memory input); the median, fastest and slowest load are
// printed in milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/file_bytes.h"
#include "tools/plugin_library.h"

namespace {

// One load in milliseconds, or a negative value when it fails.
double TimeOneLoad(const PluginEntries& plugin, const std::vector<uint8_t>& bytes) {
  HLOCAL header = nullptr, bits = nullptr;
  const auto start = std::chrono::steady_clock::now();
  const int32_t result = plugin.GetPictureW(reinterpret_cast<const char16_t*>(bytes.data()),
                                            static_cast<int32_t>(bytes.size()), MemoryFlag, &header,
                                            &bits, nullptr, 0);
  const auto end = std::chrono::steady_clock::now();
  if (result != 0) return -1;
  ReleaseHostHandle(header);
  ReleaseHostHandle(bits);
  return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  std::string plugin_path = DefaultPluginPath();
  int rounds = 11;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--plugin" && i + 1 < argc) {
      plugin_path = argv[++i];
    } else if (word == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, atoi(argv[++i]));
    } else {
      files.push_back(word);
    }
  }
  if (files.empty()) {
    fputs("usage: webp-load-timer [--plugin PATH] [--rounds N] FILE...\n", stderr);
    return 2;
  }
  PluginLibrary library(plugin_path);
  if (!library.ok()) {
    fprintf(stderr, "webp-load-timer: %s\n", library.error().c_str());
    return 1;
  }
  for (const std::string& path : files) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, &bytes)) {
      fprintf(stderr, "webp-load-timer: cannot read %s\n", path.c_str());
      return 1;
    }
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
      const double milliseconds = TimeOneLoad(library.entries(), bytes);
      if (milliseconds < 0) {
        fprintf(stderr, "webp-load-timer: %s does not load\n", path.c_str());
        return 1;
      }
      times.push_back(milliseconds);
    }
    std::sort(times.begin(), times.end());
    printf("%s: median %.3f ms, fastest %.3f ms, slowest %.3f ms (%d loads)\n", path.c_str(),
           times[times.size() / 2], times.front(), times.back(), rounds);
  }
  return 0;
}
