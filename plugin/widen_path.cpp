#include "plugin/widen_path.h"

#include "plugin/ansi_text.h"

void WidenPath(const char* path, char16_t (&wide)[PathCapacity]) {
  wide[0] = 0;
  if (AnsiToWide(path, wide, PathCapacity) == 0) {
    wide[0] = 0;
  }
  wide[PathCapacity - 1] = 0;
}
