// libwebp's reading of a container's headers, step by step through the few
// bytes it looks at.
#include "loader/container_walk.h"

#include <algorithm>
#include <cstring>

namespace {

// What the VP8X chunk of an extended file says.
struct Canvas {
  bool found = false;
  int width = 0;
  int height = 0;
  uint32_t flags = 0;
};

// libwebp's answer where the data ends before the image's frame header: the
// canvas, with alpha as its flag or an ALPH chunk on the way says.
WalkEnd CanvasAnswer(const Canvas& canvas, bool alpha_chunk, WebPBitstreamFeatures* features) {
  features->width = canvas.width;
  features->height = canvas.height;
  features->has_alpha = (canvas.flags & AlphaFlag) != 0 || alpha_chunk;
  return WalkEnd::Accepted;
}

// An image chunk's header and the first bytes of its frame header, which
// are all that libwebp's reading of the frame header (VP8GetInfo,
// VP8LGetInfo) and HeadersReadableAt depend on, besides there being that
// many.
struct FrameHead {
  uint8_t bytes[ChunkHeaderSize + Vp8FrameHeaderSize];
  uint32_t size;
};

FrameHead MakeFrameHead(bool lossless, uint32_t payload, const uint8_t* frame) {
  const uint32_t header = lossless ? Vp8lFrameHeaderSize : Vp8FrameHeaderSize;
  FrameHead head{{}, ChunkHeaderSize + header};
  PutLe32(head.bytes, static_cast<uint32_t>(lossless ? ChunkTag::Vp8l : ChunkTag::Vp8));
  PutLe32(head.bytes + ChunkTagSize, payload);
  memcpy(head.bytes + ChunkHeaderSize, frame, header);
  return head;
}

// How the chunks ahead of an image ended.
struct ChunksAhead {
  enum class How { Image, DataEnded, Refused, Stopped };
  How how = How::DataEnded;
  uint32_t at = 0;  // Image: where the image chunk's header lies
  const uint8_t* chunk =
      nullptr;        // Image: that header, and of its frame header what the data holds
  StillChunks still;  // the ALPH chunk libwebp takes, the last one met

  ChunksAhead Ended(How end) const {
    ChunksAhead ended = *this;
    ended.how = end;
    return ended;
  }
};

// The chunks from at on, as libwebp's ParseOptionalChunks steps over them to
// the first image chunk: each header, its size checked against the format's
// maximum and, summed with libwebp's 32-bit sum (it wraps where libwebp's
// does), against riff_size unless that is 0. A chunk that runs past the
// data ends the walk, unless it is the image chunk. One look per chunk,
// which holds an image chunk's frame header too.
ChunksAhead StepToImage(ContainerBytes* bytes, uint32_t at, uint32_t riff_size) {
  const uint32_t size = bytes->size();
  uint32_t total = ChunkTagSize + Vp8xChunkSize;  // "WEBP" and the VP8X chunk
  ChunksAhead ahead;
  for (;;) {
    if (size - at < ChunkHeaderSize) return ahead.Ended(ChunksAhead::How::DataEnded);
    const uint32_t look = std::min(size - at, ChunkHeaderSize + Vp8FrameHeaderSize);
    const uint8_t* chunk = bytes->Look(at, look);
    if (chunk == nullptr) return ahead.Ended(ChunksAhead::How::Stopped);
    const uint32_t payload = PayloadSize(chunk);
    if (payload > MaxChunkPayload) return ahead.Ended(ChunksAhead::How::Refused);
    const auto on_disk = static_cast<uint32_t>(PaddedChunkSize(payload));
    total += on_disk;
    if (riff_size > 0 && total > riff_size) return ahead.Ended(ChunksAhead::How::Refused);
    if (IsImageChunk(chunk)) {
      ahead.at = at;
      ahead.chunk = chunk;
      return ahead.Ended(ChunksAhead::How::Image);
    }
    if (size - at < on_disk) return ahead.Ended(ChunksAhead::How::DataEnded);
    if (HasTag(chunk, ChunkTag::Alph)) {
      ahead.still.alpha_at = at;
      ahead.still.alpha_end = uint64_t{at} + on_disk;
    }
    at += on_disk;
  }
}

// A still's own chunks: the ALPH chunk met ahead of the image, unless the
// image is lossless, whose alpha is its own, and the image chunk at at.
StillChunks OwnChunks(StillChunks ahead, uint32_t at, uint32_t payload, bool lossless) {
  if (lossless) ahead.alpha_at = ahead.alpha_end = 0;
  ahead.image_at = at;
  ahead.image_end = uint64_t{at} + ChunkHeaderSize + payload;
  return ahead;
}

static_assert(ChunkHeaderSize + Vp8FrameHeaderSize <= MostLookedAtOnce);

}  // namespace

