#include "loader/features_extent.h"

#include <cstring>

#include "loader/webp_signature.h"

namespace {

constexpr uint64_t RiffHeaderSize = 12;   // "RIFF", size, "WEBP"
constexpr uint64_t ChunkHeaderSize = 8;   // tag, size
constexpr uint64_t Vp8xChunkSize = 18;    // its header and 10 bytes of flags and canvas
constexpr uint64_t FrameHeaderSize = 10;  // what libwebp reads of a VP8 payload (of VP8L: 5)
constexpr uint8_t AnimationFlag = 0x02;

uint32_t Le32(const uint8_t* bytes) {
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

bool IsImageChunk(const uint8_t* tag) {
  return memcmp(tag, "VP8 ", 4) == 0 || memcmp(tag, "VP8L", 4) == 0;
}

// An image chunk at this offset: its header and the frame header behind it.
uint64_t ThroughFrameHeader(uint64_t chunk_at) {
  return chunk_at + ChunkHeaderSize + FrameHeaderSize;
}

// The chunks of an extended still behind its VP8X chunk, walked to the image
// chunk: the offset of the image chunk, or of the first chunk whose header is
// not all held.
uint64_t ChunksUpToImage(const uint8_t* data, uint32_t held) {
  uint64_t at = RiffHeaderSize + Vp8xChunkSize;
  while (at + ChunkHeaderSize <= held && !IsImageChunk(data + at)) {
    const uint64_t size = Le32(data + at + 4);
    at += (ChunkHeaderSize + size + 1) & ~uint64_t{1};  // and a pad byte when odd
  }
  return at;
}

}  // namespace

// WebPGetFeatures reads the RIFF header, then the chunk at offset 12:
// - an image chunk (VP8 or VP8L): its header and the frame header behind it;
// - VP8X: that chunk; when it says animation, nothing more. Else every chunk
//   behind it up to the image chunk, each whole (an ALPH chunk counts only
//   when all of it is there), then that chunk's header and frame header.
//   Where the data ends on the way, libwebp answers from the VP8X chunk
//   alone, so a head that stops short could answer where the whole file is
//   refused (a canvas that disagrees with the image) or answer without alpha
//   where an ALPH chunk follows;
// - anything else: a bare bitstream whose size is all the data, so that its
//   answer depends on the file's size.
uint64_t FeaturesExtent(const uint8_t* data, uint32_t held) {
  if (held < RiffHeaderSize) return ThroughFrameHeader(RiffHeaderSize);
  if (!HasWebpSignature(data)) return MinimumWebpSize;  // the gate refuses it
  if (held < RiffHeaderSize + ChunkHeaderSize) return ThroughFrameHeader(RiffHeaderSize);
  if (IsImageChunk(data + RiffHeaderSize)) return ThroughFrameHeader(RiffHeaderSize);
  if (memcmp(data + RiffHeaderSize, "VP8X", 4) != 0) return UINT64_MAX;
  if (held < RiffHeaderSize + Vp8xChunkSize)
    return ThroughFrameHeader(RiffHeaderSize + Vp8xChunkSize);
  if ((data[RiffHeaderSize + ChunkHeaderSize] & AnimationFlag) != 0) {
    return RiffHeaderSize + Vp8xChunkSize;
  }
  return ThroughFrameHeader(ChunksUpToImage(data, held));
}

uint64_t ImageChunkAt(const uint8_t* data, uint32_t held) {
  return IsImageChunk(data + RiffHeaderSize) ? RiffHeaderSize : ChunksUpToImage(data, held);
}

uint64_t LosslessHeadersRead(const uint8_t* data, uint32_t held) {
  const uint64_t image_at = ImageChunkAt(data, held);
  if (image_at + ChunkHeaderSize > held || memcmp(data + image_at, "VP8L", 4) != 0) return 0;
  return image_at + ChunkHeaderSize + (Le32(data + image_at + 4) >> 3);
}

uint64_t DeclaredEnd(const uint8_t* data, uint32_t held) {
  const uint64_t riff_end = ChunkHeaderSize + uint64_t{Le32(data + 4)};
  const uint64_t image_at = ImageChunkAt(data, held);
  if (image_at + ChunkHeaderSize > held) return riff_end;
  const uint64_t image_end = image_at + ChunkHeaderSize + Le32(data + image_at + 4);
  return image_end > riff_end ? image_end : riff_end;
}
