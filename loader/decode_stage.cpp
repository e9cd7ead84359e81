#include "loader/decode_stage.h"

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

// The handles are sized from header features, which libwebp reads without
// the image's own headers in places (an extended-format still's canvas when
// its image chunk is missing) and without a lossless image's transforms and
// Huffman codes. Asked to decode into no memory at all, libwebp reads every
// header of the bitstream and only then refuses the missing output, with
// VP8_STATUS_INVALID_PARAM: so broken headers are refused before a handle is
// allocated for them. Data cut short behind sound headers is found only by
// the decode itself.
bool HeadersDecode(const uint8_t* data, size_t size) {
  return DecodeIntoRows(data, size, MODE_BGR, nullptr, 0, 0) == VP8_STATUS_INVALID_PARAM;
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
      WebPGetFeatures(frame.fragment.bytes, frame.fragment.size, &features) == VP8_STATUS_OK &&
      HeadersDecode(frame.fragment.bytes, frame.fragment.size);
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
  if (!HeadersDecode(source.data, source.size)) return false;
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
