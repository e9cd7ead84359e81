// The plug-in under test, loaded once per test program the way a host loads
// it: webp.spha beside the program, or the file named by WEBP_SPHA_PATH.
#pragma once

#include <cstdlib>

#include "tools/plugin_library.h"

inline PluginLibrary& LoadedPlugin() {
  static PluginLibrary library([] {
    const char* path = getenv("WEBP_SPHA_PATH");
    return path != nullptr ? std::string(path) : DefaultPluginPath();
  }());
  return library;
}
