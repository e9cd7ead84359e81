#include "loader/bitmap_output.h"

#include <cstring>

#include "platform/platform.h"

namespace {

constexpr int32_t PixelsPerMetre = 3780;  // 96 dots per inch
constexpr uint32_t BI_RGB_COMPRESSION = 0;

void Put16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* at, uint32_t value) {
  Put16(at, static_cast<uint16_t>(value));
  Put16(at + 2, static_cast<uint16_t>(value >> 16));
}

void WriteBitmapHeader(uint8_t* header, const DecodedPicture& picture, uint32_t image_size) {
  Put32(header + 0, BitmapHeaderSize);                                     // biSize
  Put32(header + 4, static_cast<uint32_t>(picture.width));                 // biWidth
  Put32(header + 8, static_cast<uint32_t>(picture.height));                // biHeight: bottom-up
  Put16(header + 12, 1);                                                   // biPlanes
  Put16(header + 14, static_cast<uint16_t>(8 * picture.bytes_per_pixel));  // biBitCount
  Put32(header + 16, BI_RGB_COMPRESSION);                                  // biCompression
  Put32(header + 20, image_size);                                          // biSizeImage
  Put32(header + 24, PixelsPerMetre);                                      // biXPelsPerMeter
  Put32(header + 28, PixelsPerMetre);                                      // biYPelsPerMeter
  Put32(header + 32, 0);                                                   // biClrUsed
  Put32(header + 36, 0);                                                   // biClrImportant
}

// Copies the packed top-down rows last row first into rows of the stride,
// zeroing the padding so that the same input always gives the same bytes.
void WriteBottomUpRows(uint8_t* bits, const DecodedPicture& picture, size_t row_size,
                       size_t stride) {
  for (size_t row = 0; row < static_cast<size_t>(picture.height); ++row) {
    const uint8_t* from = picture.pixels + (picture.height - 1 - row) * row_size;
    uint8_t* to = bits + row * stride;
    memcpy(to, from, row_size);
    memset(to + row_size, 0, stride - row_size);
  }
}

ResultCode BuildBitmap(const DecodedPicture& picture, HLOCAL* header_handle, HLOCAL* bits_handle) {
  const size_t row_size = static_cast<size_t>(picture.bytes_per_pixel) * picture.width;
  const size_t stride = (row_size + 3) & ~static_cast<size_t>(3);
  const size_t image_size = stride * picture.height;

  HLOCAL header = LocalAlloc(LMEM_MOVEABLE, BitmapHeaderSize);
  *header_handle = header;
  if (header == nullptr) return OutOfMemory;
  HLOCAL bits = LocalAlloc(LMEM_MOVEABLE, image_size);
  *bits_handle = bits;
  if (bits == nullptr) {
    LocalFree(header);
    *header_handle = nullptr;
    return OutOfMemory;
  }
  auto* header_bytes = static_cast<uint8_t*>(LocalLock(header));
  auto* bits_bytes = static_cast<uint8_t*>(LocalLock(bits));
  if (header_bytes == nullptr || bits_bytes == nullptr) {
    // A fresh handle that cannot be locked: release both, hand over nothing.
    if (header_bytes != nullptr) LocalUnlock(header);
    if (bits_bytes != nullptr) LocalUnlock(bits);
    LocalFree(header);
    LocalFree(bits);
    *header_handle = nullptr;
    *bits_handle = nullptr;
    return OutOfMemory;
  }
  WriteBitmapHeader(header_bytes, picture, static_cast<uint32_t>(image_size));
  LocalUnlock(header);
  WriteBottomUpRows(bits_bytes, picture, row_size, stride);
  LocalUnlock(bits);
  return Success;
}

}  // namespace

ResultCode OutputBitmap(const DecodedPicture& picture, HLOCAL* header_handle, HLOCAL* bits_handle) {
  const ResultCode result = BuildBitmap(picture, header_handle, bits_handle);
  WebPFree(picture.pixels);
  return result;
}
