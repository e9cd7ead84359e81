// Narrow (ANSI code page) paths are widened before they reach the loader.
#pragma once

constexpr int PathCapacity = 260;  // 259 characters and the terminator

// Converts path into wide. A path that cannot be converted whole (too long,
// or not valid in the code page) becomes the empty path, which no file has:
// a truncated path could name another file.
void WidenPath(const char* path, char16_t (&wide)[PathCapacity]);
