// The hostile inputs and the answers each must get.
#include "tests/support/hostile_inputs.h"

#include <cstring>
#include <initializer_list>
#include <stdexcept>

#include "loader/webp_container.h"
#include "tests/support/crafted_container.h"
#include "tools/little_endian.h"

namespace {

constexpr uint32_t Largest24BitSide = (1u << 24) - 1;  // what a VP8X or ANMF size can say
constexpr int LargestBitstreamSide = 16383;            // what a VP8 or VP8L header can say

// The image chunk of a still file in the simple format (its only chunk).
Bytes ImageChunkOf(const Bytes& still) {
  if (still.size() < RiffHeaderSize + ChunkHeaderSize ||
      memcmp(&still[RiffHeaderSize], "VP8", 3) != 0) {
    throw std::runtime_error("not a simple-format still");
  }
  return Bytes(still.begin() + RiffHeaderSize, still.end());
}

// A lossy VP8 payload starts with a 3-byte frame tag and the start code; the
// 14-bit width and height follow.
void SetLossySize(Bytes* file, size_t payload_at, int width, int height) {
  PutLittleEndian(&(*file)[payload_at + 6], static_cast<uint32_t>(width) & 0x3FFF, 2);
  PutLittleEndian(&(*file)[payload_at + 8], static_cast<uint32_t>(height) & 0x3FFF, 2);
}

// A lossless VP8L payload starts with the signature byte 0x2F, then width - 1
// and height - 1 in 14 bits each, the alpha bit and the version.
void SetLosslessSize(Bytes* file, size_t payload_at, int width, int height) {
  uint8_t* const at = &(*file)[payload_at + 1];
  const uint32_t bits = (ReadLittleEndian32(at) & 0xF0000000u) | static_cast<uint32_t>(width - 1) |
                        static_cast<uint32_t>(height - 1) << 14;
  PutLittleEndian(at, bits, 4);
}

}  // namespace

