/*
 * Picks the bytes a decoder takes: a still's whole data, or an animation's first frame along with
 * the demuxer, which ReleasePictureBitstream then frees. Neither path copies the data, so the
 * source must outlive the bitstream.
 */
#include "loader/find_bitstream.h"

#include "loader/webp_decode.h"

namespace {

bool FindFirstFrame(const SourceData& source, PictureBitstream* bitstream) {
  const WebPData whole = {source.data, source.size};
  WebPDemuxer* demuxer = WebPDemux(&whole);  // a complete file only
  if (demuxer == nullptr) return false;
  WebPIterator frame;
  // Frames count from 1; 0 would ask for the last one.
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
  // The fragment's bytes lie in the source, not in the iterator, so the bitstream can use them
  // past this release. The iterator has to go before its demuxer.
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

void ReleasePictureBitstream(PictureBitstream* bitstream) {
  WebPDemuxDelete(bitstream->demuxer);  // null for a still: nothing to do
  // Cleared so that a second release does nothing.
  bitstream->demuxer = nullptr;
}
