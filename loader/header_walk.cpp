#include "loader/header_walk.h"

#include <cstring>

#include "loader/webp_container.h"

namespace {

// libwebp's further constants (src/webp/format_constants.h).
constexpr uint32_t Vp8xPayloadSize = Vp8xChunkSize - ChunkHeaderSize;
constexpr uint32_t MaxChunkPayload = ~0u - ChunkHeaderSize - 1;
constexpr uint64_t MaxImageArea = uint64_t{1} << 32;
constexpr uint32_t Vp8FrameHeaderSize = 10;
constexpr uint32_t Vp8lFrameHeaderSize = 5;
constexpr uint8_t Vp8lMagicByte = 0x2F;

// The walk's reads of one file, and why it stopped short.
class Walker {
 public:
  Walker(FileReading* reading, uint32_t window)
      : reading_(reading), window_(window), size_(reading->size) {}

  // The file's size the walk goes by.
  uint32_t size() const { return size_; }

  // The count bytes at offset, which lie within size(); null when a read
  // failed or found the file shorter. The bytes stay valid until the next
  // fetch.
  const uint8_t* Fetch(uint32_t offset, uint32_t count) {
    const uint32_t end = offset + count;
    if (!Holds(offset, end)) {
      if (window_ == ReadOnFromStart) {
        // Twice what is held may pass 4 GiB: it is bounded by the size first.
        const uint64_t doubled = uint64_t{2} * reading_->read.size;
        const uint64_t wanted = doubled > end ? doubled : end;
        read_ = ReadOn(reading_, wanted < size_ ? static_cast<uint32_t>(wanted) : size_);
      } else {
        read_ = ReadAt(reading_, offset, window_);
      }
      if (read_ != Success || !Holds(offset, end)) return nullptr;
    }
    return reading_->read.data + (offset - reading_->at);
  }

  // The answer of a fetch that gave nothing: the read's failure, or Success
  // when the file was found shorter and the walk must start again.
  ResultCode Stopped() const { return read_; }

 private:
  bool Holds(uint32_t offset, uint32_t end) const {
    return offset >= reading_->at && end <= reading_->at + reading_->read.size;
  }

