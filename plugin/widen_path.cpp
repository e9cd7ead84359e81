#include "plugin/widen_path.h"

#include "platform/platform.h"

void WidenPath(const char* path, char16_t (&wide)[PathCapacity]) {
  wide[0] = 0;
  if (MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, path, -1, AsWideText(wide), PathCapacity) == 0) {
    wide[0] = 0;
  }
  wide[PathCapacity - 1] = 0;
}