// As libwebp's ParseHeadersInternal goes with no header structure asked
// for. Offsets and sums are its 32-bit ones, wrapping where its own do.
WalkEnd WalkToFeatures(ContainerBytes* bytes, WebPBitstreamFeatures* features,
                       ContainerLayout* layout) {
  *features = WebPBitstreamFeatures{};
  *layout = ContainerLayout{};
  const uint32_t size = bytes->size();
  if (size < MinimumWebpSize) return WalkEnd::Refused;
  const uint8_t* head = bytes->Look(0, MinimumWebpSize);
  if (head == nullptr) return WalkEnd::Stopped;
  if (!HasWebpSignature(head)) return WalkEnd::Refused;
  const uint32_t riff_size = PayloadSize(head);
  if (riff_size < ChunkTagSize + ChunkHeaderSize || riff_size > MaxChunkPayload) {
    return WalkEnd::Refused;
  }
  layout->riff_end = RiffEnd(head);

  Canvas canvas;
  StillChunks ahead;  // the ALPH chunk met on the way to the image
  uint32_t image_at = RiffHeaderSize;
  // The image chunk's header, or the first bytes of a bare bitstream
  // straight after the RIFF header whose size is all the data's; held by
  // the last look.
  const uint8_t* chunk = head + RiffHeaderSize;
  if (HasTag(chunk, ChunkTag::Vp8x)) {
    if (PayloadSize(chunk) != Vp8xPayloadSize || size < ChunksAfterVp8xAt) return WalkEnd::Refused;
    const uint8_t* payload = bytes->Look(RiffHeaderSize + ChunkHeaderSize, Vp8xPayloadSize);
    if (payload == nullptr) return WalkEnd::Stopped;
    canvas = Canvas{true, 1 + static_cast<int>(Le24(payload + 4)),
                    1 + static_cast<int>(Le24(payload + 7)), Le32(payload)};
    if (static_cast<uint64_t>(canvas.width) * static_cast<uint64_t>(canvas.height) >= MaxImageArea)
      return WalkEnd::Refused;
    if ((canvas.flags & AnimationFlag) != 0) {
      features->has_animation = 1;
      layout->kind = ContainerLayout::Kind::Animation;
      return CanvasAnswer(canvas, false, features);
    }
    layout->kind = ContainerLayout::Kind::CanvasWithoutImage;  // until the frame header is read
    const ChunksAhead chunks = StepToImage(bytes, ChunksAfterVp8xAt, riff_size);
    switch (chunks.how) {
      case ChunksAhead::How::Stopped:
        return WalkEnd::Stopped;
      case ChunksAhead::How::Refused:
        return WalkEnd::Refused;
      case ChunksAhead::How::DataEnded:
        return CanvasAnswer(canvas, chunks.still.alpha_size() != 0, features);
      case ChunksAhead::How::Image:
        break;
    }
    ahead = chunks.still;
    image_at = chunks.at;
    chunk = chunks.chunk;
  }

  bool lossless = false;
  uint32_t payload = 0;
  uint32_t frame_at = image_at;
  const bool tagged = IsImageChunk(chunk);
  if (tagged) {
    payload = PayloadSize(chunk);
    if (payload > riff_size - (ChunkTagSize + ChunkHeaderSize)) return WalkEnd::Refused;
    lossless = HasTag(chunk, ChunkTag::Vp8l);
    frame_at += ChunkHeaderSize;
  } else {
    payload = size - image_at;
    lossless = chunk[0] == Vp8lMagicByte && (chunk[4] >> 5) == 0;  // VP8LCheckSignature
  }
  features->format = lossless ? LosslessFormat : LossyFormat;
  const uint32_t header = lossless ? Vp8lFrameHeaderSize : Vp8FrameHeaderSize;
  if (size - frame_at < header) {
    return canvas.found ? CanvasAnswer(canvas, ahead.alpha_size() != 0, features)
                        : WalkEnd::Refused;
  }
  const uint8_t* frame = bytes->Look(frame_at, header);
  if (frame == nullptr) return WalkEnd::Stopped;
  // libwebp reads the frame header so from a bare chunk of those bytes,
  // tagged as the data is.
  const FrameHead frame_head = MakeFrameHead(lossless, payload, frame);
  WebPBitstreamFeatures image;
  if (WebPGetFeatures(frame_head.bytes, frame_head.size, &image) != VP8_STATUS_OK) {
    return WalkEnd::Refused;
  }
  if (canvas.found && (canvas.width != image.width || canvas.height != image.height))
    return WalkEnd::Refused;
  features->width = image.width;
  features->height = image.height;
  // A lossless frame says itself whether it has alpha; a lossy one goes by
  // the canvas's flag. An ALPH chunk on the way says so too.
  const bool frame_alpha =
      canvas.found && !lossless ? (canvas.flags & AlphaFlag) != 0 : image.has_alpha != 0;
  features->has_alpha = frame_alpha || ahead.alpha_size() != 0;
  if (!tagged) {
    layout->kind = ContainerLayout::Kind::BareBitstream;
    return WalkEnd::Accepted;
  }
  layout->kind = ContainerLayout::Kind::Still;
  layout->still = OwnChunks(ahead, image_at, payload, lossless);
  layout->headers_at = image_at + HeadersReadableAt(frame_head.bytes, 0);
  return WalkEnd::Accepted;
}

