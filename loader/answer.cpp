#include "loader/answer.h"

#include "loader/decode_into_handles.h"
#include "loader/find_bitstream.h"
#include "loader/webp_signature.h"

namespace {

void WriteInfoRecord(const WebPBitstreamFeatures& features, PictureInfoRecord* record) {
  record->left = 0;
  record->top = 0;
  record->width = features.width;
  record->height = features.height;
  record->x_density = 96;
  record->y_density = 96;
  record->colour_depth = features.has_alpha ? 32 : 24;
  record->info = nullptr;
}

}  // namespace

bool ReadFeatures(const SourceData& source, WebPBitstreamFeatures* features) {
  return source.size >= MinimumWebpSize && HasWebpSignature(source.data) &&
         WebPGetFeatures(source.data, source.size, features) == VP8_STATUS_OK;
}

ResultCode Answer(const SourceData& source, void* destination, HLOCAL* bits_handle, LoadMode mode) {
  WebPBitstreamFeatures features;
  if (!ReadFeatures(source, &features)) return BrokenData;
  if (mode == LoadMode::Info) {
    WriteInfoRecord(features, static_cast<PictureInfoRecord*>(destination));
    return Success;
  }
  PictureBitstream bitstream;
  if (!FindPictureBitstream(source, features, &bitstream)) return BrokenData;
  const ResultCode result =
      DecodeIntoHandles(bitstream, static_cast<HLOCAL*>(destination), bits_handle);
  ReleasePictureBitstream(&bitstream);
  return result;
}
