// The tests' pictures, made with libwebp's encoder and muxer, and the bitmaps they must give.
#include "tests/support/fixtures.h"

#include <webp/decode.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "tools/little_endian.h"

namespace {

// Shared by the still-picture encoders below. The output grows in a memory writer owned by libwebp
// and is copied into Bytes before the writer is cleared.
Bytes Encode(const Image& image, bool lossless, int quality, int method, int log2_partitions = 0,
             bool compress_alpha = true) {
  WebPConfig config;
  if (!WebPConfigInit(&config)) throw std::runtime_error("WebPConfigInit");
  config.lossless = lossless ? 1 : 0;
  config.partitions = log2_partitions;
  config.low_memory = log2_partitions > 0 ? 1 : 0;  // how the encoder writes several partitions
  config.quality = static_cast<float>(quality);
  config.alpha_compression = compress_alpha ? 1 : 0;
  // Keeps the colour values under fully transparent pixels, which the encoder may otherwise
  // change. MakePattern produces such pixels, and ExactBitmap expects their colours back.
  config.exact = 1;
  config.method = method;
  WebPPicture picture;
  if (!WebPPictureInit(&picture)) throw std::runtime_error("WebPPictureInit");
  // Must be set before the import, which then stores ARGB for lossless coding or converts to YUV
  // for lossy coding.
  picture.use_argb = lossless ? 1 : 0;
  picture.width = image.width;
  picture.height = image.height;
  if (!WebPPictureImportRGBA(&picture, image.rgba.data(), image.width * 4)) {
    throw std::runtime_error("WebPPictureImportRGBA");
  }
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  // The result is held back until the picture and the writer are released, so a failed encode
  // throws without leaking either.
  const bool encoded = WebPEncode(&config, &picture) != 0;
  WebPPictureFree(&picture);
  Bytes bytes(writer.mem, writer.mem + writer.size);
  WebPMemoryWriterClear(&writer);
  if (!encoded) throw std::runtime_error("WebPEncode");
  return bytes;
}

// Bytes in a bitmap row, rounded up to a multiple of 4. A width of 5 at 24 bits gives 15 bytes,
// and (15 + 3) & ~3 is 16. At 32 bits the rounding changes nothing.
size_t StrideOf(int width, int bit_count) {
  return (static_cast<size_t>(width) * bit_count / 8 + 3) & ~size_t{3};
}

// Packed top-down rows (bytes_per_pixel each) to bottom-up rows of the stride.
Bitmap BottomUp(const uint8_t* rows, int width, int height, int bytes_per_pixel) {
  Bitmap bitmap{width, height, 8 * bytes_per_pixel, {}};
  const size_t row_size = static_cast<size_t>(width) * bytes_per_pixel;
  const size_t stride = StrideOf(width, bitmap.bit_count);
  // Zeroing sets the padding at the end of each row, which the copy below doesn't touch: one byte
  // a row for a width of 5 at 24 bits.
  bitmap.bits.assign(stride * height, 0);
  for (int row = 0; row < height; ++row) {
    // With a height of 3, output row 0 takes source row 2 and output row 2 takes source row 0.
    memcpy(&bitmap.bits[row * stride], rows + (height - 1 - row) * row_size, row_size);
  }
  return bitmap;
}

}  // namespace

// The same arguments give the same pixels: red rises from left to right, green from top to bottom,
// and blue is noise from a generator started by the seed. The unsigned arithmetic wraps by design
// of the type, so it is well defined.
Image MakePattern(int width, int height, bool with_alpha, uint32_t seed) {
  Image image{width, height, Bytes(static_cast<size_t>(width) * height * 4)};
  uint32_t noise = seed * 2654435761u + 1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      uint8_t* pixel = &image.rgba[(static_cast<size_t>(y) * width + x) * 4];
      // Runs from 0 in the first column to 255 in the last; with a width of 5, column 2 gives 510
      // / 4 = 127. A width of 1 divides by 1 instead of 0.
      pixel[0] = static_cast<uint8_t>(x * 255 / (width > 1 ? width - 1 : 1));
      pixel[1] = static_cast<uint8_t>(y * 255 / (height > 1 ? height - 1 : 1));
      pixel[2] = static_cast<uint8_t>((noise >> 16) ^ seed);
      // Every fifth diagonal is fully transparent, and the others take the low byte of a sum.
      // Pixel (2, 3) gets 0, (1, 1) gets 7 + 13 = 20, and (40, 1) gets 293 & 0xFF = 37.
      pixel[3] =
          with_alpha ? static_cast<uint8_t>((x + y) % 5 == 0 ? 0 : (x * 7 + y * 13) & 0xFF) : 255;
    }
  }
  return image;
}

