#include "plugin/detection.h"

#include <cstring>

#include "loader/webp_signature.h"
#include "platform/platform.h"
#include "plugin/exports.h"

namespace {

// True if the text after the last '.' is "webp", ignoring ASCII case.
template <typename Char>
bool HasWebpExtension(const Char* name) {
  if (name == nullptr) return false;
  const Char* dot = nullptr;
  for (const Char* at = name; *at != 0; ++at) {
    if (*at == '.') dot = at;
  }
  if (dot == nullptr) return false;
  const Char* text = dot + 1;
  for (const char* extension = "webp"; *extension != 0; ++text, ++extension) {
    Char letter = *text;
    if (letter >= 'A' && letter <= 'Z') letter = static_cast<Char>(letter - 'A' + 'a');
    if (letter != static_cast<Char>(*extension)) return false;
  }
  return *text == 0;
}

}  // namespace

int32_t IsSupportedW(const char16_t* name, uintptr_t head_or_handle) {
  const uint8_t* head = reinterpret_cast<const uint8_t*>(head_or_handle);
  uint8_t window[DetectionWindow];
  if (head_or_handle <= HighestHandleValue) {
    // Cleared first, so that bytes a short read did not deliver cannot match.
    memset(window, 0, WebpSignatureSize);
    DWORD delivered = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(head_or_handle), window, DetectionWindow, &delivered,
                  nullptr)) {
      return 0;
    }
    head = window;
  }
  if (HasWebpSignature(head)) return 1;
  return HasWebpExtension(name) ? 1 : 0;
}

int32_t IsSupported(const char* name, uintptr_t head_or_handle) {
  if (IsSupportedW(u"", head_or_handle) == 1) return 1;
  return HasWebpExtension(name) ? 1 : 0;
}
