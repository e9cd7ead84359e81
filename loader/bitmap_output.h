// Builds what the host receives: a BITMAPINFOHEADER and bottom-up rows with a
// 4-byte-aligned stride, in two movable local-memory handles.
#pragma once

#include "loader/decode_stage.h"
#include "plugin/host_types.h"

constexpr uint32_t BitmapHeaderSize = 40;

// Stores the two handles into the out-parameters and releases the decoded
// pixels. On OutOfMemory the header out-parameter is null, and so is the bits
// out-parameter if the bits handle was attempted.
ResultCode OutputBitmap(const DecodedPicture& picture, HLOCAL* header_handle, HLOCAL* bits_handle);
