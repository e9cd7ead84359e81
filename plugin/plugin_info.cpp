// The information strings and the about box.
#include "plugin/plugin_info.h"

#include <cstring>

#include "platform/platform.h"
#include "plugin/ansi_text.h"
#include "plugin/exports.h"

namespace {

// Indexed from 0: interface identifier, description, file-name pattern and
// the display name of that file type.
constexpr const char* PluginInfoStrings[] = {"00IN", PluginDescription, "*.WEBP", "WebP"};
constexpr uint32_t PluginInfoCount = sizeof PluginInfoStrings / sizeof PluginInfoStrings[0];

// Both information entries copy through this, never by calling each other:
// an exported name may resolve to another module's entry.
int32_t CopyInfoString(int32_t index, char* buffer, int32_t size) {
  if (size <= 0) return 0;
  if (static_cast<uint32_t>(index) >= PluginInfoCount) {
    buffer[0] = 0;
    return 0;
  }
  const char* text = PluginInfoStrings[index];
  const size_t length = strlen(text);
  const int32_t stored =
      length < static_cast<size_t>(size) ? static_cast<int32_t>(length) : size - 1;
  memcpy(buffer, text, static_cast<size_t>(stored));
  buffer[stored] = 0;
  return stored;
}

}  // namespace

int32_t GetPluginInfo(int32_t index, char* buffer, int32_t size) {
  return CopyInfoString(index, buffer, size);
}

int32_t GetPluginInfoW(int32_t index, char16_t* buffer, int32_t capacity) {
  char narrow[NarrowInfoCapacity];
  char16_t wide[NarrowInfoCapacity];
  const int converted = CopyInfoString(index, narrow, NarrowInfoCapacity) == 0
                            ? 0
                            : AnsiToWide(narrow, wide, NarrowInfoCapacity);
  if (capacity <= 0) return 0;
  if (converted == 0) {
    buffer[0] = 0;
    return 0;
  }
  const int32_t length = converted - 1;  // without the terminator
  const int32_t stored = length < capacity ? length : capacity - 1;
  memcpy(buffer, wide, static_cast<size_t>(stored) * sizeof(char16_t));
  buffer[stored] = 0;
  buffer[capacity - 1] = 0;
  return stored;
}

int32_t ConfigurationDlg(HWND owner, int32_t request) {
  if (request != AboutRequest) return NotImplemented;
  MessageBoxW(owner, AsWideText(AboutText), AsWideText(AboutCaption), MB_OK);
  return Success;
}
