// UTF-8 and UTF-16 strings for hosts: the tools and the tests.
#pragma once

#include <string>

#include "platform/utf.h"

// Malformed UTF-8 becomes U+FFFD.
inline std::u16string Utf16(const std::string& utf8) {
  std::u16string wide;
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.c_str());
  for (size_t at = 0; at < utf8.size();) {
    uint32_t code = 0xFFFD;
    const int used = utf::DecodeUtf8(bytes + at, utf8.size() - at, &code);
    at += used > 0 ? static_cast<size_t>(used) : 1;
    char16_t units[2];
    wide.append(units, static_cast<size_t>(utf::EncodeUtf16(used > 0 ? code : 0xFFFD, units)));
  }
  return wide;
}

inline std::string Utf8(const char16_t* wide) {
  char text[4096];
  return utf::ToUtf8(wide, text, sizeof text) ? text : "(not valid UTF-16)";
}
