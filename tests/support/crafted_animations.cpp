// Animations made of sound frames, then each changed in one way the
// demuxer checks.
#include "tests/support/crafted_animations.h"

#include "tests/support/crafted_container.h"
#include "tools/little_endian.h"

namespace {

// Builds a table of animation files, each with a name and the answer WebPDemux is expected to
// give. Real encoder output is cut into single chunks once, and Frame wraps those chunks in an
// ANMF chunk, which Animation puts behind a VP8X and an ANIM chunk. Damage goes into a copy at one
// of three stages: an image chunk, a wrapped frame, or the finished file. The stage matters,
// because wrappers added afterwards compute their sizes from the real bytes and stay consistent,
// so only the field or bytes changed on purpose are wrong.
constexpr uint32_t Side = 16;    // every frame's
// Twice Side, so frames at offsets 0 and 16 fit exactly, while one at 18 ends at 18 + 16 = 34,
// past the edge.
constexpr uint32_t Canvas = 32;  // the canvas's, both ways

// A frame of one or more chunks at (x, y).
Bytes Frame(uint32_t x, uint32_t y, const Bytes& chunks) {
  // Offsets must be even, since FramePayload stores them halved: 18 is written as 9.
  return Chunk("ANMF", FramePayload(x, y, Side, Side, chunks));
}

Bytes Animation(const Bytes& frames, uint8_t flags = 0x12) {
  // Riff takes its size from the joined bytes, so whatever is appended to frames, even a stray
  // tail, lies inside the RIFF size.
  return Riff(Join({Vp8x(flags, Canvas, Canvas), Anim(), frames}));
}

}  // namespace

