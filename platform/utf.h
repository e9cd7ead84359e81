// UTF-8 and UTF-16 conversions of single texts, without allocation.
#pragma once

#include <cstddef>
#include <cstdint>

namespace utf {

inline bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// UTF-16 to NUL-terminated UTF-8 in out[0..capacity); false for an unpaired
// surrogate or a text that does not fit.
inline bool ToUtf8(const char16_t* wide, char* out, size_t capacity) {
  size_t at = 0;
  auto put = [&](uint32_t byte) {
    if (at + 1 >= capacity) return false;
    out[at++] = static_cast<char>(byte);
    return true;
  };
  for (; *wide != 0; ++wide) {
    uint32_t code = *wide;
    if (IsHighSurrogate(*wide) && IsLowSurrogate(wide[1])) {
      code = 0x10000 + ((code - 0xD800) << 10) + (wide[1] - 0xDC00);
      ++wide;
    } else if (IsHighSurrogate(*wide) || IsLowSurrogate(*wide)) {
      return false;
    }
    bool fits;
    if (code < 0x80) {
      fits = put(code);
    } else if (code < 0x800) {
      fits = put(0xC0 | (code >> 6)) && put(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      fits =
          put(0xE0 | (code >> 12)) && put(0x80 | ((code >> 6) & 0x3F)) && put(0x80 | (code & 0x3F));
    } else {
      fits = put(0xF0 | (code >> 18)) && put(0x80 | ((code >> 12) & 0x3F)) &&
             put(0x80 | ((code >> 6) & 0x3F)) && put(0x80 | (code & 0x3F));
    }
    if (!fits) return false;
  }
  out[at] = 0;
  return true;
}

// Decodes one UTF-8 sequence at text[0..length); returns its length, or 0 if
// it is malformed, overlong, a surrogate or beyond U+10FFFF.
inline int DecodeUtf8(const unsigned char* text, size_t length, uint32_t* code) {
  const unsigned char lead = text[0];
  int count;
  uint32_t minimum;
  if (lead < 0x80) {
    *code = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    count = 2, minimum = 0x80, *code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    count = 3, minimum = 0x800, *code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    count = 4, minimum = 0x10000, *code = lead & 0x07;
  } else {
    return 0;
  }
  if (length < static_cast<size_t>(count)) return 0;
  for (int i = 1; i < count; ++i) {
    if ((text[i] & 0xC0) != 0x80) return 0;
    *code = (*code << 6) | (text[i] & 0x3F);
  }
  if (*code < minimum || *code > 0x10FFFF || (*code >= 0xD800 && *code <= 0xDFFF)) return 0;
  return count;
}

// Appends code as one or two UTF-16 units at wide[0..]; returns the count.
inline int EncodeUtf16(uint32_t code, char16_t* wide) {
  if (code < 0x10000) {
    wide[0] = static_cast<char16_t>(code);
    return 1;
  }
  wide[0] = static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
  wide[1] = static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
  return 2;
}

}  // namespace utf
