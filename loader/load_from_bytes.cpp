// The gate, the information record and the picture from bytes held.
#include "loader/load_from_bytes.h"

#include <cstddef>
#include <cstring>

#include "loader/decode/decode_into_handles.h"
#include "loader/decode/find_bitstream.h"
#include "loader/decode/webp_decode.h"
#include "loader/webp_container.h"

namespace {

template <typename Field>
void Store(uint8_t* record, size_t offset, Field value) {
  memcpy(record + offset, &value, sizeof value);
}

// The gate: a RIFF/WEBP container whose header features libwebp accepts.
ResultCode ReadFeatures(const SourceData& source, WebPBitstreamFeatures* features) {
  if (source.size < MinimumWebpSize || !HasWebpSignature(source.data)) return BrokenData;
  return AnswerForStatus(WebPGetFeatures(source.data, source.size, features));
}

// The bytes libwebp decodes the picture from: a still's own chunks (the
// ALPH chunk it takes and the image chunk), or all of the data for an
// animation, whose demuxer validates the whole container, and for a bare
// bitstream straight after the RIFF header, whose length is the data's.
// BrokenData where the RIFF chunk ends past the data (libwebp refuses a
// file cut short) or the image chunk does not lie whole within it.
ResultCode PictureBytes(const SourceData& source, const WebPBitstreamFeatures& features,
                        SourceData* picture) {
  *picture = source;
  const uint8_t* const first_chunk = source.data + RiffHeaderSize;
  const bool extended = IsChunkTag(first_chunk, "VP8X");
  if (features.has_animation || !(extended || IsImageChunk(first_chunk))) return Success;
  if (RiffEnd(source.data) > source.size) return BrokenData;
  StillChunks chunks;
  const size_t chunks_at = extended ? RiffHeaderSize + Vp8xChunkSize : RiffHeaderSize;
  if (!FindStillChunks(source.data, source.size, chunks_at, &chunks) ||
      chunks.image_end > source.size) {
    return BrokenData;
  }
  const uint64_t from = chunks.alpha_size() != 0 ? chunks.alpha_at : chunks.image_at;
  *picture = MemorySource(source.data + from, static_cast<uint32_t>(chunks.image_end - from));
  return Success;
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
  Store<int16_t>(bytes, offsetof(PictureInfoRecord, colour_depth),
                 static_cast<int16_t>(8 * BytesPerPixel(features.has_alpha)));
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
  SourceData picture;
  const ResultCode found = gate == Success ? PictureBytes(source, features, &picture) : gate;
  if (found != Success) return FailWithoutHandles(found, header_handle, bits_handle);
  return PictureFromFeatures(picture, features, header_handle, bits_handle);
}

ResultCode PictureFromFeatures(const SourceData& source, const WebPBitstreamFeatures& features,
                               HLOCAL* header_handle, HLOCAL* bits_handle) {
  PictureBitstream bitstream;
  const ResultCode found = FindPictureBitstream(source, features, &bitstream);
  if (found != Success) return FailWithoutHandles(found, header_handle, bits_handle);
  const ResultCode result = DecodeIntoHandles(bitstream, header_handle, bits_handle);
  ReleasePictureBitstream(&bitstream);
  return result;
}
