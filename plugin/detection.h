// Whether the plug-in reads a file (IsSupportedW, IsSupported): by the
// signature at its head, else by the extension of its name.
#pragma once

#include <cstdint>

// Head-or-handle values up to this one are open file handles; larger ones
// point at the file's first bytes.
constexpr uintptr_t HighestHandleValue = 0xFFFF;

// Bytes read from a file handle to look for the signature.
constexpr uint32_t DetectionWindow = 2048;
