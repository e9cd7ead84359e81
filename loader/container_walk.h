// One walk of a WebP container's chunk headers, as libwebp reads them, over
// bytes held in memory or a file read as the walk looks: the gate and the
// header features of a picture, where a still's own chunks lie, and the
// chunks ahead of an image given alone. It looks at the headers only, never
// at a chunk's contents, so that from a file an answer costs those bytes.
#pragma once

#include <webp/decode.h>

#include <cstdint>

#include "loader/source_data.h"
#include "loader/webp_container.h"

// The most one look of a walk asks for: the RIFF header with the chunk
// header after it.
constexpr uint32_t MostLookedAtOnce = MinimumWebpSize;

// The bytes a walk looks at: held, or read from a file as they are asked
// for. Each kind gives its way of looking as a function, not a virtual one:
// the loader builds without run-time type information.
class ContainerBytes {
 public:
  // How many bytes the container has, as far as is known.
  uint32_t size() const { return size_; }
  // The count bytes at offset, which lie within size(), valid until the next
  // look; null where they cannot be had: a read failed, or found the
  // container shorter than size() said, which size() says from then on.
  const uint8_t* Look(uint32_t offset, uint32_t count) { return look_(this, offset, count); }

 protected:
  using LookFunction = const uint8_t* (*)(ContainerBytes* bytes, uint32_t offset, uint32_t count);
  ContainerBytes(LookFunction look, uint32_t size) : size_(size), look_(look) {}

  uint32_t size_;

 private:
  LookFunction look_;
};

// Bytes held whole: the host's memory, or what a load read of a file.
class HeldBytes final : public ContainerBytes {
 public:
  explicit HeldBytes(const SourceData& source)
      : ContainerBytes(LookIn, source.size), data_(source.data) {}

 private:
  static const uint8_t* LookIn(ContainerBytes* bytes, uint32_t offset, uint32_t count) {
    auto* held = static_cast<HeldBytes*>(bytes);
    return offset <= held->size_ && count <= held->size_ - offset ? held->data_ + offset : nullptr;
  }

  const uint8_t* data_;
};

// A still's own chunks, the bytes libwebp decodes it from, as offsets into
// its container: the ALPH chunk libwebp takes for a lossy image (the last
// one ahead of it; none for a lossless image, whose alpha is its own) and
// the image chunk. Handed to libwebp on their own, they decode as they do in
// their file: libwebp's demuxer hands an animation frame its chunks so.
struct StillChunks {
  uint64_t alpha_at = 0;   // the ALPH chunk's header; alpha_end == alpha_at: none
  uint64_t alpha_end = 0;  // its pad byte counted
  uint64_t image_at = 0;   // the VP8 or VP8L chunk's header
  // As that header says, its pad byte not counted for a still; counted for
  // an animation's frame, which libwebp's demuxer hands over so.
  uint64_t image_end = 0;
  uint64_t alpha_size() const { return alpha_end - alpha_at; }
  uint64_t image_size() const { return image_end - image_at; }
  // Where the own chunks start: the ALPH chunk's header, or the image chunk's.
  uint64_t start() const { return alpha_size() != 0 ? alpha_at : image_at; }
};

// What the walk found the container to be.
struct ContainerLayout {
  enum class Kind {
    Still,      // an image chunk whose frame header gave the answer
    Animation,  // the VP8X chunk's canvas, its animation flag set
    // The VP8X chunk's canvas alone: the data ends before the image's frame
    // header.
    CanvasWithoutImage,
    BareBitstream,  // a bitstream straight after the RIFF header, its size all the data's
  };
  Kind kind = Kind::BareBitstream;
  uint64_t riff_end = 0;  // as the RIFF header says
  StillChunks still;      // for a Still, its own chunks
  uint64_t headers_at =
      0;  // for a Still, where libwebp first reads its headers (HeadersReadableAt)
};

// Where the bytes lie that libwebp decodes the picture from, in a container
// of size bytes so laid out: a still's own chunks, from the first to the
// image chunk's end (in memory with whatever lies between them, which
// libwebp steps over); an animation's RIFF chunk, which its demuxer
// validates whole and reads no further than; a bare bitstream's whole data,
// its length. False where libwebp decodes nothing: a canvas without its
// image, or a still or animation whose RIFF or image chunk claims more than
// the size (libwebp refuses data cut short, though its features and headers
// may read well).
struct PictureSpan {
  uint64_t from;
  uint64_t to;
};
bool FindPictureSpan(const ContainerLayout& layout, uint32_t size, PictureSpan* span);