std::vector<CraftedAnimation> CraftedAnimations() {
  // ChunkOf keeps the 8-byte chunk header, which is why the edits below count payload offsets from
  // 8.
  const Bytes lossless = ChunkOf(EncodeLossless(MakePattern(Side, Side, true)), "VP8L");
  const Bytes lossy = ChunkOf(EncodeLossy(MakePattern(Side, Side, false)), "VP8 ");
  // The ALPH and VP8 chunks are both cut from this one encoded picture, so they belong together.
  const Bytes with_alpha = EncodeLossy(MakePattern(Side, Side, true, 2));
  const Bytes alpha = ChunkOf(with_alpha, "ALPH");
  const Bytes alpha_lossy = ChunkOf(with_alpha, "VP8 ");
  // The three frames cover separate quarters of the canvas. The last is larger than 20 bytes, so
  // the cuts of 20 bytes below land inside it.
  const Bytes sound_frames =
      Join({Frame(0, 0, lossless), Frame(16, 16, lossy), Frame(16, 0, Join({alpha, alpha_lossy}))});

  Bytes bad_signature = lossy;
  // Flipping every bit guarantees a different byte, whatever the encoder wrote.
  bad_signature[8 + 3] ^= 0xFF;  // the start code, after the 3-byte frame tag
  Bytes partition_too_long = lossy;
  // The OR leaves the tag's low byte alone, and with it the five bits below the size. The size
  // becomes at least 0xFFFF00 >> 5 = 524280 bytes, far more than a 16 x 16 frame's chunk holds.
  PutLittleEndian(&partition_too_long[8], ReadLittleEndian(&partition_too_long[8], 3) | 0xFFFF00u,
                  3);  // the first partition's size, the frame tag's top 19 bits
  Bytes data_damaged = lossy;
  // Starts behind the 10 bytes of frame tag, start code and dimensions. Those stay readable, so
  // the demuxer still accepts the frame although its picture data is gone.
  for (size_t at = 8 + 10; at < data_damaged.size(); ++at) data_damaged[at] = 0;
  Bytes short_frame = Frame(0, 0, lossless);
  // The claimed 24 bytes cover the 16-byte frame header and the image chunk's 8-byte header, but
  // none of the image data.
  PutLittleEndian(&short_frame[4], 16 + 8, 4);  // holds less than its image chunk
  Bytes shorter_than_its_header = Frame(0, 0, {});
  // The frame header takes 16 bytes, so a claim of 14 ends two bytes before it does.
  PutLittleEndian(&shorter_than_its_header[4], 14, 4);
  Bytes huge_frame = Frame(0, 0, lossless);
  // Width and height follow two 3-byte offsets, so they start at payload bytes 6 and 9. Both are
  // stored less one.
  PutLittleEndian(&huge_frame[8 + 6], (1u << 24) - 1, 3);  // 2^24 x 2^24: past 2^32 pixels
  PutLittleEndian(&huge_frame[8 + 9], (1u << 24) - 1, 3);
  const Bytes sound = Animation(sound_frames);
  Bytes riff_end_in_frame = sound;
  // The right value is the file's size less 8. Taking off 20 more moves the RIFF end into the last
  // frame while its bytes stay in the file.
  PutLittleEndian(&riff_end_in_frame[4], static_cast<uint32_t>(sound.size() - 8 - 20), 4);
  Bytes cut_in_last_frame = sound;
  // The opposite case: the bytes go, and the RIFF size still claims them.
  cut_in_last_frame.resize(sound.size() - 20);
  // One above 0xFFFFFFF6, the largest payload libwebp accepts: 2^32 - 1 less the 8-byte header and
  // a pad byte.
  Bytes past_max = Animation(Join({Frame(0, 0, lossless), ChunkHeader("ZZZZ", 0xFFFFFFF7u)}));
  // Put together without Animation, which would add a full ANIM chunk. The size field truthfully
  // says 4, where the payload needs 6.
  Bytes anim_short = Riff(Join({Vp8x(0x12, Canvas, Canvas), Chunk("ANIM", {0, 0, 0, 0}),
                                Frame(0, 0, lossless)}));
  // Six bytes cannot hold an 8-byte chunk header, yet the RIFF size counts them.
  Bytes tail_short = Animation(Join({Frame(0, 0, lossless), Bytes(6, 0)}));
  // The header claims 4000 bytes and none follow, so the chunk runs past the RIFF end and the
  // file's end alike.
  Bytes past_riff_end = Animation(Join({Frame(0, 0, lossless), ChunkHeader("ZZZZ", 4000)}));
  // The RIFF size says the file ends with its VP8X chunk; frames follow.
  Bytes riff_end_at_vp8x = sound;
  // 4 bytes for the WEBP tag and 18 for the VP8X chunk, 8 of header and 10 of payload.
  PutLittleEndian(&riff_end_at_vp8x[4], 4 + 18, 4);

  // The last field answers for the whole file, so a bad later frame makes it false even behind a
  // sound first one. Position can decide it: an unknown chunk is accepted behind a frame's image
  // but not ahead of it, and an empty frame is accepted before a sound one but not last.
  // Filler(101) is odd to bring in a pad byte. The shortened VP8L chunk keeps 4 payload bytes, one
  // less than its 5-byte header.
  return {
      {"encoded, lossy with alpha",
       EncodeAnimation({MakePattern(90, 70, true, 1), MakePattern(90, 70, true, 2)}, false), true},
      {"encoded, lossless",
       EncodeAnimation({MakePattern(40, 30, true, 1), MakePattern(40, 30, false, 2)}, true), true},
      {"sound: lossless, lossy and lossy with alpha frames", sound, true},
      {"a first frame with alpha", Animation(Frame(0, 0, Join({alpha, alpha_lossy}))), true},
      {"a lossy first frame on its own", Animation(Frame(16, 16, lossy)), true},
      {"a later frame's data damaged behind its header",
       Animation(Join({Frame(0, 0, lossless), Frame(0, 0, data_damaged)})), true},
      {"a later frame's bitstream signature damaged",
       Animation(Join({Frame(0, 0, lossless), Frame(0, 0, bad_signature)})), false},
      {"a later frame whose first partition runs past its chunk",
       Animation(Join({Frame(0, 0, lossless), Frame(0, 0, partition_too_long)})), false},
      {"a later frame placed past the canvas's edge",
       Animation(Join({Frame(0, 0, lossless), Frame(18, 0, lossless)})), false},
      {"a first frame placed past the canvas's edge", Animation(Frame(0, 18, lossless)), false},
      {"an ANMF chunk too short for the image it holds",
       Animation(Join({Frame(0, 0, lossless), short_frame})), false},
      {"an ANMF chunk shorter than its frame header", Animation(shorter_than_its_header), false},
      {"a frame claiming over 2^32 pixels", Animation(huge_frame), false},
      {"an ALPH chunk in a lossless frame", Animation(Frame(0, 0, Join({alpha, lossless}))), false},
      {"an ALPH chunk behind a lossy image", Animation(Frame(0, 0, Join({alpha_lossy, alpha}))),
       false},
      {"a frame of an ALPH chunk alone, then a sound one",
       Animation(Join({Frame(0, 0, alpha), Frame(0, 0, lossless)})), false},
      {"two images in one frame", Animation(Frame(0, 0, Join({lossless, lossless}))), false},
      {"an unknown chunk in a frame ahead of its image",
       Animation(Frame(0, 0, Join({Chunk("ZZZZ", Filler(10)), lossless}))), false},
      {"an unknown chunk in a frame behind its image",
       Animation(Frame(0, 0, Join({lossless, Chunk("ZZZZ", Filler(10))}))), true},
      {"an unknown chunk between frames",
       Animation(Join({Frame(0, 0, lossless), Chunk("ZZZZ", Filler(101)), Frame(0, 0, lossy)})),
       true},
      {"an empty frame, then a sound one", Animation(Join({Frame(0, 0, {}), Frame(0, 0, lossy)})),
       true},
      {"an empty frame last", Animation(Join({Frame(0, 0, lossy), Frame(0, 0, {})})), false},
      {"no frame", Animation({}), false},
      {"no ANIM chunk", Riff(Join({Vp8x(0x12, Canvas, Canvas), Frame(0, 0, lossless)})), false},
      {"two ANIM chunks", Riff(Join({Vp8x(0x12, Canvas, Canvas), Anim(), Anim(),
                                     Frame(0, 0, lossless)})),
       true},
      {"an ANIM chunk shorter than its payload", anim_short, false},
      {"an image chunk outside a frame", Animation(Join({Frame(0, 0, lossless), lossy})), false},
      {"an ALPH chunk outside a frame", Animation(Join({Frame(0, 0, lossless), alpha})), false},
      {"a RIFF end right behind the VP8X chunk", riff_end_at_vp8x, false},
      {"an ANMF chunk at the RIFF end too short for its frame header",
       Animation(Join({Frame(0, 0, lossless), ChunkClaiming("ANMF", 10, Filler(10))})), false},
      {"an ANMF chunk at the RIFF end holding its frame header alone",
       Animation(Join({Frame(0, 0, lossless), Chunk("ANMF", FramePayload(0, 0, Side, Side, {}))})),
       false},
      {"a second VP8X chunk",
       Animation(Join({Frame(0, 0, lossless), Vp8x(0x12, Canvas, Canvas)})), false},
      {"a VP8X flag the format does not know", Animation(Frame(0, 0, lossless), 0x13), false},
      {"a chunk size above the format's maximum", past_max, false},
      {"a chunk claiming 2^32 - 1 bytes, which its pad byte would wrap to none",
       Animation(Join({ChunkHeader("ZZZZ", 0xFFFFFFFFu), Frame(0, 0, lossless)})), false},
      {"a chunk in a frame claiming 2^32 - 1 bytes",
       Animation(Frame(0, 0, Join({lossless, ChunkHeader("ALPH", 0xFFFFFFFFu)}))), false},
      {"two ALPH chunks in a frame", Animation(Frame(0, 0, Join({alpha, alpha, alpha_lossy}))),
       false},
      {"a chunk running past the RIFF end", past_riff_end, false},
      {"a chunk ahead of the frames running past the RIFF end",
       Animation(Join({ChunkHeader("ZZZZ", 4000), Frame(0, 0, lossless)})), false},
      {"6 bytes behind the last frame", tail_short, false},
      {"6 bytes behind an unknown chunk",
       Animation(Join({Frame(0, 0, lossless), Chunk("ZZZZ", Filler(10)), Bytes(6, 0)})), false},
      {"a lossless chunk shorter than its frame header",
       Animation(Frame(0, 0, Chunk("VP8L", Bytes(lossless.begin() + 8, lossless.begin() + 12)))),
       false},
      {"a RIFF end inside the last frame", riff_end_in_frame, false},
      {"a file cut in its last frame", cut_in_last_frame, false},
      {"100 bytes past the RIFF end", Join({sound, Filler(100)}), true},
  };
}