WalkEnd WalkToImage(ContainerBytes* bytes, uint32_t at, StillChunks* chunks) {
  if (at > bytes->size()) return WalkEnd::Refused;
  const ChunksAhead ahead = StepToImage(bytes, at, 0);
  switch (ahead.how) {
    case ChunksAhead::How::Stopped:
      return WalkEnd::Stopped;
    case ChunksAhead::How::Refused:
    case ChunksAhead::How::DataEnded:
      return WalkEnd::Refused;
    case ChunksAhead::How::Image:
      break;
  }
  *chunks = OwnChunks(ahead.still, ahead.at, PayloadSize(ahead.chunk),
                      HasTag(ahead.chunk, ChunkTag::Vp8l));
  return WalkEnd::Accepted;
}

bool FindPictureSpan(const ContainerLayout& layout, uint32_t size, PictureSpan* span) {
  switch (layout.kind) {
    case ContainerLayout::Kind::CanvasWithoutImage:
      return false;
    case ContainerLayout::Kind::BareBitstream:
      *span = PictureSpan{0, size};
      return true;
    case ContainerLayout::Kind::Animation:
      *span = PictureSpan{0, layout.riff_end};
      return layout.riff_end <= size;
    case ContainerLayout::Kind::Still:
      *span = PictureSpan{layout.still.start(), layout.still.image_end};
      return std::max(layout.riff_end, layout.still.image_end) <= size;
  }
  return false;
}

AnimationWalk::AnimationWalk(ContainerBytes* bytes, uint64_t riff_end)
    : bytes_(bytes), end_(static_cast<uint32_t>(riff_end)), at_(ChunksAfterVp8xAt) {}

// As WebPDemuxInternal, ParseVP8X and ParseVP8XChunks go, with the checks of
// IsValidExtendedFormat made as each frame is met.
WalkEnd AnimationWalk::ToFirstFrame(FirstFrame* frame) {
  // The VP8X chunk within the RIFF chunk, and a chunk header behind it.
  if (end_ < ChunksAfterVp8xAt + ChunkHeaderSize) return WalkEnd::Refused;
  const uint8_t* vp8x = bytes_->Look(RiffHeaderSize + ChunkHeaderSize, Vp8xPayloadSize);
  if (vp8x == nullptr) return WalkEnd::Stopped;
  if ((vp8x[0] & ~KnownFlags) != 0) return WalkEnd::Refused;
  canvas_width_ = 1 + static_cast<int>(Le24(vp8x + 4));
  canvas_height_ = 1 + static_cast<int>(Le24(vp8x + 7));
  while (!paused_ && at_ != end_) {
    const WalkEnd chunk = Chunk();
    if (chunk != WalkEnd::Accepted) return chunk;
  }
  if (!paused_) return WalkEnd::Refused;  // an animation of no frame
  *frame = open_.frame;
  return WalkEnd::Accepted;
}

