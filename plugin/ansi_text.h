// Narrow text in the ANSI code page, widened to UTF-16.
#pragma once

// Converts NUL-terminated text into wide[0..capacity), terminator included.
// Returns the characters written, or 0 when the text does not fit or cannot
// be converted.
int AnsiToWide(const char* text, char16_t* wide, int capacity);
