// Builds what the host receives: two movable local-memory handles, sized for
// the bitstream, libwebp decoding straight into the bits handle as bottom-up
// rows with a 4-byte-aligned stride, and a BITMAPINFOHEADER written last.
#pragma once

#include "loader/find_bitstream.h"
#include "protocol/host_types.h"

constexpr uint32_t BitmapHeaderSize = 40;

// Success: both handles stored in the out-parameters, unlocked.
// OutOfMemory: the header out-parameter is null, and so is the bits
// out-parameter if the bits handle was attempted.
// BrokenData (the bitstream does not decode): both out-parameters untouched.
// Whatever the result, no handle is left behind.
ResultCode DecodeIntoHandles(const PictureBitstream& bitstream, HLOCAL* header_handle,
                             HLOCAL* bits_handle);
