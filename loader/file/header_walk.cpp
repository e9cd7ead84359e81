// libwebp's header reading walked over a file through the few bytes it
// looks at.
#include "loader/file/header_walk.h"

#include <cstring>

#include "loader/webp_container.h"

namespace {

// How one walk ended: with libwebp's answer, or short of it because a read
// found the file shorter than its size said (the walk starts again on the
// bytes there are) or failed.
struct WalkEnd {
  enum class How { Answered, StartAgain, Failed };
  How how;
  ResultCode code;  // Answered: Success or BrokenData; Failed: the read's failure
};
constexpr WalkEnd Accepted{WalkEnd::How::Answered, Success};
constexpr WalkEnd Refused{WalkEnd::How::Answered, BrokenData};

// The walk's reads of one file.
class Walker {
 public:
  Walker(FileReading* reading, WalkReads reads)
      : reading_(reading), reads_(reads), size_(reading->file_size) {}

  // The file's size the walk goes by.
  uint32_t size() const { return size_; }

  // The count bytes at offset, which lie within size(); null when a read
  // failed or found the file shorter (Stopped() then says which). The bytes
  // stay valid until the next fetch.
  const uint8_t* Fetch(uint32_t offset, uint32_t count) {
    const uint32_t end = offset + count;
    if (Holds(offset, end)) return reading_->read.data + (offset - reading_->at);
    if (reads_ == WalkReads::InPlace) {
      read_ = ReadAt(reading_, offset, HeadReadSize);
      if (read_ != Success || !Holds(offset, end)) return nullptr;
      return reading_->read.data + (offset - reading_->at);
    }
    if (offset >= peeked_at_ && end <= peeked_at_ + peeked_size_) {
      return peeked_ + (offset - peeked_at_);
    }
    peeked_size_ = 0;
    uint32_t delivered = 0;
    read_ = PeekAt(reading_, offset, count, peeked_, &delivered);
    if (read_ != Success || delivered < count) return nullptr;
    peeked_at_ = offset;
    peeked_size_ = count;
    return peeked_;
  }

  // How a walk whose fetch gave nothing ends.
  WalkEnd Stopped() const {
    return read_ != Success ? WalkEnd{WalkEnd::How::Failed, read_}
                            : WalkEnd{WalkEnd::How::StartAgain, Success};
  }

 private:
  bool Holds(uint32_t offset, uint32_t end) const {
    return offset >= reading_->at && end <= reading_->at + reading_->read.size;
  }

  FileReading* reading_;
  WalkReads reads_;
  uint32_t size_;
  ResultCode read_ = Success;
  // What the last peek read: the most the walk looks at in one fetch is the
  // RIFF header and the chunk header after it.
  uint8_t peeked_[RiffHeaderSize + ChunkHeaderSize];
  uint32_t peeked_at_ = 0;
  uint32_t peeked_size_ = 0;
};
static_assert(RiffHeaderSize + ChunkHeaderSize >= ChunkHeaderSize + Vp8FrameHeaderSize);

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
  return Accepted;
}

// An image chunk's header and the first bytes of its frame header, which
// are all that libwebp's reading of the frame header (VP8GetInfo,
// VP8LGetInfo) and HeadersReadableAt depend on, besides there being that
// many.
struct FrameHead {
  uint8_t bytes[ChunkHeaderSize + Vp8FrameHeaderSize];
  uint32_t size;
};

FrameHead MakeFrameHead(bool lossless, uint32_t chunk_size, const uint8_t* frame) {
  const uint32_t header = lossless ? Vp8lFrameHeaderSize : Vp8FrameHeaderSize;
  FrameHead head{{}, ChunkHeaderSize + header};
  memcpy(head.bytes, lossless ? "VP8L" : "VP8 ", ChunkTagSize);
  PutLe32(head.bytes + ChunkTagSize, chunk_size);
  memcpy(head.bytes + ChunkHeaderSize, frame, header);
  return head;
}