WalkEnd AnimationWalk::ToEnd() {
  if (paused_) {
    paused_ = false;
    bool more = false;
    WalkEnd frame = FrameChunkEnded(&more);
    if (frame == WalkEnd::Accepted && more) frame = FrameChunks();
    if (frame != WalkEnd::Accepted) return frame;
  }
  while (at_ != end_) {
    const WalkEnd chunk = Chunk();
    if (chunk != WalkEnd::Accepted) return chunk;
  }
  return WalkEnd::Accepted;
}

// One chunk after the VP8X chunk, and behind it the RIFF chunk's end or
// room for another chunk header. An image or alpha chunk outside a frame, a
// second VP8X chunk, a frame ahead of ANIM or an ANIM chunk too short for
// its payload is refused; any other chunk is stepped over.
WalkEnd AnimationWalk::Chunk() {
  const uint8_t* header = bytes_->Look(at_, ChunkHeaderSize);
  if (header == nullptr) return WalkEnd::Stopped;
  const uint32_t tag = Le32(header);
  const uint32_t payload = PayloadSize(header);
  if (payload > MaxChunkPayload) return WalkEnd::Refused;
  const uint32_t padded = payload + (payload & 1);
  at_ += ChunkHeaderSize;
  if (padded > end_ - at_) return WalkEnd::Refused;
  if (tag == static_cast<uint32_t>(ChunkTag::Vp8x) || tag == static_cast<uint32_t>(ChunkTag::Alph) ||
      IsImageChunk(header)) {
    return WalkEnd::Refused;
  }
  if (tag == static_cast<uint32_t>(ChunkTag::Anmf)) return OpenFrame(padded);
  if (tag == static_cast<uint32_t>(ChunkTag::Anim)) {
    if (padded < AnimPayloadSize) return WalkEnd::Refused;
    anim_met_ = true;
  }
  at_ += padded;
  return AfterChunk();
}

// Behind a chunk of the RIFF chunk's own: its end, or room for another
// chunk header.
WalkEnd AnimationWalk::AfterChunk() const {
  return at_ != end_ && end_ - at_ < ChunkHeaderSize ? WalkEnd::Refused : WalkEnd::Accepted;
}

// An ANMF chunk of frame_chunk_size bytes on disk, from its frame header on,
// as ParseAnimationFrame reads it: its frame header, then its own chunks.
WalkEnd AnimationWalk::OpenFrame(uint32_t frame_chunk_size) {
  if (!anim_met_) return WalkEnd::Refused;
  if (FrameHeaderSize > end_ - at_ || frame_chunk_size < FrameHeaderSize) return WalkEnd::Refused;
  const uint8_t* header = bytes_->Look(at_, FrameHeaderSize);
  if (header == nullptr) return WalkEnd::Stopped;
  const uint64_t width = 1 + uint64_t{Le24(header + 6)};
  const uint64_t height = 1 + uint64_t{Le24(header + 9)};
  if (width * height >= MaxImageArea) return WalkEnd::Refused;
  open_ = Frame{};
  open_.x = static_cast<int>(2 * Le24(header));
  open_.y = static_cast<int>(2 * Le24(header + 3));
  at_ += FrameHeaderSize;
  open_.own_at = at_;
  open_.payload = frame_chunk_size - FrameHeaderSize;
  // The demuxer wants a chunk header behind the frame header too. (It also
  // wants the payload's bytes there, which the size checked above holds.)
  if (end_ - at_ < ChunkHeaderSize) return WalkEnd::Refused;
  return FrameChunks();
}

