#include "loader/decode_stage.h"

#include <webp/demux.h>

namespace {

// Decodes one bitstream with libwebp's default behaviour: fancy upsampling and
// the in-loop filter on, no dithering, scaling, cropping or threads.
bool DecodeBitstream(const uint8_t* data, size_t size, bool with_alpha, DecodedPicture* picture) {
  picture->bytes_per_pixel = with_alpha ? 4 : 3;
  picture->pixels = with_alpha ? WebPDecodeBGRA(data, size, &picture->width, &picture->height)
                               : WebPDecodeBGR(data, size, &picture->width, &picture->height);
  return picture->pixels != nullptr;
}

bool DecodeFirstFrame(const SourceData& source, DecodedPicture* picture) {
  const WebPData whole = {source.data, source.size};
  WebPDemuxer* demuxer = WebPDemux(&whole);
  if (demuxer == nullptr) return false;
  WebPIterator frame;
  bool decoded = false;
  if (WebPDemuxGetFrame(demuxer, 1, &frame)) {
    decoded =
        DecodeBitstream(frame.fragment.bytes, frame.fragment.size, frame.has_alpha != 0, picture);
    WebPDemuxReleaseIterator(&frame);
  }
  WebPDemuxDelete(demuxer);
  return decoded;
}

}  // namespace

bool DecodePicture(const SourceData& source, const WebPBitstreamFeatures& features,
                   DecodedPicture* picture) {
  if (features.has_animation) return DecodeFirstFrame(source, picture);
  return DecodeBitstream(source.data, source.size, features.has_alpha != 0, picture);
}
