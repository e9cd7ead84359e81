#include "loader/load_picture.h"

#include <webp/decode.h>

#include "loader/decode_into_handles.h"
#include "loader/features_extent.h"
#include "loader/find_bitstream.h"
#include "loader/source_data.h"
#include "loader/webp_signature.h"

namespace {

void ReportProgress(ProgressCallback progress, int32_t numerator, intptr_t opaque) {
  if (progress != nullptr) progress(numerator, 100, opaque);
}

// The gate: a RIFF/WEBP container whose header features libwebp accepts.
bool ReadFeatures(const SourceData& source, WebPBitstreamFeatures* features) {
  return source.size >= MinimumWebpSize && HasWebpSignature(source.data) &&
         WebPGetFeatures(source.data, source.size, features) == VP8_STATUS_OK;
}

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

ResultCode Process(const SourceData& source, void* destination, HLOCAL* bits_handle,
                   LoadMode mode) {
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

}  // namespace

ResultCode LoadPicture(const void* source, uint32_t offset_or_size, uint32_t flag,
                       void* destination, HLOCAL* bits_handle, ProgressCallback progress,
                       intptr_t opaque, LoadMode mode) {
  SourceData data;
  switch (static_cast<InputKind>(flag & InputKindMask)) {
    case InputKind::Memory:
      data = MemorySource(source, offset_or_size);
      break;
    case InputKind::File: {
      // The information needs the header alone; a picture, the whole file.
      const auto* path = static_cast<const char16_t*>(source);
      const ResultCode read = mode == LoadMode::Info
                                  ? ReadFileHead(path, InfoHeadSize, FeaturesExtent, &data)
                                  : ReadFileSource(path, &data);
      if (read != Success) return read;
      break;
    }
    default:
      return NotImplemented;  // kinds 2 to 7 mean nothing to this loader
  }

  ReportProgress(progress, 0, opaque);
  const ResultCode result = Process(data, destination, bits_handle, mode);
  ReleaseSource(&data);
  ReportProgress(progress, 100, opaque);
  return result;
}
