// Narrow text from the ANSI code page, widened to UTF-16.
#include "plugin/ansi_text.h"

#include "platform/platform.h"

int AnsiToWide(const char* text, char16_t* wide, int capacity) {
  const int count =
      MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, -1, AsWideText(wide), capacity);
  if (count != 0 || GetLastError() != ERROR_INVALID_FLAGS) return count;
  // With UTF-8 as the ANSI code page, Windows refuses MB_PRECOMPOSED. Convert
  // strictly then: a malformed byte fails the conversion rather than
  // becoming U+FFFD, which could name another file.
  return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, -1, AsWideText(wide), capacity);
}