  FileReading* reading_;
  uint32_t window_;
  uint32_t size_;
  ResultCode read_ = Success;
};

// What the VP8X chunk of an extended file says.
struct Canvas {
  bool found = false;
  int width = 0;
  int height = 0;
  uint32_t flags = 0;
};

// libwebp's answer where the data ends before the image's frame header: the
// canvas, with alpha as its flag or an ALPH chunk on the way says.
ResultCode CanvasAnswer(const Canvas& canvas, bool alpha_chunk, WebPBitstreamFeatures* features) {
  features->width = canvas.width;
  features->height = canvas.height;
  features->has_alpha = (canvas.flags & AlphaFlag) != 0 || alpha_chunk;
  return Success;
}

// libwebp's reading of the frame header (VP8GetInfo, VP8LGetInfo): it
// depends on the header's first bytes, on there being at least that many,
// and for VP8 on the chunk's size, and on nothing else. So libwebp reads it
// here from a bare chunk of those bytes, tagged as the data is.
bool ReadFrameHeader(bool lossless, uint32_t chunk_size, const uint8_t* frame,
                     WebPBitstreamFeatures* image) {
  uint8_t chunk[ChunkHeaderSize + Vp8FrameHeaderSize];
  const uint32_t header = lossless ? Vp8lFrameHeaderSize : Vp8FrameHeaderSize;
  memcpy(chunk, lossless ? "VP8L" : "VP8 ", ChunkTagSize);
  for (int i = 0; i < 4; ++i) chunk[ChunkTagSize + i] = static_cast<uint8_t>(chunk_size >> (8 * i));
  memcpy(chunk + ChunkHeaderSize, frame, header);
  return WebPGetFeatures(chunk, ChunkHeaderSize + header, image) == VP8_STATUS_OK;
}

// One walk, as libwebp's ParseHeadersInternal goes with no header structure
// asked for, on a file of walk.size() bytes. Offsets and sums are libwebp's
// 32-bit ones, wrapping where its own do.
ResultCode Walk(Walker* walk, WebPBitstreamFeatures* features, uint32_t* image_chunk_at) {
  const uint32_t size = walk->size();
  if (size < MinimumWebpSize) return BrokenData;
  const uint8_t* head = walk->Fetch(0, RiffHeaderSize + ChunkHeaderSize);
  if (head == nullptr) return walk->Stopped();
  if (!HasWebpSignature(head)) return BrokenData;
  const uint32_t riff_size = Le32(head + ChunkTagSize);
  if (riff_size < ChunkTagSize + ChunkHeaderSize || riff_size > MaxChunkPayload) return BrokenData;

  Canvas canvas;
  bool alpha_chunk = false;
  uint32_t image_at = RiffHeaderSize;
  // The image chunk's header, or the first bytes of a bare bitstream straight
  // after the RIFF header whose size is all the data's; held by the last fetch.
  const uint8_t* chunk = head + RiffHeaderSize;
  if (IsChunkTag(chunk, "VP8X")) {
    if (Le32(head + RiffHeaderSize + ChunkTagSize) != Vp8xPayloadSize) return BrokenData;
    const uint32_t payload_at = RiffHeaderSize + ChunkHeaderSize;
    if (size - payload_at < Vp8xPayloadSize) return BrokenData;
    const uint8_t* payload = walk->Fetch(payload_at, Vp8xPayloadSize);
    if (payload == nullptr) return walk->Stopped();
    canvas = Canvas{true, 1 + static_cast<int>(Le24(payload + 4)),
                    1 + static_cast<int>(Le24(payload + 7)), Le32(payload)};
    if (static_cast<uint64_t>(canvas.width) * static_cast<uint64_t>(canvas.height) >= MaxImageArea)
      return BrokenData;
    if ((canvas.flags & AnimationFlag) != 0) {
      features->has_animation = 1;
      return CanvasAnswer(canvas, false, features);
    }
    // The chunks ahead of the image: each header, its size checked against
    // the format's maximum and, summed, against the RIFF size; a chunk that
    // runs past the data's end ends the walk with the canvas.
    uint32_t at = payload_at + Vp8xPayloadSize;
    if (size - at < ChunkTagSize) return CanvasAnswer(canvas, false, features);
    uint32_t total = ChunkTagSize + ChunkHeaderSize + Vp8xPayloadSize;
    for (;;) {
      if (size - at < ChunkHeaderSize) return CanvasAnswer(canvas, alpha_chunk, features);
      // With the frame header that follows an image chunk's, in one read.
      const uint32_t ahead = ChunkHeaderSize + Vp8FrameHeaderSize;
      chunk = walk->Fetch(at, size - at < ahead ? size - at : ahead);
      if (chunk == nullptr) return walk->Stopped();
      const uint32_t chunk_size = Le32(chunk + ChunkTagSize);
      if (chunk_size > MaxChunkPayload) return BrokenData;
      const uint32_t on_disk = (ChunkHeaderSize + chunk_size + 1) & ~1u;
      total += on_disk;
      if (total > riff_size) return BrokenData;
      if (IsImageChunk(chunk)) break;
      if (size - at < on_disk) return CanvasAnswer(canvas, alpha_chunk, features);
      alpha_chunk = alpha_chunk || IsChunkTag(chunk, "ALPH");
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
    if (chunk_size > riff_size - RiffHeaderSize) return BrokenData;
    lossless = IsChunkTag(chunk, "VP8L");
    frame_at += ChunkHeaderSize;
  } else {
    chunk_size = size - image_at;
    lossless = chunk[0] == Vp8lMagicByte && (chunk[4] >> 5) == 0;  // VP8LCheckSignature
  }
  features->format = lossless ? 2 : 1;
  const uint32_t header = lossless ? Vp8lFrameHeaderSize : Vp8FrameHeaderSize;
  if (size - frame_at < header) {
    return canvas.found ? CanvasAnswer(canvas, alpha_chunk, features) : BrokenData;
  }
  const uint8_t* frame = walk->Fetch(frame_at, header);
  if (frame == nullptr) return walk->Stopped();
  WebPBitstreamFeatures image;
  if (!ReadFrameHeader(lossless, chunk_size, frame, &image)) return BrokenData;
  if (canvas.found && (canvas.width != image.width || canvas.height != image.height))
    return BrokenData;
  features->width = image.width;
  features->height = image.height;
  // A lossless frame says itself whether it has alpha; a lossy one goes by
  // the canvas's flag. An ALPH chunk on the way says so too.
  const bool frame_alpha =
      canvas.found && !lossless ? (canvas.flags & AlphaFlag) != 0 : image.has_alpha != 0;
  features->has_alpha = frame_alpha || alpha_chunk;
  if (tagged) *image_chunk_at = image_at;
  return Success;
}

}  // namespace

ResultCode WalkToFeatures(FileReading* reading, uint32_t window, WebPBitstreamFeatures* features,
                          uint32_t* image_chunk_at) {
  for (;;) {
    Walker walk(reading, window);
    *features = WebPBitstreamFeatures{};
    uint32_t image_at = 0;
    const ResultCode result = Walk(&walk, features, &image_at);
    if (image_chunk_at != nullptr) *image_chunk_at = image_at;
    if (result != Success || reading->size == walk.size()) return result;
  }
}
