#include "loader/decode_stage.h"

#include <cstring>

namespace {

// libwebp's default decode of data into rows the caller owns: fancy
// upsampling and the in-loop filter on, no dithering, scaling, cropping or
// threads; bottom row first.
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

// WebPGetFeatures answers an extended-format (VP8X) still from its canvas
// alone when the image chunk behind it is missing or cut short, and the
// handles are sized from those features before the decode. Such a still must
// first pass the decoder's own reading of its headers: asked to decode into
// no memory at all, libwebp checks every header and only then refuses the
// missing output, with VP8_STATUS_INVALID_PARAM.
bool DecoderAcceptsHeaders(const SourceData& source) {
  if (memcmp(source.data + 12, "VP8X", 4) != 0) return true;  // features read the image itself
  return DecodeIntoRows(source.data, source.size, MODE_BGR, nullptr, 0, 0) ==
         VP8_STATUS_INVALID_PARAM;
}

bool FindFirstFrame(const SourceData& source, PictureBitstream* bitstream) {
  const WebPData whole = {source.data, source.size};
  WebPDemuxer* demuxer = WebPDemux(&whole);  // a complete file only
  if (demuxer == nullptr) return false;
  WebPIterator frame;
  if (!WebPDemuxGetFrame(demuxer, 1, &frame)) {
    WebPDemuxDelete(demuxer);
    return false;
  }
  // The frame is decoded alone, at the size its own bitstream gives.
  WebPBitstreamFeatures features;
  const bool found =
      WebPGetFeatures(frame.fragment.bytes, frame.fragment.size, &features) == VP8_STATUS_OK;
  *bitstream = PictureBitstream{frame.fragment.bytes, frame.fragment.size,     features.width,
                                features.height,      frame.has_alpha ? 4 : 3, demuxer};
  WebPDemuxReleaseIterator(&frame);
  if (!found) WebPDemuxDelete(demuxer);
  return found;
}

}  // namespace

bool FindPictureBitstream(const SourceData& source, const WebPBitstreamFeatures& features,
                          PictureBitstream* bitstream) {
  if (features.has_animation) return FindFirstFrame(source, bitstream);
  if (!DecoderAcceptsHeaders(source)) return false;
  *bitstream = PictureBitstream{
      source.data, source.size, features.width, features.height, features.has_alpha ? 4 : 3,
      nullptr};
  return true;
}

bool DecodeBottomUp(const PictureBitstream& bitstream, uint8_t* rows, size_t stride, size_t size) {
  return DecodeIntoRows(bitstream.data, bitstream.size,
                        bitstream.bytes_per_pixel == 4 ? MODE_BGRA : MODE_BGR, rows, stride,
                        size) == VP8_STATUS_OK;
}

void ReleasePictureBitstream(PictureBitstream* bitstream) {
  WebPDemuxDelete(bitstream->demuxer);  // null for a still: nothing to do
  bitstream->demuxer = nullptr;
}
