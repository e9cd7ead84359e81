// libwebp's decode into rows the caller owns, whole or while a file is read.
#include "loader/decode/webp_decode.h"

namespace {

// libwebp's defaults, into rows the caller owns, bottom row first. False for
// a libwebp of another ABI.
bool ConfigureRows(WEBP_CSP_MODE colorspace, uint8_t* rows, size_t stride, size_t rows_size,
                   WebPDecoderConfig* config) {
  if (!WebPInitDecoderConfig(config)) return false;
  config->output.colorspace = colorspace;
  config->output.is_external_memory = 1;
  config->output.u.RGBA.rgba = rows;
  config->output.u.RGBA.stride = static_cast<int>(stride);
  config->output.u.RGBA.size = rows_size;
  config->options.flip = 1;
  return true;
}

WEBP_CSP_MODE ColorspaceFor(int bytes_per_pixel) {
  return bytes_per_pixel == 4 ? MODE_BGRA : MODE_BGR;
}

// Asked to decode into no memory at all, libwebp reads every header and only
// then refuses the missing output.
constexpr VP8StatusCode AllHeadersRead = VP8_STATUS_INVALID_PARAM;

// config->input holds the bitstream's features once libwebp has read them.
VP8StatusCode DecodeIntoRows(const uint8_t* data, size_t data_size, WEBP_CSP_MODE colorspace,
                             uint8_t* rows, size_t stride, size_t rows_size,
                             WebPDecoderConfig* config) {
  if (!ConfigureRows(colorspace, rows, stride, rows_size, config)) {
    return VP8_STATUS_UNSUPPORTED_FEATURE;
  }
  return WebPDecode(data, data_size, config);
}

}  // namespace

ResultCode AnswerForStatus(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OK:
      return Success;
    case VP8_STATUS_OUT_OF_MEMORY:
      return OutOfMemory;
    default:
      return BrokenData;
  }
}

VP8StatusCode HeadersDecode(const uint8_t* data, size_t size) {
  WebPDecoderConfig config;
  const VP8StatusCode status = DecodeIntoRows(data, size, MODE_BGR, nullptr, 0, 0, &config);
  return status == AllHeadersRead ? VP8_STATUS_OK : status;
}

VP8StatusCode DecodeBottomUp(const uint8_t* data, size_t size, int bytes_per_pixel, uint8_t* rows,
                             size_t stride, size_t rows_size) {
  WebPDecoderConfig config;
  return DecodeIntoRows(data, size, ColorspaceFor(bytes_per_pixel), rows, stride, rows_size,
                        &config);
}

// WebPIDecode with no data makes the decoder alone, with the config's output
// and options (WebPINewDecoder would take no options, and so no flip). It
// refers to the config from then on, which is why this object never moves.
IncrementalDecode::IncrementalDecode(int bytes_per_pixel, uint8_t* rows, size_t stride,
                                     size_t rows_size)
    : decoder_(nullptr), done_(rows == nullptr ? AllHeadersRead : VP8_STATUS_OK) {
  if (ConfigureRows(ColorspaceFor(bytes_per_pixel), rows, stride, rows_size, &config_)) {
    decoder_ = WebPIDecode(nullptr, 0, &config_);
  }
  if (decoder_ == nullptr) state_ = State::Failed;  // WebPIDecode says no more than that
}

IncrementalDecode::~IncrementalDecode() { WebPIDelete(decoder_); }

IncrementalDecode::State IncrementalDecode::Update(const uint8_t* data, size_t held) {
  if (state_ != State::MoreWanted) return state_;
  // libwebp reads the caller's bytes where they are, however they grow.
  const VP8StatusCode status = WebPIUpdate(decoder_, data, held);
  if (status == done_) {
    state_ = State::Done;
  } else if (status != VP8_STATUS_SUSPENDED) {
    state_ = State::Failed;
  }
  return state_;
}
