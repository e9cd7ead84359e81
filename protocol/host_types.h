// The records, codes, callback and detection limits exchanged with the host:
// the protocol that the plug-in layer speaks and the loader answers in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

// A detection entry's head-or-handle value with no bit above the low 16 is a
// file handle, read from its current position; a larger value is the address
// of the file's first bytes.
constexpr uintptr_t HighestHandleValue = 0xFFFF;

// Detection from a handle reads this many bytes from it into a local buffer.
constexpr uint32_t DetectionWindow = 2048;

// The low three bits of a picture entry's flag say what its first argument is.
enum class InputKind : uint32_t {
  File = 0,    // a NUL-terminated path
  Memory = 1,  // a pointer to the picture's bytes, with their count
};
constexpr uint32_t InputKindMask = 7;

enum ResultCode : int32_t {
  Success = 0,
  NotImplemented = -1,
  BrokenData = 3,
  OutOfMemory = 4,
  FileError = 6,
};

// The density every picture is given, in the information record and, as
// pixels per metre, in the bitmap's header.
constexpr uint16_t PictureDensityDpi = 96;

// The host's 32-byte record, filled field by field: the gap at offset 22 is
// never written.
struct PictureInfoRecord {
  int32_t left;
  int32_t top;
  int32_t width;
  int32_t height;
  uint16_t x_density;  // dots per inch
  uint16_t y_density;
  int16_t colour_depth;  // bits per pixel
  HLOCAL info;           // further data about the picture; always null
};
static_assert(offsetof(PictureInfoRecord, x_density) == 16, "host record layout");
static_assert(offsetof(PictureInfoRecord, colour_depth) == 20, "host record layout");
static_assert(offsetof(PictureInfoRecord, info) == 24, "host record layout");
static_assert(sizeof(PictureInfoRecord) == 32, "host record layout");

// Called with (0, 100) and (100, 100) around a picture load; its result is
// ignored.
using ProgressCallback = int32_t (*)(int32_t numerator, int32_t denominator, intptr_t opaque);
