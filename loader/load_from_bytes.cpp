// The gate, the information record and the picture from bytes held.
#include "loader/load_from_bytes.h"

#include <cstddef>
#include <cstring>

#include "loader/decode_into_handles.h"
#include "loader/find_bitstream.h"
#include "loader/webp_container.h"
#include "loader/webp_decode.h"

namespace {

// Callers name Field outright, so the bytes written follow the record's field and not the
// argument's type: an int constant given to Store<uint16_t> writes two bytes.
template <typename Field>
void Store(uint8_t* record, size_t offset, Field value) {
  memcpy(record + offset, &value, sizeof value);
}

// The gate: a RIFF/WEBP container whose header features libwebp accepts.
ResultCode ReadFeatures(const SourceData& source, WebPBitstreamFeatures* features) {
  // The size test has to come first: HasWebpSignature is given no length, and the short circuit
  // keeps it from reading past a source that is too small.
  if (source.size < MinimumWebpSize || !HasWebpSignature(source.data)) return BrokenData;
  return AnswerForStatus(WebPGetFeatures(source.data, source.size, features));
}

}  // namespace

void WriteInfoRecord(const WebPBitstreamFeatures& features, void* record) {
  auto* bytes = static_cast<uint8_t*>(record);
  Store<int32_t>(bytes, offsetof(PictureInfoRecord, left), 0);
  Store<int32_t>(bytes, offsetof(PictureInfoRecord, top), 0);
  // For an animation these are the canvas's width and height, while PictureFromFeatures takes the
  // first frame's own, so the two can differ.
  Store<int32_t>(bytes, offsetof(PictureInfoRecord, width), features.width);
  Store<int32_t>(bytes, offsetof(PictureInfoRecord, height), features.height);
  Store<uint16_t>(bytes, offsetof(PictureInfoRecord, x_density), PictureDensityDpi);
  Store<uint16_t>(bytes, offsetof(PictureInfoRecord, y_density), PictureDensityDpi);
  Store<int16_t>(bytes, offsetof(PictureInfoRecord, colour_depth), features.has_alpha ? 32 : 24);
  Store<HLOCAL>(bytes, offsetof(PictureInfoRecord, info), nullptr);
}

ResultCode InformationFromBytes(const SourceData& source, void* record) {
  WebPBitstreamFeatures features;
  const ResultCode gate = ReadFeatures(source, &features);
  if (gate == Success) WriteInfoRecord(features, record);
  return gate;
}

ResultCode PictureFromBytes(const SourceData& source, HLOCAL* header_handle, HLOCAL* bits_handle) {
  WebPBitstreamFeatures features;
  const ResultCode gate = ReadFeatures(source, &features);
  if (gate != Success) return RefuseBitmap(gate, header_handle, bits_handle);
  return PictureFromFeatures(source, features, header_handle, bits_handle);
}

// The features must come from these same bytes: has_animation picks the path, and a still's size
// and alpha are taken from them unchecked, so has_alpha set means 4 bytes per pixel.
ResultCode PictureFromFeatures(const SourceData& source, const WebPBitstreamFeatures& features,
                               HLOCAL* header_handle, HLOCAL* bits_handle) {
  PictureBitstream bitstream;
  const ResultCode found = FindPictureBitstream(source, features, &bitstream);
  // A failed find holds no demuxer, so this return has nothing to release.
  if (found != Success) return RefuseBitmap(found, header_handle, bits_handle);
  const ResultCode result = DecodeIntoHandles(bitstream, header_handle, bits_handle);
  // Released only after the decode, which reads the frame the demuxer holds, and on a failed
  // decode too.
  ReleasePictureBitstream(&bitstream);
  return result;
}
