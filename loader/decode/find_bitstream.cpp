// The bitstream a picture load decodes: a still whole, or an animation's first frame.
#include "loader/decode/find_bitstream.h"

#include "loader/decode/webp_decode.h"

namespace {

ResultCode FindFirstFrame(const SourceData& source, PictureBitstream* bitstream) {
  const WebPData whole = {source.data, source.size};
  WebPDemuxer* demuxer = WebPDemux(&whole);  // a complete file only
  if (demuxer == nullptr) return BrokenData;
  WebPIterator frame;
  if (!WebPDemuxGetFrame(demuxer, 1, &frame)) {
    WebPDemuxDelete(demuxer);
    return BrokenData;
  }
  // The frame is decoded alone, at the size its own bitstream gives.
  WebPBitstreamFeatures features;
  VP8StatusCode status = WebPGetFeatures(frame.fragment.bytes, frame.fragment.size, &features);
  if (status == VP8_STATUS_OK) status = HeadersDecode(frame.fragment.bytes, frame.fragment.size);
  if (status == VP8_STATUS_OK) {
    *bitstream = PictureBitstream{frame.fragment.bytes, frame.fragment.size,     features.width,
                                  features.height,      BytesPerPixel(frame.has_alpha), demuxer};
  }
  WebPDemuxReleaseIterator(&frame);
  if (status != VP8_STATUS_OK) WebPDemuxDelete(demuxer);
  return AnswerForStatus(status);
}

}  // namespace

ResultCode FindPictureBitstream(const SourceData& source, const WebPBitstreamFeatures& features,
                                PictureBitstream* bitstream) {
  if (features.has_animation) return FindFirstFrame(source, bitstream);
  const ResultCode headers = AnswerForStatus(HeadersDecode(source.data, source.size));
  if (headers != Success) return headers;
  *bitstream = PictureBitstream{
      source.data, source.size, features.width, features.height, BytesPerPixel(features.has_alpha),
      nullptr};
  return Success;
}

void ReleasePictureBitstream(PictureBitstream* bitstream) {
  WebPDemuxDelete(bitstream->demuxer);  // null for a still: nothing to do
  bitstream->demuxer = nullptr;
}