// For lossless coding the quality sets how hard the encoder tries, not how close the result is, so
// both efforts decode to the same pixels.
Bytes EncodeLossless(const Image& image, LosslessEffort effort) {
  // Methods 1 and 2 are fast enough for many fixtures.
  return effort == LosslessEffort::Least ? Encode(image, true, 0, 0) : Encode(image, true, 100, 1);
}
Bytes EncodeLossy(const Image& image, int quality) { return Encode(image, false, quality, 2); }
Bytes EncodeLossyWithRawAlpha(const Image& image) { return Encode(image, false, 80, 2, 0, false); }
// The argument is a power of two: 3 asks for 8 partitions. libwebp accepts 0 to 3; another value
// fails in WebPEncode and throws.
Bytes EncodeLossyInPartitions(const Image& image, int log2_partitions) {
  return Encode(image, false, 80, 2, log2_partitions);
}

// Places already encoded stills on a canvas as they are, without encoding them again. The first
// failure clears built, which skips the later mux steps, and the throw waits until the mux and the
// output are released.
Bytes MuxAnimation(int canvas_width, int canvas_height, const std::vector<PlacedFrame>& frames) {
  WebPMux* mux = WebPMuxNew();
  WebPMuxAnimParams params = {0xFFFFFFFFu, 0};
  bool built = WebPMuxSetCanvasSize(mux, canvas_width, canvas_height) == WEBP_MUX_OK &&
               WebPMuxSetAnimationParams(mux, &params) == WEBP_MUX_OK;
  for (const PlacedFrame& frame : frames) {
    WebPMuxFrameInfo info;
    memset(&info, 0, sizeof info);
    info.bitstream = {frame.still.data(), frame.still.size()};
    // The muxer rounds odd offsets down to even ones, so a frame asked for at 5 lands at 4.
    info.x_offset = frame.x;
    info.y_offset = frame.y;
    info.duration = 100;
    info.id = WEBP_CHUNK_ANMF;
    info.dispose_method = WEBP_MUX_DISPOSE_NONE;
    // Without blending a frame replaces the canvas pixels in its rectangle, alpha included, and
    // with no disposal it stays there for the next frame.
    info.blend_method = WEBP_MUX_NO_BLEND;
    built = built && WebPMuxPushFrame(mux, &info, 1) == WEBP_MUX_OK;
  }
  WebPData assembled = {nullptr, 0};
  built = built && WebPMuxAssemble(mux, &assembled) == WEBP_MUX_OK;
  WebPMuxDelete(mux);
  Bytes bytes(assembled.bytes, assembled.bytes + assembled.size);
  WebPDataClear(&assembled);
  if (!built) throw std::runtime_error("WebPMux");
  return bytes;
}

Bytes WithMetadata(const Bytes& still, const char* fourcc, const Bytes& payload) {
  const WebPData input = {still.data(), still.size()};
  // The last argument, 0, makes the mux refer to the bytes of still instead of copying them, as
  // the chunk below does with payload. Both must therefore outlive the mux, which is deleted
  // before this function returns.
  WebPMux* mux = WebPMuxCreate(&input, 0);
  const WebPData chunk = {payload.data(), payload.size()};
  WebPData assembled = {nullptr, 0};
  // Setting a chunk replaces chunks already stored under the same fourcc.
  const bool built = mux != nullptr && WebPMuxSetChunk(mux, fourcc, &chunk, 0) == WEBP_MUX_OK &&
                     WebPMuxAssemble(mux, &assembled) == WEBP_MUX_OK;
  WebPMuxDelete(mux);
  Bytes bytes(assembled.bytes, assembled.bytes + assembled.size);
  WebPDataClear(&assembled);
  if (!built) throw std::runtime_error("WebPMuxSetChunk");
  return bytes;
}

// Encodes whole canvases and lets libwebp choose each frame's rectangle, unlike MuxAnimation,
// where the caller places them. frames must not be empty, because the first image sets the canvas
// size, and an image of another size makes the encoder refuse it and this function throw.
Bytes EncodeAnimation(const std::vector<Image>& frames, bool lossless) {
  WebPAnimEncoderOptions options;
  WebPConfig config;
  if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config)) {
    throw std::runtime_error("WebPAnimEncoder options");
  }
  config.lossless = lossless ? 1 : 0;
  config.exact = 1;
  config.method = 1;
  WebPAnimEncoder* encoder = WebPAnimEncoderNew(frames[0].width, frames[0].height, &options);
  bool built = encoder != nullptr;
  int timestamp = 0;
  for (const Image& image : frames) {
    WebPPicture picture;
    WebPPictureInit(&picture);
    picture.use_argb = 1;
    picture.width = image.width;
    picture.height = image.height;
    built = built && WebPPictureImportRGBA(&picture, image.rgba.data(), image.width * 4) &&
            WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
    WebPPictureFree(&picture);
    timestamp += 100;
  }
  WebPData assembled = {nullptr, 0};
  // A null picture ends the sequence, and its timestamp gives the last frame its duration. Two
  // images are added at 0 and 100 and closed at 200, so each may last 100 ms.
  built = built && WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr) &&
          WebPAnimEncoderAssemble(encoder, &assembled);
  WebPAnimEncoderDelete(encoder);
  Bytes bytes(assembled.bytes, assembled.bytes + assembled.size);
  WebPDataClear(&assembled);
  if (!built) throw std::runtime_error("WebPAnimEncoder");
  return bytes;
}

