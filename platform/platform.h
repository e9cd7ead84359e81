// The Windows operations the plug-in relies on. On Windows they are the real
// ones; elsewhere they come from our own POSIX stand-in with the same names,
// signatures and the behaviour the callers rely on.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include "platform/posix_stand_in.h"
#endif

// Wide text is UTF-16 in char16_t everywhere; Windows spells it wchar_t.
inline LPCWSTR AsWideText(const char16_t* text) { return reinterpret_cast<LPCWSTR>(text); }
inline LPWSTR AsWideText(char16_t* text) { return reinterpret_cast<LPWSTR>(text); }
