// The two handles the host receives, libwebp decoding into the bits.
#include "loader/decode_into_handles.h"

#include <cstring>

#include "loader/webp_decode.h"
#include "platform/platform.h"

namespace {

// The density in pixels per metre, rounded: 3780 for 96 dots per inch.
constexpr int32_t PixelsPerMetre = (PictureDensityDpi * 10000 + 127) / 254;
// Uncompressed pixels: no colour masks or palette follow, so the header's 40 bytes are all there
// is.
constexpr uint32_t BI_RGB_COMPRESSION = 0;

// The decoder writes only the pixels; the padding is zeroed so that the same
// input always gives the same bytes.
void ZeroRowPadding(const PendingBitmap& bitmap) {
  // Rows that already end on a multiple of 4 have no padding: 4 pixels of 3 bytes fill a stride of
  // 12.
  if (bitmap.row_size == bitmap.stride) return;
  for (size_t row = 0; row < bitmap.rows; ++row) {
    // LocalAlloc without LMEM_ZEROINIT leaves the memory's old contents in place. At 5 pixels of 3
    // bytes, byte 15 of each 16-byte row is cleared.
    memset(bitmap.bits_bytes + row * bitmap.stride + bitmap.row_size, 0,
           bitmap.stride - bitmap.row_size);
  }
}

// Low byte first, written one at a time, so neither alignment nor the machine's byte order
// matters: 24 becomes 18 00 in hex.
void Put16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* at, uint32_t value) {
  Put16(at, static_cast<uint16_t>(value));
  Put16(at + 2, static_cast<uint16_t>(value >> 16));
}

// Fills all 40 bytes, as the handle's memory starts uninitialised. The positive height declares
// bottom-up rows, which must agree with the flip option set for the decode; image_size counts the
// row padding.
void WriteBitmapHeader(uint8_t* header, const PictureBitstream& bitstream, uint32_t image_size) {
  Put32(header + 0, BitmapHeaderSize);                                       // biSize
  Put32(header + 4, static_cast<uint32_t>(bitstream.width));                 // biWidth
  Put32(header + 8, static_cast<uint32_t>(bitstream.height));                // biHeight: bottom-up
  Put16(header + 12, 1);                                                     // biPlanes
  Put16(header + 14, static_cast<uint16_t>(8 * bitstream.bytes_per_pixel));  // biBitCount
  Put32(header + 16, BI_RGB_COMPRESSION);                                    // biCompression
  Put32(header + 20, image_size);                                            // biSizeImage
  Put32(header + 24, PixelsPerMetre);                                        // biXPelsPerMeter
  Put32(header + 28, PixelsPerMetre);                                        // biYPelsPerMeter
  Put32(header + 32, 0);                                                     // biClrUsed
  Put32(header + 36, 0);                                                     // biClrImportant
}

}  // namespace

PendingBitmap AllocateBitmap(int width, int height, int bytes_per_pixel) {
  // A bitstream is at most 16383 pixels a side (14-bit sizes), so the image
  // is at most 65535 x 16383 bytes, well within the header's 32 bits.
  const size_t row_size = static_cast<size_t>(bytes_per_pixel) * static_cast<size_t>(width);
  // The stride adds 3 and clears the low two bits: 5 pixels of 3 bytes make 15, then 18, then 16.
  PendingBitmap bitmap{nullptr,
                       nullptr,
                       nullptr,
                       nullptr,
                       static_cast<size_t>(height),
                       row_size,
                       (row_size + 3) & ~static_cast<size_t>(3),
                       PendingBitmap::Failure::None};
  // The header is asked for first, so its failure means the bits were never attempted, and
  // CompleteBitmap then leaves the bits out-parameter alone.
  bitmap.header = LocalAlloc(LMEM_MOVEABLE, BitmapHeaderSize);
  if (bitmap.header == nullptr) {
    bitmap.failure = PendingBitmap::Failure::Header;
    return bitmap;
  }
  bitmap.bits = LocalAlloc(LMEM_MOVEABLE, bitmap.image_size());
  // Without bits nothing is locked; both byte pointers stay null and the check below handles that
  // case too.
  if (bitmap.bits != nullptr) {
    bitmap.header_bytes = static_cast<uint8_t*>(LocalLock(bitmap.header));
    bitmap.bits_bytes = static_cast<uint8_t*>(LocalLock(bitmap.bits));
  }
  // A fresh handle that cannot be locked counts as one that cannot be had.
  if (bitmap.header_bytes == nullptr || bitmap.bits_bytes == nullptr) {
    // Also frees the header handle. It leaves the failure field alone, which is set afterwards.
    DiscardBitmap(&bitmap);
    bitmap.failure = PendingBitmap::Failure::Bits;
  }
  return bitmap;
}

