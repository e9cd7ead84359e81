// The detection entries, IsSupportedW and IsSupported: whether the plug-in
// reads a file, by the signature at its head, else by its name's extension.
#include <cstring>

#include "loader/webp_container.h"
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

enum class Head { Signature, NoSignature, Unreadable };

// What the head, or the window read from the handle, holds.
Head ExamineHead(uintptr_t head_or_handle) {
  const uint8_t* head = reinterpret_cast<const uint8_t*>(head_or_handle);
  uint8_t window[DetectionWindow];
  if (head_or_handle <= HighestHandleValue) {
    // Cleared first, so that bytes a short read did not deliver cannot match.
    memset(window, 0, RiffHeaderSize);
    DWORD delivered = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(head_or_handle), window, DetectionWindow, &delivered,
                  nullptr)) {
      return Head::Unreadable;
    }
    head = window;
  }
  return HasWebpSignature(head) ? Head::Signature : Head::NoSignature;
}

}  // namespace

// The two entries share internal functions (ExamineHead, HasWebpExtension)
// and never call an exported name, which may resolve to another module's
// entry.
//
// They part on a handle that cannot be read: IsSupportedW answers 0 at once,
// whatever the name, while IsSupported goes on to its name test after any
// head without the signature, a failed read included. A host calls one entry
// or the other, and this is how each behaves for the hosts that call it:
// making one match the other would change what its hosts see.
int32_t IsSupportedW(const char16_t* name, uintptr_t head_or_handle) {
  switch (ExamineHead(head_or_handle)) {
    case Head::Signature:
      return 1;
    case Head::Unreadable:
      return 0;  // whatever the name
    case Head::NoSignature:
      break;
  }
  return HasWebpExtension(name) ? 1 : 0;
}

int32_t IsSupported(const char* name, uintptr_t head_or_handle) {
  return ExamineHead(head_or_handle) == Head::Signature || HasWebpExtension(name) ? 1 : 0;
}