enum class WalkEnd {
  Accepted,
  Refused,
  Stopped,  // a look gave nothing
};

// The gate (a RIFF/WEBP signature and at least MinimumWebpSize bytes) and
// WebPGetFeatures's answer for the container's bytes, followed step by step
// as libwebp's header reading (ParseHeadersInternal) goes, with its 32-bit
// sums, through the few bytes it looks at: the RIFF header, the VP8X chunk,
// each chunk header ahead of the image and the image's frame header.
// Accepted with *features as libwebp fills them and *layout.
WalkEnd WalkToFeatures(ContainerBytes* bytes, WebPBitstreamFeatures* features,
                       ContainerLayout* layout);

// The chunks from at on, as libwebp's decode takes the chunks ahead of an
// image given alone, with no RIFF size to sum them against (a still's or an
// animation frame's own chunks): Accepted with *chunks where the image
// chunk's header lies within the bytes, Refused where they end first or a
// chunk ahead of the image runs past them.
WalkEnd WalkToImage(ContainerBytes* bytes, uint32_t at, StillChunks* chunks);

// An animation's first frame as libwebp's demuxer gives it: its own chunks
// (its ALPH chunk, if any, then its image chunk, side by side in its ANMF
// chunk), the features libwebp decodes it with (its own size, alpha where it
// has an ALPH chunk or its lossless bitstream says so, its format), and
// where libwebp first reads its headers (HeadersReadableAt).
struct FirstFrame {
  StillChunks chunks;
  WebPBitstreamFeatures features{};
  uint64_t headers_at = 0;
};

// libwebp's demuxer's reading of an animation whose RIFF chunk, riff_end
// bytes long, the bytes hold whole (WebPDemux on a complete file), followed
// step by step through the headers it looks at: each chunk header after the
// VP8X chunk, each ANMF chunk's frame header and the headers of the chunks
// it holds, and the first bytes of each frame's bitstream; never a frame's
// data. It checks what the demuxer checks, in file order, as it goes: the
// sizes against the format's maximum and the RIFF end, ANIM ahead of the
// frames, no image chunk outside a frame, each frame's chunks within its
// ANMF chunk, an ALPH chunk ahead of a lossy image only, an image whose
// header libwebp reads, within the canvas, and at least one frame.
class AnimationWalk {
 public:
  AnimationWalk(ContainerBytes* bytes, uint64_t riff_end);

  // Walks to the first frame's image chunk: Accepted with *frame where the
  // demuxer takes everything up to it; Refused where it refuses the file
  // there or before. It looks no further than that chunk's header and
  // frame header, so that a load can read the frame before the walk goes on.
  WalkEnd ToFirstFrame(FirstFrame* frame);
  // Then walks on to the RIFF chunk's end: Accepted where the demuxer takes
  // the whole file.
  WalkEnd ToEnd();

 private:
  // An ANMF chunk whose own chunks are being read.
  struct Frame {
    uint32_t own_at = 0;   // where its own chunks start
    uint32_t payload = 0;  // its payload's size, its frame header not counted
    int x = 0;
    int y = 0;
    bool alpha = false;
    bool image = false;
    bool stored = false;  // it holds an ALPH or image chunk: the demuxer keeps it
    FirstFrame frame;
  };

  WalkEnd Chunk();
  WalkEnd AfterChunk() const;
  WalkEnd OpenFrame(uint32_t frame_chunk_size);
  WalkEnd FrameChunks();
  WalkEnd FrameChunkEnded(bool* more);
  WalkEnd CloseFrame();
  bool FrameFits() const;

  ContainerBytes* bytes_;
  uint32_t end_;  // the RIFF chunk's end, which the walk reads no further than
  uint32_t at_;   // where the next header lies
  bool anim_met_ = false;
  bool first_met_ = false;
  bool paused_ = false;  // behind the first frame's image chunk
  int canvas_width_ = 0;
  int canvas_height_ = 0;
  uint32_t frames_ = 0;
  Frame open_;
};
