// WidenPath: a narrow path converted whole into the wide path the loader
// takes, or the empty path.
#include "plugin/widen_path.h"

#include "plugin/ansi_text.h"

void WidenPath(const char* path, char16_t (&wide)[PathCapacity]) {
  // A conversion that succeeds ends the path with its terminator within the
  // capacity; one that fails may have written part of it, so it is emptied.
  if (AnsiToWide(path, wide, PathCapacity) == 0) wide[0] = 0;
}