// One walk, as libwebp's ParseHeadersInternal goes with no header structure
// asked for, on a file of walk.size() bytes. Offsets and sums are libwebp's
// 32-bit ones, wrapping where its own do.
WalkEnd Walk(Walker* walk, WebPBitstreamFeatures* features, WebpLayout* layout) {
  const uint32_t size = walk->size();
  if (size < MinimumWebpSize) return Refused;
  const uint8_t* head = walk->Fetch(0, RiffHeaderSize + ChunkHeaderSize);
  if (head == nullptr) return walk->Stopped();
  if (!HasWebpSignature(head)) return Refused;
  const uint32_t riff_size = Le32(head + ChunkTagSize);
  if (riff_size < ChunkTagSize + ChunkHeaderSize || riff_size > MaxChunkPayload) return Refused;

  const uint64_t riff_end = RiffEnd(head);
  layout->riff_end = riff_end;
  Canvas canvas;
  StillChunks still;  // the last ALPH chunk met, and then the image chunk
  uint32_t image_at = RiffHeaderSize;
  // The image chunk's header, or the first bytes of a bare bitstream straight
  // after the RIFF header whose size is all the data's; held by the last fetch.
  const uint8_t* chunk = head + RiffHeaderSize;
  if (IsChunkTag(chunk, "VP8X")) {
    if (Le32(head + RiffHeaderSize + ChunkTagSize) != Vp8xPayloadSize) return Refused;
    const uint32_t payload_at = RiffHeaderSize + ChunkHeaderSize;
    if (size - payload_at < Vp8xPayloadSize) return Refused;
    const uint8_t* payload = walk->Fetch(payload_at, Vp8xPayloadSize);
    if (payload == nullptr) return walk->Stopped();
    canvas = Canvas{true, 1 + static_cast<int>(Le24(payload + 4)),
                    1 + static_cast<int>(Le24(payload + 7)), Le32(payload)};
    if (static_cast<uint64_t>(canvas.width) * static_cast<uint64_t>(canvas.height) >= MaxImageArea)
      return Refused;
    if ((canvas.flags & AnimationFlag) != 0) {
      features->has_animation = 1;
      layout->kind = WebpLayout::Kind::Animation;
      return CanvasAnswer(canvas, false, features);
    }
    layout->kind = WebpLayout::Kind::CanvasWithoutImage;  // until the image's frame header is read
    // The chunks ahead of the image: each header, its size checked against
    // the format's maximum and, summed, against the RIFF size; a chunk that
    // runs past the data's end ends the walk with the canvas.
    uint32_t at = payload_at + Vp8xPayloadSize;
    if (size - at < ChunkTagSize) return CanvasAnswer(canvas, false, features);
    uint32_t total = ChunkTagSize + ChunkHeaderSize + Vp8xPayloadSize;
    for (;;) {
      if (size - at < ChunkHeaderSize) {
        return CanvasAnswer(canvas, still.alpha_size() != 0, features);
      }
      // With the frame header that follows an image chunk's, in one read.
      const uint32_t ahead = ChunkHeaderSize + Vp8FrameHeaderSize;
      chunk = walk->Fetch(at, size - at < ahead ? size - at : ahead);
      if (chunk == nullptr) return walk->Stopped();
      const uint32_t chunk_size = Le32(chunk + ChunkTagSize);
      if (chunk_size > MaxChunkPayload) return Refused;
      const auto on_disk = static_cast<uint32_t>(PaddedChunkSize(chunk_size));
      total += on_disk;
      if (total > riff_size) return Refused;
      if (IsImageChunk(chunk)) break;
      if (size - at < on_disk) return CanvasAnswer(canvas, still.alpha_size() != 0, features);
      still.AheadOfImage(chunk, at, on_disk);
      at += on_disk;
    }
    image_at = at;
  }

  bool lossless = false;
  uint32_t chunk_size = 0;
  uint32_t frame_at = image_at;
  const bool tagged = IsImageChunk(chunk);
  if (tagged) {
    chunk_size = Le32(chunk + ChunkTagSize);
    if (chunk_size > riff_size - RiffHeaderSize) return Refused;
    lossless = IsChunkTag(chunk, "VP8L");
    frame_at += ChunkHeaderSize;
  } else {
    chunk_size = size - image_at;
    lossless = chunk[0] == Vp8lMagicByte && (chunk[4] >> 5) == 0;  // VP8LCheckSignature
  }
  features->format = lossless ? LosslessFormat : LossyFormat;
  const uint32_t header = lossless ? Vp8lFrameHeaderSize : Vp8FrameHeaderSize;
  if (size - frame_at < header) {
    return canvas.found ? CanvasAnswer(canvas, still.alpha_size() != 0, features) : Refused;
  }
  const uint8_t* frame = walk->Fetch(frame_at, header);
  if (frame == nullptr) return walk->Stopped();
  // libwebp reads the frame header so from a bare chunk of those bytes,
  // tagged as the data is.
  const FrameHead frame_head = MakeFrameHead(lossless, chunk_size, frame);
  WebPBitstreamFeatures image;
  if (WebPGetFeatures(frame_head.bytes, frame_head.size, &image) != VP8_STATUS_OK) return Refused;
  if (canvas.found && (canvas.width != image.width || canvas.height != image.height))
    return Refused;
  features->width = image.width;
  features->height = image.height;
  // A lossless frame says itself whether it has alpha; a lossy one goes by
  // the canvas's flag. An ALPH chunk on the way says so too.
  const bool frame_alpha =
      canvas.found && !lossless ? (canvas.flags & AlphaFlag) != 0 : image.has_alpha != 0;
  features->has_alpha = frame_alpha || still.alpha_size() != 0;
  if (!tagged) {
    layout->kind = WebpLayout::Kind::BareBitstream;
    return Accepted;
  }
  still.Image(image_at, chunk_size, lossless);
  *layout = WebpLayout{WebpLayout::Kind::Still, riff_end, still,
                       image_at + HeadersReadableAt(frame_head.bytes, 0)};
  return Accepted;
}

}  // namespace

ResultCode WalkToFeatures(FileReading* reading, WalkReads reads, WebPBitstreamFeatures* features,
                          WebpLayout* layout) {
  for (;;) {
    Walker walk(reading, reads);
    *features = WebPBitstreamFeatures{};
    WebpLayout found{WebpLayout::Kind::BareBitstream, 0, {}, 0};
    const WalkEnd end = Walk(&walk, features, &found);
    if (layout != nullptr) *layout = found;
    // A walk that found the file shorter starts again, also where it went
    // on to an answer without the bytes it missed: that answer is for the
    // size the file no longer has.
    if (end.how == WalkEnd::How::Failed || reading->file_size == walk.size()) return end.code;
  }
}