std::vector<HostileInput> HostileInputs() {
  const int side = LargestBitstreamSide;
  const Bytes lossy = EncodeLossy(MakePattern(16, 16, false));
  const Bytes lossless = EncodeLossless(MakePattern(16, 16, true));
  const Bytes lossy_alpha = EncodeLossy(MakePattern(16, 16, true));  // VP8X, ALPH, VP8
  const Bytes lossy_chunk = ImageChunkOf(lossy);
  const Bytes lossless_chunk = ImageChunkOf(lossless);
  const size_t payload = RiffHeaderSize + ChunkHeaderSize;

  Bytes huge_lossy = lossy;
  SetLossySize(&huge_lossy, payload, side, side);
  Bytes huge_lossless = lossless;
  SetLosslessSize(&huge_lossless, payload, side, side);
  Bytes huge_lossy_alpha = lossy_alpha;  // the canvas and the frame both grown
  {
    const size_t vp8x = ChunkAt(huge_lossy_alpha, "VP8X");
    for (int i = 0; i < 2; ++i)
      PutLittleEndian(&huge_lossy_alpha[vp8x + 12 + size_t{3} * i], side - 1, 3);
    SetLossySize(&huge_lossy_alpha, ChunkAt(huge_lossy_alpha, "VP8 ") + ChunkHeaderSize, side,
                 side);
  }

  // A lossless header for 16384 x 16384 with alpha, then zeros: no transform,
  // no colour cache, and a first Huffman code whose code lengths are all zero,
  // which no decoder can build.
  Bytes broken_lossless = {0x2F};
  AppendLittleEndian(&broken_lossless, 16383 | 16383u << 14 | 1u << 28, 4);
  broken_lossless.resize(22, 0);
  const Bytes broken_codes_chunk = Chunk("VP8L", broken_lossless);
  const Bytes broken_codes = Riff(broken_codes_chunk);
  const Bytes broken_codes_animation =
      Riff(Join({Vp8x(AnimationFlag, 16384, 16384), Anim(),
                 Chunk("ANMF", FramePayload(0, 0, 16384, 16384, broken_codes_chunk))}));

  // Animations on a canvas 2^24 - 1 wide: 256 rows keep its area under 2^32,
  // the most a header may claim.
  const uint32_t wide = Largest24BitSide;
  const uint32_t rows = 256;
  const Bytes wide_head = Join({Vp8x(AnimationFlag, wide, rows), Anim()});
  auto animation = [&](const Bytes& frames) { return Riff(Join({wide_head, frames})); };
  const Bytes far_frame = Chunk("ANMF", FramePayload(wide - 17, rows - 16, 16, 16, lossless_chunk));
  Bytes frame_past_end = animation(Chunk("ANMF", FramePayload(0, 0, 16, 16, lossless_chunk)));
  PutLittleEndian(&frame_past_end[ChunkAt(frame_past_end, "ANMF") + 4], 0x10000, 4);
  Bytes bitstream_past_end = animation(Chunk("ANMF", FramePayload(0, 0, 16, 16, lossless_chunk)));
  const size_t frame_bitstream = ChunkAt(bitstream_past_end, "ANMF") + ChunkHeaderSize + 16;
  PutLittleEndian(&bitstream_past_end[frame_bitstream + 4], 0x10000, 4);

  // Alpha chunks damaged in each way libwebp's alpha decoder refuses, all
  // of which it reports as running out of memory. The ALPH chunk's payload
  // starts with a byte of its compression (the low 2 bits: 0 raw, 1
  // lossless), filtering, preprocessing and 2 reserved bits.
  const size_t alpha_at = ChunkAt(lossy_alpha, "ALPH") + ChunkHeaderSize;
  auto alpha_changed = [&](auto change) {
    Bytes file = lossy_alpha;
    change(&file[alpha_at], ReadLittleEndian32(&file[alpha_at - 4]));
    return file;
  };
  const Bytes alpha_reserved_bits = alpha_changed([](uint8_t* alpha, uint32_t) { *alpha |= 0xC0; });
  const Bytes alpha_raw_too_short = alpha_changed([](uint8_t* alpha, uint32_t) { *alpha &= ~3; });
  const Bytes alpha_codes_broken =
      alpha_changed([](uint8_t* alpha, uint32_t size) { memset(alpha + 1, 0, size - 1); });
  const Bytes alpha_header_alone =
      Riff(Join({Vp8x(AlphaFlag, 16, 16), Chunk("ALPH", {0x01}), lossy_chunk}));
  // Two ALPH chunks: libwebp takes the last one ahead of the image.
  const Bytes sound_alpha = ChunkOf(lossy_alpha, "ALPH");
  const Bytes damaged_alpha = ChunkOf(alpha_reserved_bits, "ALPH");
  const auto two_alphas = [&](const Bytes& first, const Bytes& last) {
    return Riff(Join({Vp8x(AlphaFlag, 16, 16), first, last, lossy_chunk}));
  };
  // An animation's lossy first frame: its ALPH chunk leads the frame's chunks.
  Bytes frame_alpha_reserved_bits =
      EncodeAnimation({MakePattern(16, 16, true, 1), MakePattern(16, 16, true, 2)}, false);
  {
    const size_t frame_chunks = ChunkAt(frame_alpha_reserved_bits, "ANMF") + ChunkHeaderSize + 16;
    if (memcmp(&frame_alpha_reserved_bits[frame_chunks], "ALPH", 4) != 0) {
      throw std::runtime_error("the first frame has no alpha chunk");
    }
    frame_alpha_reserved_bits[frame_chunks + ChunkHeaderSize] |= 0xC0;
  }

  // Chunk sizes near 2^32 in place of the true ones.
  auto claiming = [](Bytes file, const char* tag, uint32_t size) {
    PutLittleEndian(&file[ChunkAt(file, tag) + 4], size, 4);
    return file;
  };
  auto riff_claiming = [](Bytes file, uint32_t size) {
    PutLittleEndian(&file[4], size, 4);
    return file;
  };
  Bytes trailing = lossless;
  trailing.insert(trailing.end(), 100, 0xEE);
  const Bytes small_animation =
      EncodeAnimation({MakePattern(16, 16, false, 1), MakePattern(16, 16, false, 2)}, true);
  Bytes animation_trailing = small_animation;
  animation_trailing.insert(animation_trailing.end(), 100, 0xEE);
  const uint32_t lossless_riff = static_cast<uint32_t>(lossless.size() - 8);

  return {
      // Stills that claim the largest size a bitstream header can say.
      {"lossy 16383 x 16383 in a few hundred bytes", huge_lossy, 0, side, side, 3, true},
      {"lossless 16383 x 16383 in a few hundred bytes", huge_lossless, 0, side, side, 3, false},
      {"lossy with alpha, canvas and frame 16383 x 16383", huge_lossy_alpha, 0, side, side, 3,
       true},

      {"lossless 16384 x 16384 with alpha whose Huffman codes are invalid (42 bytes)", broken_codes,
       0, 16384, 16384, 3, false},
      {"animation whose first frame is that bitstream (98 bytes)", broken_codes_animation, 0, 16384,
       16384, 3, false},

      {"extended still: a canvas of 2^24 x 255 and no image chunk", Riff(Vp8x(0, 1u << 24, 255)), 0,
       1 << 24, 255, 3, false},

      // The shortest input the gate takes: libwebp reads a bare lossless
      // header (signature 0x2F, 3 x 4, no alpha) straight after "WEBP".
      {"20 bytes: a bare lossless header for 3 x 4 and no pixels",
       Riff({0x2F, 0x02, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00}), 0, 3, 4, 3, false},

      // Damaged alpha: sound headers, so the handles are had before the
      // decode finds it.
      {"lossy with alpha, the alpha header's reserved bits set", alpha_reserved_bits, 0, 16, 16, 3,
       true, true},
      {"lossy with alpha, the alpha said raw but shorter than the picture", alpha_raw_too_short, 0,
       16, 16, 3, true, true},
      {"lossy with alpha, lossless alpha of zeros: Huffman codes no decoder can build",
       alpha_codes_broken, 0, 16, 16, 3, true, true},
      {"lossy with alpha, an alpha chunk of its header byte alone", alpha_header_alone, 0, 16, 16,
       3, true, true},
      {"lossy with alpha, a sound alpha chunk, then a damaged one, which libwebp takes",
       two_alphas(sound_alpha, damaged_alpha), 0, 16, 16, 3, true, true},
      {"lossy with alpha, a damaged alpha chunk, then a sound one, which libwebp takes",
       two_alphas(damaged_alpha, sound_alpha), 0, 16, 16, 0, true},
      {"lossy animation, the first frame's alpha header with its reserved bits set",
       frame_alpha_reserved_bits, 0, 16, 16, 3, true, true},

      // Animations on enormous canvases.
      {"animation canvas 16777215 x 16777215: an area beyond 2^32",
       Riff(Join({Vp8x(AnimationFlag, wide, wide), Anim(), far_frame})), 3, 0, 0, 3, false},
      {"animation canvas 16777215 x 256 without frames", animation({}), 0, wide, rows, 3, false},
      {"animation canvas 16777215 x 256, a real frame at its far corner", animation(far_frame), 0,
       wide, rows, 0, true},
      {"animation canvas 16777215 x 256, a frame beyond the canvas",
       animation(Chunk("ANMF", FramePayload(wide - 1, 0, 16, 16, lossless_chunk))), 0, wide, rows,
       3, false},
      {"animation canvas 16777215 x 256, a frame header claiming the whole canvas: the 16 x 16 "
       "bitstream's own size counts",
       animation(Chunk("ANMF", FramePayload(0, 0, wide, rows, lossless_chunk))), 0, wide, rows, 0,
       true},
      {"animation canvas 16777215 x 256, a frame chunk past the end", frame_past_end, 0, wide, rows,
       3, false},
      {"animation canvas 16777215 x 256, a frame bitstream past the end", bitstream_past_end, 0,
       wide, rows, 3, false},
      {"animation canvas 16777215 x 256, a frame with no bitstream",
       animation(Chunk("ANMF", FramePayload(0, 0, 16, 16, {}))), 0, wide, rows, 3, false},
      {"animation flag with a still's image chunk instead of frames",
       Riff(Join({wide_head, lossless_chunk})), 0, wide, rows, 3, false},

      // Chunk sizes near 2^32.
      {"lossless chunk size 0xFFFFFFFF", claiming(lossless, "VP8L", 0xFFFFFFFFu), 3, 0, 0, 3,
       false},
      {"lossy chunk size 0xFFFFFFF6", claiming(lossy, "VP8 ", 0xFFFFFFF6u), 3, 0, 0, 3, false},
      {"VP8X chunk size 0xFFFFFFF6", claiming(lossy_alpha, "VP8X", 0xFFFFFFF6u), 3, 0, 0, 3, false},
      {"alpha chunk size 0xFFFFFFF0: the VP8X header alone answers the information",
       claiming(lossy_alpha, "ALPH", 0xFFFFFFF0u), 0, 16, 16, 3, false},
      {"frame chunk size 0xFFFFFFF0", claiming(small_animation, "ANMF", 0xFFFFFFF0u), 0, 16, 16, 3,
       false},
      {"unknown chunk of size 0xFFFFFFFE before the image",
       Riff(Join({Vp8x(0, 16, 16), ChunkClaiming("ZZZZ", 0xFFFFFFFEu, {}), lossy_chunk})), 3, 0, 0,
       3, false},
      {"a lossy chunk claiming 0xFFFFFF00 bytes behind a colour profile, the RIFF size at its "
       "maximum: libwebp's 32-bit sum of the chunks wraps and lets it through",
       riff_claiming(claiming(WithMetadata(lossy, "ICCP", Bytes(1000, 0x5A)), "VP8 ", 0xFFFFFF00u),
                     0xFFFFFFF6u),
       0, 16, 16, 3, false},

      // RIFF sizes that disagree with the file.
      {"RIFF size 0xFFFFFFFF", riff_claiming(lossless, 0xFFFFFFFFu), 3, 0, 0, 3, false},
      {"RIFF size 0xFFFFFFF4, beyond the file", riff_claiming(lossless, 0xFFFFFFF4u), 0, 16, 16, 3,
       false},
      {"RIFF size 1000 bytes beyond the file", riff_claiming(lossless, lossless_riff + 1000), 0, 16,
       16, 3, false},
      {"RIFF size smaller than its image chunk", riff_claiming(lossless, lossless_riff - 20), 3, 0,
       0, 3, false},
      {"RIFF size 0", riff_claiming(lossless, 0), 3, 0, 0, 3, false},
      {"RIFF size 4: the WEBP tag alone", riff_claiming(lossless, 4), 3, 0, 0, 3, false},
      {"RIFF size exact, 100 bytes of garbage behind the file", trailing, 0, 16, 16, 0, true},
      // Found by the fuzz target: read as an extended still, bytes 30 to 37
      // are a chunk of almost 4 GiB.
      {"41 bytes: a bare lossy bitstream for 10 x 16 straight after the RIFF header",
       {'R',  'I',  'F',  'F',  0x1b, 0,    0,    0,    'W',  'E',  'B',  'P',  0x10, 0x02,
        0x00, 0x9d, 0x01, 0x2a, 0x0a, 0x00, 0x10, 0x00, 0x00, 0x58, 0x58, 0x00, 0x4a, 0xff,
        0xff, 0x3c, 0x47, 0x58, 0x00, 0xff, 0xff, 0x58, 0x00, 0xff, 0xff, 0x58, 0x58},
       0,
       10,
       16,
       0,
       true},
      {"animation, 100 bytes of garbage behind the file", animation_trailing, 0, 16, 16, 0, true},
      {"animation, RIFF size cutting the last frame",
       riff_claiming(small_animation, static_cast<uint32_t>(small_animation.size() - 8 - 40)), 0,
       16, 16, 3, false},
  };
}