// The expected bitmap comes from libwebp's simple decoder: 32 bits a pixel when the picture has
// alpha, else 24. This suits lossy pictures, whose decoded pixels differ from the source image.
Bitmap ReferenceBitmap(const Bytes& still) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(still.data(), still.size(), &features) != VP8_STATUS_OK) {
    throw std::runtime_error("WebPGetFeatures");
  }
  int width = 0, height = 0;
  uint8_t* rows = features.has_alpha ? WebPDecodeBGRA(still.data(), still.size(), &width, &height)
                                     : WebPDecodeBGR(still.data(), still.size(), &width, &height);
  if (rows == nullptr) throw std::runtime_error("WebPDecode");
  Bitmap bitmap = BottomUp(rows, width, height, features.has_alpha ? 4 : 3);
  WebPFree(rows);
  return bitmap;
}

// Builds the expected bitmap from the source pixels without any codec, so it fits only pictures
// encoded losslessly. An RGBA pixel of 10, 20, 30, 40 becomes 30, 20, 10, 40, or 30, 20, 10
// without alpha.
Bitmap ExactBitmap(const Image& image, bool with_alpha) {
  const int bytes_per_pixel = with_alpha ? 4 : 3;
  Bytes rows;
  rows.reserve(static_cast<size_t>(image.width) * image.height * bytes_per_pixel);
  for (size_t at = 0; at < image.rgba.size(); at += 4) {
    rows.push_back(image.rgba[at + 2]);
    rows.push_back(image.rgba[at + 1]);
    rows.push_back(image.rgba[at + 0]);
    if (with_alpha) rows.push_back(image.rgba[at + 3]);
  }
  return BottomUp(rows.data(), image.width, image.height, bytes_per_pixel);
}

// The fields add up to the 40 bytes that the first one states. The positive height marks the rows
// as bottom-up, which is the order BottomUp writes.
Bytes BitmapHeaderFor(const Bitmap& bitmap) {
  Bytes header;
  AppendLittleEndian(&header, 40, 4);
  AppendLittleEndian(&header, static_cast<uint32_t>(bitmap.width), 4);
  AppendLittleEndian(&header, static_cast<uint32_t>(bitmap.height), 4);
  AppendLittleEndian(&header, 1, 2);
  AppendLittleEndian(&header, static_cast<uint32_t>(bitmap.bit_count), 2);
  AppendLittleEndian(&header, 0, 4);
  // Counts the row padding as well, and falls at byte 20.
  AppendLittleEndian(&header, static_cast<uint32_t>(bitmap.bits.size()), 4);
  AppendLittleEndian(&header, 3780, 4);
  AppendLittleEndian(&header, 3780, 4);
  AppendLittleEndian(&header, 0, 4);
  AppendLittleEndian(&header, 0, 4);
  return header;
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose comes first so that the file is closed even after a short write. Its result counts
  // because buffered bytes may fail to reach the file only then.
  return fclose(file) == 0 && written;
}

// Creates or empties the file, then extends it without writing data, so a huge size need not take
// up disk space where the file system supports holes. The added bytes read as zeros.
bool WriteSparseFile(const std::string& path, uint64_t size) {
  if (!WriteFile(path, {})) return false;
  std::error_code error;
  std::filesystem::resize_file(path, size, error);
  return !error;
}

TemporaryDirectory::TemporaryDirectory() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (unsigned attempt = 0;; ++attempt) {
    const std::filesystem::path candidate =
        base / ("webp-plugin-test-" + std::to_string(std::rand()) + "-" + std::to_string(attempt));
    // Returns false when the directory already exists, and the next attempt changes the name. That
    // matters because rand, unless seeded, repeats its sequence in each run. Other errors throw,
    // so they end the loop.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate.string();
      return;
    }
  }
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  // The overload with an error code reports a failed removal without throwing, as an exception
  // leaving a destructor would end the program.
  std::filesystem::remove_all(path_, ignored);
}
