// The two handles the host receives, libwebp decoding into the bits.
#include "loader/decode/decode_into_handles.h"

#include <cstring>

#include "loader/decode/alpha_chunk.h"
#include "loader/decode/webp_decode.h"
#include "loader/little_endian.h"
#include "platform/platform.h"

namespace {

// The density in pixels per metre, rounded: 3780 for 96 dots per inch.
constexpr int32_t PixelsPerMetre = (PictureDensityDpi * 10000 + 127) / 254;
constexpr uint32_t BI_RGB_COMPRESSION = 0;

// The decoder writes only the pixels; the padding is zeroed so that the same
// input always gives the same bytes.
void ZeroRowPadding(const PendingBitmap& bitmap) {
  const size_t row_size = bitmap.row_size();
  const size_t stride = bitmap.stride();
  if (row_size == stride) return;
  for (size_t row = 0; row < static_cast<size_t>(bitmap.height); ++row) {
    memset(bitmap.bits_bytes + row * stride + row_size, 0, stride - row_size);
  }
}

void WriteBitmapHeader(const PendingBitmap& bitmap) {
  uint8_t* const header = bitmap.header_bytes;
  PutLe32(header + 0, BitmapHeaderSize);                                      // biSize
  PutLe32(header + 4, static_cast<uint32_t>(bitmap.width));                   // biWidth
  PutLe32(header + 8, static_cast<uint32_t>(bitmap.height));                  // biHeight: bottom-up
  PutLe16(header + 12, 1);                                                    // biPlanes
  PutLe16(header + 14, static_cast<uint16_t>(8 * bitmap.bytes_per_pixel));    // biBitCount
  PutLe32(header + 16, BI_RGB_COMPRESSION);                                   // biCompression
  PutLe32(header + 20, static_cast<uint32_t>(bitmap.image_size()));           // biSizeImage
  PutLe32(header + 24, PixelsPerMetre);                                       // biXPelsPerMeter
  PutLe32(header + 28, PixelsPerMetre);                                       // biYPelsPerMeter
  PutLe32(header + 32, 0);                                                    // biClrUsed
  PutLe32(header + 36, 0);                                                    // biClrImportant
}

// The host's code for a decode's status. libwebp says it ran out of memory
// also where a lossy picture's alpha chunk is damaged: the alpha chunk is
// read again to tell the two apart.
ResultCode AnswerForDecode(VP8StatusCode status, const PictureBitstream& bitstream) {
  if (status == VP8_STATUS_OUT_OF_MEMORY) {
    status = OutOfMemoryOrDamagedAlpha(bitstream.data, bitstream.size, bitstream.width,
                                       bitstream.height);
  }
  return AnswerForStatus(status);
}

}  // namespace

PendingBitmap AllocateBitmap(int width, int height, int bytes_per_pixel) {
  // A bitstream is at most 16383 pixels a side (14-bit sizes), so the image
  // is at most 65535 x 16383 bytes, well within the header's 32 bits.
  PendingBitmap bitmap{nullptr, nullptr, nullptr,         nullptr,
                       width,   height,  bytes_per_pixel, PendingBitmap::Failure::None};
  bitmap.header = LocalAlloc(LMEM_MOVEABLE, BitmapHeaderSize);
  if (bitmap.header == nullptr) {
    bitmap.failure = PendingBitmap::Failure::Header;
    return bitmap;
  }
  bitmap.bits = LocalAlloc(LMEM_MOVEABLE, bitmap.image_size());
  if (bitmap.bits != nullptr) {
    bitmap.header_bytes = static_cast<uint8_t*>(LocalLock(bitmap.header));
    bitmap.bits_bytes = static_cast<uint8_t*>(LocalLock(bitmap.bits));
  }
  // A fresh handle that cannot be locked counts as one that cannot be had.
  if (bitmap.header_bytes == nullptr || bitmap.bits_bytes == nullptr) {
    DiscardBitmap(&bitmap);
    bitmap.failure = PendingBitmap::Failure::Bits;
  }
  return bitmap;
}

void DiscardBitmap(PendingBitmap* bitmap) {
  if (bitmap->header_bytes != nullptr) LocalUnlock(bitmap->header);
  if (bitmap->bits_bytes != nullptr) LocalUnlock(bitmap->bits);
  if (bitmap->header != nullptr) LocalFree(bitmap->header);
  if (bitmap->bits != nullptr) LocalFree(bitmap->bits);
  bitmap->header = bitmap->bits = nullptr;
  bitmap->header_bytes = bitmap->bits_bytes = nullptr;
}

ResultCode HandOverBitmap(PendingBitmap* bitmap, HLOCAL* header_handle, HLOCAL* bits_handle) {
  switch (bitmap->failure) {
    case PendingBitmap::Failure::Header:
      *header_handle = nullptr;
      return OutOfMemory;
    case PendingBitmap::Failure::Bits:
      *header_handle = nullptr;
      *bits_handle = nullptr;
      return OutOfMemory;
    case PendingBitmap::Failure::None:
      break;
  }
  ZeroRowPadding(*bitmap);
  WriteBitmapHeader(*bitmap);
  LocalUnlock(bitmap->header);
  LocalUnlock(bitmap->bits);
  *header_handle = bitmap->header;
  *bits_handle = bitmap->bits;
  *bitmap = PendingBitmap{};
  return Success;
}

ResultCode DecodeIntoBitmap(PendingBitmap* bitmap, const PictureBitstream& bitstream,
                            HLOCAL* header_handle, HLOCAL* bits_handle) {
  if (bitmap->failure == PendingBitmap::Failure::None) {
    const VP8StatusCode status =
        DecodeBottomUp(bitstream.data, bitstream.size, bitmap->bytes_per_pixel,
                       bitmap->bits_bytes, bitmap->stride(), bitmap->image_size());
    if (status != VP8_STATUS_OK) {
      DiscardBitmap(bitmap);
      return AnswerForDecode(status, bitstream);
    }
  }
  return HandOverBitmap(bitmap, header_handle, bits_handle);
}

ResultCode DecodeIntoHandles(const PictureBitstream& bitstream, HLOCAL* header_handle,
                             HLOCAL* bits_handle) {
  PendingBitmap bitmap =
      AllocateBitmap(bitstream.width, bitstream.height, bitstream.bytes_per_pixel);
  return DecodeIntoBitmap(&bitmap, bitstream, header_handle, bits_handle);
}
