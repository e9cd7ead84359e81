// The gate, the information record and the picture from bytes held.
#include "loader/load_from_bytes.h"

#include <cstddef>
#include <cstring>

#include "loader/container_walk.h"
#include "loader/decode/decode_into_handles.h"
#include "loader/decode/find_bitstream.h"
#include "loader/decode/webp_decode.h"

namespace {

// Field is named at each call because its size decides how many bytes are written: a uint16_t
// density stored as an int would run two bytes into what follows it.
template <typename Field>
void Store(uint8_t* record, size_t offset, Field value) {
  memcpy(record + offset, &value, sizeof value);
}

// The gate and the container's layout: Success, or BrokenData where the
// gate or libwebp's header reading refuses the bytes.
ResultCode WalkHeld(const SourceData& source, WebPBitstreamFeatures* features,
                    ContainerLayout* layout) {
  HeldBytes bytes(source);
  // Every end of the walk other than Accepted folds into BrokenData, so callers have just two
  // answers to handle.
  return WalkToFeatures(&bytes, features, layout) == WalkEnd::Accepted ? Success : BrokenData;
}

}  // namespace

void WriteInfoRecord(const WebPBitstreamFeatures& features, void* record) {
  auto* bytes = static_cast<uint8_t*>(record);
  Store<int32_t>(bytes, offsetof(PictureInfoRecord, left), 0);
  Store<int32_t>(bytes, offsetof(PictureInfoRecord, top), 0);
  Store<int32_t>(bytes, offsetof(PictureInfoRecord, width), features.width);
  Store<int32_t>(bytes, offsetof(PictureInfoRecord, height), features.height);
  Store<uint16_t>(bytes, offsetof(PictureInfoRecord, x_density), PictureDensityDpi);
  Store<uint16_t>(bytes, offsetof(PictureInfoRecord, y_density), PictureDensityDpi);
  // Bits per pixel: 3 bytes a pixel give 24, 4 with alpha give 32.
  Store<int16_t>(bytes, offsetof(PictureInfoRecord, colour_depth),
                 static_cast<int16_t>(8 * BytesPerPixel(features.has_alpha)));
  Store<HLOCAL>(bytes, offsetof(PictureInfoRecord, info), nullptr);
}

ResultCode InformationFromBytes(const SourceData& source, void* record) {
  WebPBitstreamFeatures features;
  ContainerLayout layout;
  const ResultCode gate = WalkHeld(source, &features, &layout);
  // The layout goes unused here; only the picture needs to know where its chunks lie.
  if (gate == Success) WriteInfoRecord(features, record);
  return gate;
}

ResultCode PictureFromBytes(const SourceData& source, HLOCAL* header_handle, HLOCAL* bits_handle) {
  WebPBitstreamFeatures features;
  ContainerLayout layout;
  const ResultCode gate = WalkHeld(source, &features, &layout);
  if (gate != Success) return gate;
  PictureSpan span;
  // Features that pass the gate do not prove there is a picture to cut out, so this can still
  // refuse, before any decoding.
  if (!FindPictureSpan(layout, source.size, &span)) return BrokenData;
  // A view into source, not a copy, so source must outlive the decode. A span from 30 to 130
  // becomes 100 bytes starting at data + 30.
  const SourceData picture =
      MemorySource(source.data + span.from, static_cast<uint32_t>(span.to - span.from));
  // The features remain those walked from the whole source; the cut bytes are not put through the
  // gate again.
  return PictureFromFeatures(picture, features, header_handle, bits_handle);
}

ResultCode PictureFromFeatures(const SourceData& source, const WebPBitstreamFeatures& features,
                               HLOCAL* header_handle, HLOCAL* bits_handle) {
  PictureBitstream bitstream;
  const ResultCode found = FindPictureBitstream(source, features, &bitstream);
  // Returns without a release, so a failed find must leave nothing held in bitstream.
  if (found != Success) return found;
  const ResultCode result = DecodeIntoHandles(bitstream, header_handle, bits_handle);
  // Reached whether the decode succeeded or failed, which is why its result is kept first.
  ReleasePictureBitstream(&bitstream);
  return result;
}