// The open frame's own chunks, as StoreFrame takes them: its first ALPH
// chunk and its first image chunk, in either order (a lossless image after
// an ALPH chunk is refused), each whole within the RIFF chunk and the
// image's header read by libwebp; the first other chunk ends them and is
// left for the RIFF chunk's walk. The walk pauses behind the first frame's
// image chunk, before it looks further.
WalkEnd AnimationWalk::FrameChunks() {
  FirstFrame& frame = open_.frame;
  for (;;) {
    const uint32_t chunk_at = at_;
    const uint8_t* chunk =
        bytes_->Look(at_, std::min(end_ - at_, ChunkHeaderSize + Vp8FrameHeaderSize));
    if (chunk == nullptr) return WalkEnd::Stopped;
    const uint32_t payload = PayloadSize(chunk);
    if (payload > MaxChunkPayload) return WalkEnd::Refused;
    const uint32_t padded = payload + (payload & 1);
    if (padded > end_ - at_ - ChunkHeaderSize) return WalkEnd::Refused;
    const bool lossless = HasTag(chunk, ChunkTag::Vp8l);
    if (lossless && open_.alpha) return WalkEnd::Refused;  // its alpha is its own
    if (HasTag(chunk, ChunkTag::Alph) && !open_.alpha) {
      open_.alpha = true;
      frame.chunks.alpha_at = chunk_at;
      frame.chunks.alpha_end = uint64_t{chunk_at} + ChunkHeaderSize + padded;
      frame.features.has_alpha = 1;
    } else if (IsImageChunk(chunk) && !open_.image) {
      // libwebp reads the frame header from the chunk's bytes, its pad
      // byte among them, as it reads a still's.
      const uint32_t header = lossless ? Vp8lFrameHeaderSize : Vp8FrameHeaderSize;
      if (padded < header) return WalkEnd::Refused;
      const FrameHead frame_head = MakeFrameHead(lossless, payload, chunk + ChunkHeaderSize);
      WebPBitstreamFeatures features;
      if (WebPGetFeatures(frame_head.bytes, frame_head.size, &features) != VP8_STATUS_OK) {
        return WalkEnd::Refused;
      }
      open_.image = true;
      frame.chunks.image_at = chunk_at;
      frame.chunks.image_end = uint64_t{chunk_at} + ChunkHeaderSize + padded;
      frame.features.width = features.width;
      frame.features.height = features.height;
      frame.features.has_alpha |= features.has_alpha;
      frame.features.format = lossless ? LosslessFormat : LossyFormat;
      frame.headers_at = chunk_at + HeadersReadableAt(frame_head.bytes, 0);
    } else {
      return CloseFrame();  // at_ stays at the chunk's header
    }
    open_.stored = true;
    at_ += ChunkHeaderSize + padded;
    if (!first_met_ && open_.image) {
      // What the first frame's chunks are is known: its place is checked
      // now, the rest once the walk goes on.
      if (!FrameFits()) return WalkEnd::Refused;
      first_met_ = paused_ = true;
      return WalkEnd::Accepted;
    }
    bool more = false;
    const WalkEnd ended = FrameChunkEnded(&more);
    if (ended != WalkEnd::Accepted || !more) return ended;
  }
}

// Behind one of the open frame's chunks: the RIFF chunk's end, which closes
// the frame, or room for another chunk header (*more).
WalkEnd AnimationWalk::FrameChunkEnded(bool* more) {
  *more = false;
  if (at_ == end_) return CloseFrame();
  if (end_ - at_ < ChunkHeaderSize) return WalkEnd::Refused;
  *more = true;
  return WalkEnd::Accepted;
}

// The open frame's chunks lie within its ANMF chunk. A frame stored without
// its image is refused, by the next frame's AddFrame or by the file's
// validation; so is one whose alpha follows its image, or that lies outside
// the canvas. Where it holds no chunk of its own, no frame is stored; the
// chunks that follow its own, inside it or not, are read as the RIFF
// chunk's own.
WalkEnd AnimationWalk::CloseFrame() {
  if (at_ - open_.own_at > open_.payload) return WalkEnd::Refused;  // its chunks run past it
  if (open_.stored) {
    if (!open_.image || !FrameFits()) return WalkEnd::Refused;
    ++frames_;
  }
  return AfterChunk();
}

bool AnimationWalk::FrameFits() const {
  const StillChunks& own = open_.frame.chunks;
  if (own.alpha_size() != 0 && own.alpha_at > own.image_at) return false;
  return open_.x + open_.frame.features.width <= canvas_width_ &&
         open_.y + open_.frame.features.height <= canvas_height_;
}
