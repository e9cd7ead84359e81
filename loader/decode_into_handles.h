// Builds what the host receives: two movable local-memory handles, sized for
// the bitstream, libwebp decoding straight into the bits handle as bottom-up
// rows with a 4-byte-aligned stride, and a BITMAPINFOHEADER written last.
#pragma once

#include <cstddef>
#include <cstdint>

#include "loader/find_bitstream.h"
#include "protocol/host_types.h"

constexpr uint32_t BitmapHeaderSize = 40;

// Success: both handles stored in the out-parameters, unlocked.
// OutOfMemory: the header out-parameter is null, and so is the bits
// out-parameter if the bits handle was attempted or libwebp ran out of
// memory decoding.
// BrokenData (the bitstream does not decode): both out-parameters untouched.
// Whatever the result, no handle is left behind.
ResultCode DecodeIntoHandles(const PictureBitstream& bitstream, HLOCAL* header_handle,
                             HLOCAL* bits_handle);

// The answer of a picture load that fails with no handle held: OutOfMemory
// sets both out-parameters to null, as a bits handle that cannot be had does
// (libwebp running out of memory is answered so); any other failure leaves
// them as they are.
ResultCode FailWithoutHandles(ResultCode failure, HLOCAL* header_handle, HLOCAL* bits_handle);

// The handles of a bitmap asked for before its picture is decoded, locked,
// and kept from the host's out-parameters until the load knows its answer.
struct PendingBitmap {
  enum class Failure { None, Header, Bits };  // Bits: the bits handle, or a lock
  HLOCAL header;
  HLOCAL bits;
  uint8_t* header_bytes;
  uint8_t* bits_bytes;
  size_t rows;
  size_t row_size;  // the pixels' bytes
  size_t stride;    // row_size rounded up to a multiple of 4
  Failure failure;
  size_t image_size() const { return stride * rows; }
};

// Asks for both handles; on failure holds nothing and remembers which failed.
PendingBitmap AllocateBitmap(int width, int height, int bytes_per_pixel);

// Hands the bitmap of bitstream over to the host, decoding it into the bits
// first unless decoded says that is done. The results are DecodeIntoHandles',
// OutOfMemory for a failed allocation or a decode that ran out of memory, and
// the bitmap is released either way.
ResultCode CompleteBitmap(PendingBitmap* bitmap, bool decoded, const PictureBitstream& bitstream,
                          HLOCAL* header_handle, HLOCAL* bits_handle);

// Releases what the bitmap holds, leaving the out-parameters as they are.
void DiscardBitmap(PendingBitmap* bitmap);
