#include "loader/decode_into_handles.h"

#include <cstring>

#include "loader/webp_decode.h"
#include "platform/platform.h"

namespace {

constexpr int32_t PixelsPerMetre = 3780;  // 96 dots per inch
constexpr uint32_t BI_RGB_COMPRESSION = 0;

// The rows' shape in the bits handle.
struct RowLayout {
  size_t rows;
  size_t row_size;  // the pixels' bytes
  size_t stride;    // row_size rounded up to a multiple of 4
  // A bitstream is at most 16383 pixels a side (14-bit sizes), so the image
  // is at most 65535 x 16383 bytes, well within the header's 32 bits.
  size_t image_size() const { return stride * rows; }
};

RowLayout LayoutOf(const PictureBitstream& bitstream) {
  const size_t row_size = static_cast<size_t>(bitstream.bytes_per_pixel) * bitstream.width;
  return {static_cast<size_t>(bitstream.height), row_size,
          (row_size + 3) & ~static_cast<size_t>(3)};
}

// Both handles, allocated and locked. They stay local until the picture is
// complete, so a bitstream that does not decode leaves the host's
// out-parameters as they were.
struct LockedHandles {
  HLOCAL header = nullptr;
  HLOCAL bits = nullptr;
  uint8_t* header_bytes = nullptr;
  uint8_t* bits_bytes = nullptr;
};

void Release(const LockedHandles& handles) {
  if (handles.header_bytes != nullptr) LocalUnlock(handles.header);
  if (handles.bits_bytes != nullptr) LocalUnlock(handles.bits);
  LocalFree(handles.header);
  LocalFree(handles.bits);
}

// On failure nothing is held, and the out-parameters say how far it got.
bool AllocateHandles(size_t image_size, LockedHandles* handles, HLOCAL* header_handle,
                     HLOCAL* bits_handle) {
  handles->header = LocalAlloc(LMEM_MOVEABLE, BitmapHeaderSize);
  if (handles->header == nullptr) {
    *header_handle = nullptr;
    return false;
  }
  handles->bits = LocalAlloc(LMEM_MOVEABLE, image_size);
  if (handles->bits == nullptr) {
    LocalFree(handles->header);
    *header_handle = nullptr;
    *bits_handle = nullptr;
    return false;
  }
  handles->header_bytes = static_cast<uint8_t*>(LocalLock(handles->header));
  handles->bits_bytes = static_cast<uint8_t*>(LocalLock(handles->bits));
  if (handles->header_bytes == nullptr || handles->bits_bytes == nullptr) {
    // A fresh handle that cannot be locked: release both, hand over nothing.
    Release(*handles);
    *header_handle = nullptr;
    *bits_handle = nullptr;
    return false;
  }
  return true;
}

// The decoder writes only the pixels; the padding is zeroed so that the same
// input always gives the same bytes.
void ZeroRowPadding(uint8_t* bits, const RowLayout& layout) {
  if (layout.row_size == layout.stride) return;
  for (size_t row = 0; row < layout.rows; ++row)
    memset(bits + row * layout.stride + layout.row_size, 0, layout.stride - layout.row_size);
}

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

}  // namespace

ResultCode DecodeIntoHandles(const PictureBitstream& bitstream, HLOCAL* header_handle,
                             HLOCAL* bits_handle) {
  const RowLayout layout = LayoutOf(bitstream);
  LockedHandles handles;
  if (!AllocateHandles(layout.image_size(), &handles, header_handle, bits_handle)) {
    return OutOfMemory;
  }
  if (!DecodeBottomUp(bitstream.data, bitstream.size, bitstream.bytes_per_pixel, handles.bits_bytes,
                      layout.stride, layout.image_size())) {
    Release(handles);
    return BrokenData;
  }
  ZeroRowPadding(handles.bits_bytes, layout);
  WriteBitmapHeader(handles.header_bytes, bitstream, static_cast<uint32_t>(layout.image_size()));
  LocalUnlock(handles.header);
  LocalUnlock(handles.bits);
  *header_handle = handles.header;
  *bits_handle = handles.bits;
  return Success;
}
