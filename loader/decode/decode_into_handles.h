// Builds what the host receives: two movable local-memory handles, sized for
// the bitstream, libwebp decoding straight into the bits handle as bottom-up
// rows with a 4-byte-aligned stride, and a BITMAPINFOHEADER written last.
#pragma once

#include <cstddef>
#include <cstdint>

#include "loader/decode/find_bitstream.h"
#include "protocol/host_types.h"

constexpr uint32_t BitmapHeaderSize = 40;

// What a picture load leaves in the host's out-parameters, the one rule:
// on success both handles, unlocked; where a handle of the bitmap cannot be
// had, the header out-parameter null, and the bits out-parameter null too
// once the header handle was had (the bits handle, or a lock, failed); after
// any other failure, whatever its code, both as the host passed them. Only
// HandOverBitmap writes them.

// Decodes the bitstream into a bitmap of its own and hands it over: Success,
// or OutOfMemory where a handle cannot be had, or the decode's failure as
// AnswerForDecode says it (libwebp running out of memory is OutOfMemory). No
// handle is left behind.
ResultCode DecodeIntoHandles(const PictureBitstream& bitstream, HLOCAL* header_handle,
                             HLOCAL* bits_handle);

// The handles of a bitmap asked for before its picture is decoded, locked,
// and kept from the host's out-parameters until the load knows its answer.
struct PendingBitmap {
  enum class Failure { None, Header, Bits };  // Bits: the bits handle, or a lock
  HLOCAL header;
  HLOCAL bits;
  uint8_t* header_bytes;
  uint8_t* bits_bytes;
  int width;
  int height;
  int bytes_per_pixel;
  Failure failure;
  size_t row_size() const { return static_cast<size_t>(bytes_per_pixel) * width; }  // the pixels'
  size_t stride() const { return (row_size() + 3) & ~size_t{3}; }
  size_t image_size() const { return stride() * height; }
};

// Asks for both handles; on failure holds nothing and remembers which failed.
PendingBitmap AllocateBitmap(int width, int height, int bytes_per_pixel);

// Decodes the bitstream into the bitmap's bits and hands the bitmap over:
// DecodeIntoHandles' results, the bitmap released whatever they are.
ResultCode DecodeIntoBitmap(PendingBitmap* bitmap, const PictureBitstream& bitstream,
                            HLOCAL* header_handle, HLOCAL* bits_handle);

// Hands over to the host a bitmap whose rows are decoded: Success, or the
// OutOfMemory of a handle that could not be had, the out-parameters as the
// rule above says.
ResultCode HandOverBitmap(PendingBitmap* bitmap, HLOCAL* header_handle, HLOCAL* bits_handle);

// Releases what the bitmap holds, leaving the out-parameters as they are;
// nothing once it is handed over.
void DiscardBitmap(PendingBitmap* bitmap);