// A byte pointer is non-null only while its handle is locked, so each lock is undone once, before
// the free. Nulling the fields makes a second call harmless.
void DiscardBitmap(PendingBitmap* bitmap) {
  if (bitmap->header_bytes != nullptr) LocalUnlock(bitmap->header);
  if (bitmap->bits_bytes != nullptr) LocalUnlock(bitmap->bits);
  if (bitmap->header != nullptr) LocalFree(bitmap->header);
  if (bitmap->bits != nullptr) LocalFree(bitmap->bits);
  bitmap->header = bitmap->bits = nullptr;
  bitmap->header_bytes = bitmap->bits_bytes = nullptr;
}

ResultCode FailWithoutHandles(ResultCode failure, HLOCAL* header_handle, HLOCAL* bits_handle) {
  if (failure == OutOfMemory) {
    *header_handle = nullptr;
    *bits_handle = nullptr;
  }
  return failure;
}

// Needs a bitmap from AllocateBitmap, and only once: an emptied one also carries Failure::None and
// would get past the switch.
ResultCode CompleteBitmap(PendingBitmap* bitmap, bool decoded, const PictureBitstream& bitstream,
                          HLOCAL* header_handle, HLOCAL* bits_handle) {
  switch (bitmap->failure) {
    case PendingBitmap::Failure::Header:
      *header_handle = nullptr;
      return OutOfMemory;
    case PendingBitmap::Failure::Bits:
      return FailWithoutHandles(OutOfMemory, header_handle, bits_handle);
    case PendingBitmap::Failure::None:
      break;
  }
  const VP8StatusCode status =
      decoded ? VP8_STATUS_OK
              : DecodeBottomUp(bitstream.data, bitstream.size, bitstream.bytes_per_pixel,
                               bitmap->bits_bytes, bitmap->stride, bitmap->image_size());
  if (status != VP8_STATUS_OK) {
    // Both handles go before the answer is formed, so a decode failure leaks nothing whether or
    // not the out-parameters are then nulled.
    DiscardBitmap(bitmap);
    return FailWithoutHandles(AnswerForStatus(status), header_handle, bits_handle);
  }
  ZeroRowPadding(*bitmap);
  WriteBitmapHeader(bitmap->header_bytes, bitstream, static_cast<uint32_t>(bitmap->image_size()));
  // The host gets the handles unlocked, so the byte pointers are dead from here. Emptying the
  // bitmap below passes ownership on: a later DiscardBitmap frees nothing.
  LocalUnlock(bitmap->header);
  LocalUnlock(bitmap->bits);
  *header_handle = bitmap->header;
  *bits_handle = bitmap->bits;
  *bitmap = PendingBitmap{};
  return Success;
}

ResultCode DecodeIntoHandles(const PictureBitstream& bitstream, HLOCAL* header_handle,
                             HLOCAL* bits_handle) {
  PendingBitmap bitmap =
      AllocateBitmap(bitstream.width, bitstream.height, bitstream.bytes_per_pixel);
  // Nothing has been decoded yet, hence false; a failed allocation is also answered there.
  return CompleteBitmap(&bitmap, false, bitstream, header_handle, bits_handle);
}
