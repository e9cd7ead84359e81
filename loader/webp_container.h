// The RIFF/WEBP container's layout: its signature, sizes and chunk headers,
// the frame headers' sizes, and the ends a file's headers declare. The
// constants are libwebp's (src/webp/format_constants.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "loader/little_endian.h"

// The least a WebP file can be: the RIFF header and one chunk header.
constexpr uint32_t MinimumWebpSize = 20;

constexpr uint32_t RiffHeaderSize = 12;  // "RIFF", size, "WEBP"
constexpr uint32_t ChunkTagSize = 4;
constexpr uint32_t ChunkHeaderSize = 8;  // tag, size
constexpr uint32_t Vp8xChunkSize = 18;   // its header and 10 bytes of flags and canvas
constexpr uint32_t Vp8xPayloadSize = Vp8xChunkSize - ChunkHeaderSize;
constexpr uint32_t MaxChunkPayload = ~0u - ChunkHeaderSize - 1;
constexpr uint64_t MaxImageArea = uint64_t{1} << 32;
constexpr uint32_t Vp8FrameHeaderSize = 10;  // the frame tag, start code and sizes
constexpr uint32_t Vp8lFrameHeaderSize = 5;  // the signature byte, sizes, alpha and version
constexpr uint8_t Vp8lMagicByte = 0x2F;
constexpr uint32_t Vp8PartitionSizeBytes = 3;  // each token partition's size but the last's
// WebPBitstreamFeatures::format, as libwebp's decode.h numbers it.
constexpr int LossyFormat = 1;
constexpr int LosslessFormat = 2;
constexpr uint32_t AnimationFlag = 0x02;  // VP8X flags
constexpr uint32_t AlphaFlag = 0x10;

// "RIFF" at offset 0 and "WEBP" at offset 8. The RIFF size between them is
// not examined.
inline bool HasWebpSignature(const uint8_t* head) {
  return memcmp(head, "RIFF", 4) == 0 && memcmp(head + 8, "WEBP", 4) == 0;
}

inline bool IsChunkTag(const uint8_t* chunk, const char* tag) {
  return memcmp(chunk, tag, ChunkTagSize) == 0;
}
// VP8 (lossy) or VP8L (lossless).
inline bool IsImageChunk(const uint8_t* chunk) {
  return IsChunkTag(chunk, "VP8 ") || IsChunkTag(chunk, "VP8L");
}

// A chunk's bytes on disk: its header, its payload and the pad byte that
// follows an odd payload.
inline uint64_t PaddedChunkSize(uint32_t payload) {
  return (uint64_t{ChunkHeaderSize} + payload + 1) & ~uint64_t{1};
}

// Where the RIFF chunk ends, as its header says.
uint64_t RiffEnd(const uint8_t* data);

// A still's own chunks, the bytes libwebp decodes it from, as offsets into
// its data: the ALPH chunk libwebp takes for a lossy image (the last one
// ahead of it; none for a lossless image, whose alpha is its own) and the
// image chunk. Handed to libwebp on their own, they decode as they do in
// their file: libwebp's demuxer hands an animation frame its chunks so.
struct StillChunks {
  uint64_t alpha_at = 0;   // the ALPH chunk's header; alpha_end == alpha_at: none
  uint64_t alpha_end = 0;  // its pad byte counted
  uint64_t image_at = 0;   // the VP8 or VP8L chunk's header
  uint64_t image_end = 0;  // as that header says, its pad byte not counted
  uint64_t alpha_size() const { return alpha_end - alpha_at; }
  uint64_t image_size() const { return image_end - image_at; }

  // A chunk ahead of the image, on_disk bytes at at: an ALPH chunk is the
  // one libwebp takes until another follows.
  void AheadOfImage(const uint8_t* chunk, uint64_t at, uint64_t on_disk) {
    if (!IsChunkTag(chunk, "ALPH")) return;
    alpha_at = at;
    alpha_end = at + on_disk;
  }
  // The image chunk at at, of payload bytes: a lossless one's alpha is its
  // own, and no ALPH chunk counts.
  void Image(uint64_t at, uint32_t payload, bool lossless) {
    image_at = at;
    image_end = at + ChunkHeaderSize + payload;
    if (lossless) alpha_at = alpha_end = 0;
  }
};

// Walks the chunk headers from at on, as libwebp's header reading does, to
// the first image chunk: true with *chunks where its header lies within the
// data, false where the data ends first or a chunk runs past it. Nothing
// but the headers is read.
bool FindStillChunks(const uint8_t* data, size_t size, size_t at, StillChunks* chunks);

// Where libwebp's incremental decoder first reads the headers of the still
// whose image chunk header is at image_chunk_at, the chunk's frame header
// held: a lossless one's once an eighth of its chunk's payload is there, a
// lossy one's once its first partition (every macroblock's modes) is whole
// and its token partition has begun (a frame of several token partitions
// needs all but the last whole as well, which only its first partition
// says). Nothing before that point decodes.
uint64_t HeadersReadableAt(const uint8_t* data, uint32_t image_chunk_at);

// True when the still's image chunk, given from its header to the end of the
// data, may decode to other pixels in pieces than whole. libwebp's lossy
// decoder reads its bool-coded partitions 7 bytes at a time where 8 more are
// there and a byte at a time near the end of what it was given; the two agree
// while its value stays within its range, which holds from the first byte on
// unless that byte is 0xFF (no encoder writes it, a damaged file may). Only
// the last token partition's end moves as a file is read; it is found for
// each partition count the frame may give (1, 2, 4 or 8) rather than by
// decoding the count from the first partition.
bool PiecesMayChangeTheDecode(const uint8_t* image_chunk, size_t size);
