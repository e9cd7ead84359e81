#include "loader/webp_decode.h"

#include <webp/decode.h>

namespace {

VP8StatusCode DecodeIntoRows(const uint8_t* data, size_t data_size, WEBP_CSP_MODE colorspace,
                             uint8_t* rows, size_t stride, size_t rows_size) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config))
    return VP8_STATUS_UNSUPPORTED_FEATURE;  // a libwebp of another ABI
  config.output.colorspace = colorspace;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = rows;
  config.output.u.RGBA.stride = static_cast<int>(stride);
  config.output.u.RGBA.size = rows_size;
  config.options.flip = 1;
  return WebPDecode(data, data_size, &config);
}

}  // namespace

// Asked to decode into no memory at all, libwebp reads every header and only
// then refuses the missing output, with VP8_STATUS_INVALID_PARAM.
bool HeadersDecode(const uint8_t* data, size_t size) {
  return DecodeIntoRows(data, size, MODE_BGR, nullptr, 0, 0) == VP8_STATUS_INVALID_PARAM;
}

bool DecodeBottomUp(const uint8_t* data, size_t size, int bytes_per_pixel, uint8_t* rows,
                    size_t stride, size_t rows_size) {
  return DecodeIntoRows(data, size, bytes_per_pixel == 4 ? MODE_BGRA : MODE_BGR, rows, stride,
                        rows_size) == VP8_STATUS_OK;
}
