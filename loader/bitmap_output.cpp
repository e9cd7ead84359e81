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

// The decoder writes only the pixels; the padding is zeroed so that the same
// input always gives the same bytes.
void ZeroRowPadding(uint8_t* bits, size_t rows, size_t row_size, size_t stride) {
  if (row_size == stride) return;
  for (size_t row = 0; row < rows; ++row)
    memset(bits + row * stride + row_size, 0, stride - row_size);
}

void Release(HLOCAL header, uint8_t* header_bytes, HLOCAL bits, uint8_t* bits_bytes) {
  if (header_bytes != nullptr) LocalUnlock(header);
  if (bits_bytes != nullptr) LocalUnlock(bits);
  LocalFree(header);
  LocalFree(bits);
}

}  // namespace

ResultCode OutputBitmap(const PictureBitstream& bitstream, HLOCAL* header_handle,
                        HLOCAL* bits_handle) {
  const size_t row_size = static_cast<size_t>(bitstream.bytes_per_pixel) * bitstream.width;
  const size_t stride = (row_size + 3) & ~static_cast<size_t>(3);
  const size_t image_size = stride * bitstream.height;

  // The handles stay local until the picture is complete: a bitstream that
  // does not decode leaves the host's out-parameters as they were.
  HLOCAL header = LocalAlloc(LMEM_MOVEABLE, BitmapHeaderSize);
  if (header == nullptr) {
    *header_handle = nullptr;
    return OutOfMemory;
  }
  HLOCAL bits = LocalAlloc(LMEM_MOVEABLE, image_size);
  if (bits == nullptr) {
    LocalFree(header);
    *header_handle = nullptr;
    *bits_handle = nullptr;
    return OutOfMemory;
  }
  auto* header_bytes = static_cast<uint8_t*>(LocalLock(header));
  auto* bits_bytes = static_cast<uint8_t*>(LocalLock(bits));
  if (header_bytes == nullptr || bits_bytes == nullptr) {
    // A fresh handle that cannot be locked: release both, hand over nothing.
    Release(header, header_bytes, bits, bits_bytes);
    *header_handle = nullptr;
    *bits_handle = nullptr;
    return OutOfMemory;
  }
  if (!DecodeBottomUp(bitstream, bits_bytes, stride, image_size)) {
    Release(header, header_bytes, bits, bits_bytes);
    return BrokenData;
  }
  ZeroRowPadding(bits_bytes, static_cast<size_t>(bitstream.height), row_size, stride);
  // A bitstream is at most 16383 pixels a side (14-bit sizes), so the image
  // is at most 65535 x 16383 bytes, well within 32 bits.
  WriteBitmapHeader(header_bytes, bitstream, static_cast<uint32_t>(image_size));
  LocalUnlock(header);
  LocalUnlock(bits);
  *header_handle = header;
  *bits_handle = bits;
  return Success;
}
