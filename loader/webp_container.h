// The RIFF/WEBP container's layout, written once: its signature, chunk tags
// and header sizes, where the chunks after the VP8X chunk begin, the pad
// byte, and the frame headers at the start of an image chunk. The constants
// are libwebp's (src/webp/format_constants.h). All sizes are little-endian.
//
//   offset  bytes
//   0       "RIFF"
//   4       the RIFF size: the bytes from offset 8 to the RIFF chunk's end
//   8       "WEBP"
//   12      the first chunk, one of three layouts:
//
//   simple:     12  "VP8 " or "VP8L", payload size, the bitstream
//   bare:       12  a bitstream with no chunk header, as long as the data
//   extended:   12  "VP8X", 10, then its payload:
//               20    flags (alpha 0x10, animation 0x02, ...), 3 reserved bytes
//               24    canvas width - 1, 3 bytes
//               27    canvas height - 1, 3 bytes
//               30  the chunks ahead of the image (ICCP, ALPH, unknown ones),
//                   then the image chunk, then any chunks behind it (EXIF,
//                   XMP); or, for an animation, ANIM and one ANMF chunk per
//                   frame, each holding a frame header and its own chunks
//
// Every chunk is a tag, a payload size and the payload, and a pad byte
// follows an odd payload. An image chunk's payload starts with its frame
// header: a lossy one's 10 bytes (frame tag, start code, width and height),
// a lossless one's 5 (the signature byte, width, height, alpha, version).
#pragma once

#include <cstddef>
#include <cstdint>

#include "loader/little_endian.h"

constexpr uint32_t ChunkTagSize = 4;
constexpr uint32_t ChunkHeaderSize = ChunkTagSize + 4;               // tag, payload size
constexpr uint32_t RiffHeaderSize = ChunkHeaderSize + ChunkTagSize;  // "RIFF", size, "WEBP"
constexpr uint32_t Vp8xPayloadSize = 10;                             // flags and canvas
constexpr uint32_t Vp8xChunkSize = ChunkHeaderSize + Vp8xPayloadSize;
// Where the chunks after an extended file's VP8X chunk begin.
constexpr uint32_t ChunksAfterVp8xAt = RiffHeaderSize + Vp8xChunkSize;
// The least a WebP file can be: the RIFF header and one chunk header.
constexpr uint32_t MinimumWebpSize = RiffHeaderSize + ChunkHeaderSize;
constexpr uint32_t MaxChunkPayload = ~0u - ChunkHeaderSize - 1;
constexpr uint64_t MaxImageArea = uint64_t{1} << 32;
constexpr uint32_t Vp8FrameHeaderSize = 10;
constexpr uint32_t Vp8lFrameHeaderSize = 5;
constexpr uint8_t Vp8lMagicByte = 0x2F;
constexpr uint32_t Vp8PartitionSizeBytes = 3;  // each token partition's size but the last's
// WebPBitstreamFeatures::format, as libwebp's decode.h numbers it.
constexpr int LossyFormat = 1;
constexpr int LosslessFormat = 2;
constexpr uint32_t AnimationFlag = 0x02;  // VP8X flags
constexpr uint32_t AlphaFlag = 0x10;
constexpr uint32_t KnownFlags = 0x3E;  // alpha, animation, colour profile, EXIF and XMP
constexpr uint32_t AnimPayloadSize = 6;   // the background colour and the loop count
constexpr uint32_t FrameHeaderSize = 16;  // an ANMF payload's start: place, size, duration, flags

// A chunk's tag as the little-endian word its four characters make.
constexpr uint32_t FourCc(const char (&tag)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(tag[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(tag[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(tag[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(tag[3])) << 24;
}

// The tags the loader tells apart; any other is an unknown chunk.
enum class ChunkTag : uint32_t {
  Riff = FourCc("RIFF"),
  Webp = FourCc("WEBP"),
  Vp8 = FourCc("VP8 "),
  Vp8l = FourCc("VP8L"),
  Vp8x = FourCc("VP8X"),
  Alph = FourCc("ALPH"),
  Anim = FourCc("ANIM"),
  Anmf = FourCc("ANMF"),
};

inline bool HasTag(const uint8_t* chunk, ChunkTag tag) {
  return Le32(chunk) == static_cast<uint32_t>(tag);
}
// VP8 (lossy) or VP8L (lossless).
inline bool IsImageChunk(const uint8_t* chunk) {
  return HasTag(chunk, ChunkTag::Vp8) || HasTag(chunk, ChunkTag::Vp8l);
}
inline uint32_t PayloadSize(const uint8_t* chunk) { return Le32(chunk + ChunkTagSize); }

// "RIFF" at offset 0 and "WEBP" at offset 8. The RIFF size between them is
// not examined.
inline bool HasWebpSignature(const uint8_t* head) {
  return HasTag(head, ChunkTag::Riff) && HasTag(head + ChunkHeaderSize, ChunkTag::Webp);
}

// A chunk's bytes on disk: its header, its payload and the pad byte that
// follows an odd payload.
inline uint64_t PaddedChunkSize(uint32_t payload) {
  return (uint64_t{ChunkHeaderSize} + payload + 1) & ~uint64_t{1};
}

// Where the RIFF chunk ends, as its header says.
inline uint64_t RiffEnd(const uint8_t* head) {
  return ChunkHeaderSize + uint64_t{PayloadSize(head)};
}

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
