// The information strings and the about box.
#include "plugin/plugin_info.h"

#include <cstring>

#include "platform/platform.h"
#include "plugin/exports.h"

namespace {

// Indexed from 0: interface identifier, description, file-name pattern and
// the display name of that file type; narrow, and the same ASCII text wide,
// which is what widening it through any ANSI code page gives.
constexpr const char* PluginInfoStrings[] = {"00IN", PluginDescription, "*.WEBP", "WebP"};
constexpr const char16_t* WidePluginInfoStrings[] = {u"00IN", WidePluginDescription, u"*.WEBP",
                                                     u"WebP"};
constexpr uint32_t PluginInfoCount = sizeof PluginInfoStrings / sizeof PluginInfoStrings[0];
static_assert(sizeof WidePluginInfoStrings / sizeof WidePluginInfoStrings[0] == PluginInfoCount,
              "the same strings in both forms");

// Copies the string at index, as much as fits with its terminator, into a
// buffer of capacity characters, and returns the characters stored before
// the terminator; an index outside the table stores the empty string. Both
// entries share this and never call each other's exported name: that name
// may resolve to another module's entry.
template <typename Char>
int32_t CopyInfoString(const Char* const (&strings)[PluginInfoCount], int32_t index, Char* buffer,
                       int32_t capacity) {
  if (capacity <= 0) return 0;
  if (static_cast<uint32_t>(index) >= PluginInfoCount) {
    buffer[0] = 0;
    return 0;
  }
  const Char* text = strings[index];
  int32_t length = 0;
  while (text[length] != 0) ++length;
  const int32_t stored = length < capacity ? length : capacity - 1;
  memcpy(buffer, text, static_cast<size_t>(stored) * sizeof(Char));
  buffer[stored] = 0;
  return stored;
}

}  // namespace

int32_t GetPluginInfo(int32_t index, char* buffer, int32_t size) {
  return CopyInfoString(PluginInfoStrings, index, buffer, size);
}

int32_t GetPluginInfoW(int32_t index, char16_t* buffer, int32_t capacity) {
  const int32_t stored = CopyInfoString(WidePluginInfoStrings, index, buffer, capacity);
  // A string copied also ends the host's buffer in its last place, whether
  // or not the text reached it, as hosts expect of the wide entry.
  if (capacity > 0 && static_cast<uint32_t>(index) < PluginInfoCount) buffer[capacity - 1] = 0;
  return stored;
}

int32_t ConfigurationDlg(HWND owner, int32_t request) {
  if (request != AboutRequest) return NotImplemented;
  MessageBoxW(owner, AsWideText(AboutText), AsWideText(AboutCaption), MB_OK);
  return Success;
}
