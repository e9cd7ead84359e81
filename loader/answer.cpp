/*
 * Answers a request about one WebP picture: the source must first pass the container and header
 * check, then the mode decides between filling in a record and decoding the picture into handles.
 */
#include "loader/answer.h"

#include <cstddef>
#include <cstring>

#include "loader/decode_into_handles.h"
#include "loader/find_bitstream.h"
#include "loader/webp_container.h"

namespace {

// Copies bytewise, so the record may lie at any alignment; Field, named at each call, fixes how
// many bytes are written.
template <typename Field>
void Store(uint8_t* record, size_t offset, Field value) {
  memcpy(record + offset, &value, sizeof value);
}

// The gate: a RIFF/WEBP container whose header features libwebp accepts.
bool ReadFeatures(const SourceData& source, WebPBitstreamFeatures* features) {
  // The signature test also turns away bare VP8 streams, which WebPGetFeatures alone would accept.
  return source.size >= MinimumWebpSize && HasWebpSignature(source.data) &&
         WebPGetFeatures(source.data, source.size, features) == VP8_STATUS_OK;
}

}  // namespace

void WriteInfoRecord(const WebPBitstreamFeatures& features, void* record) {
  auto* bytes = static_cast<uint8_t*>(record);
  Store<int32_t>(bytes, offsetof(PictureInfoRecord, left), 0);
  Store<int32_t>(bytes, offsetof(PictureInfoRecord, top), 0);
  Store<int32_t>(bytes, offsetof(PictureInfoRecord, width), features.width);
  Store<int32_t>(bytes, offsetof(PictureInfoRecord, height), features.height);
  Store<uint16_t>(bytes, offsetof(PictureInfoRecord, x_density), 96);
  Store<uint16_t>(bytes, offsetof(PictureInfoRecord, y_density), 96);
  Store<int16_t>(bytes, offsetof(PictureInfoRecord, colour_depth), features.has_alpha ? 32 : 24);
  Store<HLOCAL>(bytes, offsetof(PictureInfoRecord, info), nullptr);
}

ResultCode Answer(const SourceData& source, void* destination, HLOCAL* bits_handle, LoadMode mode) {
  WebPBitstreamFeatures features;
  if (!ReadFeatures(source, &features)) return BrokenData;
  // In this mode destination is the record and bits_handle stays untouched; otherwise destination
  // is an HLOCAL slot.
  if (mode == LoadMode::Info) {
    WriteInfoRecord(features, destination);
    return Success;
  }
  PictureBitstream bitstream;
  if (!FindPictureBitstream(source, features, &bitstream)) return BrokenData;
  const ResultCode result =
      DecodeIntoHandles(bitstream, static_cast<HLOCAL*>(destination), bits_handle);
  // Reached whether decoding succeeded or failed, so result is held until after the release.
  ReleasePictureBitstream(&bitstream);
  return result;
}
