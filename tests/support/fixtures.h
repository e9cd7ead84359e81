// WebP pictures made by the tests with libwebp's encoder and muxer, and the
// bitmaps the plug-in must return for them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Pixels in R, G, B, A order, top row first.
struct Image {
  int width = 0;
  int height = 0;
  Bytes rgba;
};

// A deterministic picture with gradients and noise, so that every pixel and
// every row differ; with_alpha gives it a varying alpha channel (including
// fully transparent pixels), else alpha is 255 throughout.
Image MakePattern(int width, int height, bool with_alpha, uint32_t seed = 1);

// Still files. Lossless keeps every pixel exactly (colours under transparent
// pixels too).
// The least effort encodes a large picture several times faster, into a
// larger file.
enum class LosslessEffort { Least, Most };
Bytes EncodeLossless(const Image& image, LosslessEffort effort = LosslessEffort::Most);
Bytes EncodeLossy(const Image& image, int quality = 80);
// Lossy, its alpha channel stored as it is, a byte a pixel, where the
// encoder would compress it losslessly.
Bytes EncodeLossyWithRawAlpha(const Image& image);
// Lossy, its tokens in 2^log2_partitions partitions (0 to 3).
Bytes EncodeLossyInPartitions(const Image& image, int log2_partitions);

// An animation built frame by frame with the muxer: each frame is a still
// file placed at (x, y) on the canvas (offsets must be even).
struct PlacedFrame {
  Bytes still;
  int x = 0;
  int y = 0;
};
Bytes MuxAnimation(int canvas_width, int canvas_height, const std::vector<PlacedFrame>& frames);

// A still with a metadata chunk set by the muxer, as `webpmux -set` does it:
// fourcc "ICCP" (a colour profile) goes ahead of the image, "EXIF" and
// "XMP " behind it.
Bytes WithMetadata(const Bytes& still, const char* fourcc, const Bytes& payload);

// An animation of full-canvas images made by WebPAnimEncoder.
Bytes EncodeAnimation(const std::vector<Image>& frames, bool lossless);

// What the host must receive: the fields of the BITMAPINFOHEADER that vary
// and the bottom-up rows with a 4-byte-aligned stride, padding zeroed.
struct Bitmap {
  int width = 0;
  int height = 0;
  int bit_count = 0;
  Bytes bits;
};

// The bitmap made from libwebp's own decode of a still file (WebPDecodeBGR,
// or WebPDecodeBGRA when the file has alpha).
Bitmap ReferenceBitmap(const Bytes& still);

// The bitmap of an image's exact pixels, 32 or 24 bits.
Bitmap ExactBitmap(const Image& image, bool with_alpha);

// The same bytes as a 40-byte BITMAPINFOHEADER would hold for this bitmap.
Bytes BitmapHeaderFor(const Bitmap& bitmap);

// Writes bytes to a new file at path; returns false on failure.
bool WriteFile(const std::string& path, const Bytes& bytes);

// Writes a file of this size that holds no data (sparse where the file
// system allows, so that even 4 GiB and more take no room).
bool WriteSparseFile(const std::string& path, uint64_t size);

// A fresh directory for one test's files, removed with its contents.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  std::string Path(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};
