// The benchmark's pictures: encoded once and kept beside the benchmark.
#include "bench/bench_pictures.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "loader/webp_container.h"
#include "tests/support/crafted_container.h"
#include "tests/support/laid_out_file.h"
#include "tools/file_bytes.h"
#include "tools/little_endian.h"

namespace {

// Raise them when the pictures or the animations change, so that stale
// cached files are not used.
constexpr int PictureGeneration = 2;
constexpr int AnimationGeneration = 1;

uint8_t Clamp(double value) {
  return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value + 0.5);
}

// Value noise: random levels on a square lattice of this spacing, blended
// smoothly in between, from -1 to 1.
double LatticeNoise(int x, int y, int spacing, uint32_t seed) {
  auto level = [seed](int column, int row) {
    uint32_t hash = static_cast<uint32_t>(column) * 73856093u ^
                    static_cast<uint32_t>(row) * 19349663u ^ seed * 83492791u;
    hash = (hash ^ (hash >> 13)) * 1274126177u;
    return static_cast<double>((hash >> 8) & 0xFFFF) / 32767.5 - 1;
  };
  const int column = x / spacing, row = y / spacing;
  const double across = static_cast<double>(x % spacing) / spacing;
  const double down = static_cast<double>(y % spacing) / spacing;
  const double top = level(column, row) + (level(column + 1, row) - level(column, row)) * across;
  const double bottom =
      level(column, row + 1) + (level(column + 1, row + 1) - level(column, row + 1)) * across;
  return top + (bottom - top) * down;
}

// The fine detail of a scene beyond its smooth fields: texture a few pixels
// across (of two sizes), and sensor-like grain of this many levels, centred
// on 0 (1: none), drawn for each channel of each pixel.
struct Detail {
  double texture_9px;
  double texture_3px;
  int grain_levels;
};
// A photo as the lossy and the animated pictures have it.
constexpr Detail PhotoDetail = {22, 14, 8};
// Smoother: a lossless file of about 6 MB.
constexpr Detail SmoothDetail = {14, 0, 1};
// Grainier: the lossless coder cannot compress it well, over 20 MB.
constexpr Detail GrainyDetail = {22, 14, 32};
// Grain so coarse that a 640 x 480 lossy frame at quality 100 takes about
// 600 KB.
constexpr Detail HeavyGrainDetail = {22, 14, 144};

// What a photo is to the encoder: smooth fields (waves and gradients of a few
// hundred pixels, different per channel) and the detail. Pure noise would
// make lossless pathological, and smooth fields alone would make lossy
// unrealistically small. shift pans the scene to the left, for the frames of
// an animation; with_alpha adds a smooth vignette, opaque in the middle and
// fully transparent in the corners.
Image MakePhotoLike(int width, int height, bool with_alpha, const Detail& detail = PhotoDetail,
                    int shift = 0) {
  Image image{width, height, Bytes(static_cast<size_t>(width) * height * 4)};
  constexpr double Pi = 3.14159265358979;
  std::vector<double> across[3], down[3];
  for (int channel = 0; channel < 3; ++channel) {
    across[channel].resize(width);
    down[channel].resize(height);
    for (int x = 0; x < width; ++x) {
      across[channel][x] = 45 * std::sin(2 * Pi * (x + shift) / (700.0 + 230 * channel) + channel) +
                           30.0 * (x + shift) / (width + 1);
    }
    for (int y = 0; y < height; ++y) {
      down[channel][y] =
          40 * std::cos(2 * Pi * y / (530.0 + 170 * channel) + 2 * channel) + 50.0 * y / height;
    }
  }
  uint32_t grain = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* pixel = &image.rgba[(static_cast<size_t>(y) * width + x) * 4];
      // The texture is shared by the channels, as light and shade are.
      const double texture = detail.texture_9px * LatticeNoise(x + shift, y, 9, 1) +
                             detail.texture_3px * LatticeNoise(x + shift, y, 3, 2);
      for (int channel = 0; channel < 3; ++channel) {
        grain = grain * 1103515245u + 12345u;
        const int level =
            static_cast<int>((grain >> 16) % detail.grain_levels) - (detail.grain_levels - 1) / 2;
        pixel[channel] = Clamp(90 + across[channel][x] + down[channel][y] +
                               across[channel][x] * down[channel][y] / 90 + texture + level);
      }
      double alpha = 255;
      if (with_alpha) {
        const double dx = (x - width / 2.0) / (width / 2.0);
        const double dy = (y - height / 2.0) / (height / 2.0);
        alpha = 255 * 2.5 * (1.25 - std::sqrt(dx * dx + dy * dy));
      }
      pixel[3] = Clamp(alpha);
    }
  }
  return image;
}

Bytes MakeAnimation() {
  std::vector<Image> frames;
  for (int frame = 0; frame < 100; ++frame)
    frames.push_back(MakePhotoLike(400, 300, false, PhotoDetail, 4 * frame));
  return EncodeAnimation(frames, false);
}

// The cached file if it is not empty and libwebp accepts its header, else a
// new encode, written beside it first and renamed so that an interrupted run
// leaves no half file.
BenchPicture CachedPicture(const std::string& folder, const std::string& name,
                           const std::function<Bytes()>& encode) {
  BenchPicture picture{
      name, folder + "/" + name + "-" + std::to_string(PictureGeneration) + ".webp", {}};
  if (ReadWholeFile(picture.path, &picture.bytes) && !picture.bytes.empty() &&
      WebPGetInfo(picture.bytes.data(), picture.bytes.size(), nullptr, nullptr)) {
    return picture;
  }
  fprintf(stderr, "encoding %s into %s\n", name.c_str(), picture.path.c_str());
  picture.bytes = encode();
  std::filesystem::create_directories(folder);
  const std::string partial = picture.path + ".partial";
  if (!WriteFile(partial, picture.bytes)) throw std::runtime_error("cannot write " + partial);
  std::filesystem::rename(partial, picture.path);
  return picture;
}

// Whether libwebp's demuxer takes the whole file as the animation expected
// and decodes its first frame at the canvas's size.
bool IsSound(const BenchAnimation& animation) {
  try {
    const MappedFile file(animation.path);
    const WebPData data = {file.data(), static_cast<size_t>(file.size())};
    WebPDemuxer* demuxer = WebPDemux(&data);
    WebPIterator frame;
    bool sound =
        demuxer != nullptr && file.size() == animation.size &&
        (WebPDemuxGetI(demuxer, WEBP_FF_FORMAT_FLAGS) & ANIMATION_FLAG) != 0 &&
        WebPDemuxGetI(demuxer, WEBP_FF_FRAME_COUNT) == static_cast<uint32_t>(animation.frames) &&
        WebPDemuxGetFrame(demuxer, 1, &frame);
    if (sound) {
      int width = 0, height = 0;
      uint8_t* pixels = WebPDecodeBGRA(frame.fragment.bytes, frame.fragment.size, &width, &height);
      sound = pixels != nullptr && width == animation.width && height == animation.height;
      WebPFree(pixels);
      WebPDemuxReleaseIterator(&frame);
    }
    WebPDemuxDelete(demuxer);
    return sound;
  } catch (const std::runtime_error&) {
    return false;  // not there, or not mapped
  }
}

// The cached animation if it is this layout's and libwebp takes it, else the
// layout written beside it first and renamed.
BenchAnimation CachedAnimation(const std::string& folder, const std::string& name,
                               const Layout& layout, int frames, int width, int height) {
  const std::string path =
      folder + "/" + name + "-" + std::to_string(AnimationGeneration) + ".webp";
  const BenchAnimation animation{name, path, layout.size, frames, width, height};
  if (IsSound(animation)) return animation;
  fprintf(stderr, "writing %s into %s\n", name.c_str(), animation.path.c_str());
  std::filesystem::create_directories(folder);
  const std::string partial = animation.path + ".partial";
  if (!WriteLaidOut(partial, layout.size, layout.pieces)) {
    throw std::runtime_error("cannot write " + partial);
  }
  std::filesystem::rename(partial, animation.path);
  if (!IsSound(animation)) throw std::runtime_error("libwebp refuses " + animation.path);
  return animation;
}

// The image chunks of a lossy still file: its ALPH chunk, if any, and its
// VP8 chunk.
Bytes ImageChunks(const Bytes& still, bool alpha) {
  return alpha ? Join({ChunkOf(still, "ALPH"), ChunkOf(still, "VP8 ")}) : ChunkOf(still, "VP8 ");
}

}  // namespace

std::vector<BenchAnimation> LoadBenchAnimations(const std::string& cache_folder) {
  // The layouts are made on every run, each frame encoded, and a cached file
  // is kept only where its size is theirs.
  const Bytes large =
      ImageChunks(EncodeLossy(MakePhotoLike(640, 480, false, HeavyGrainDetail), 100), false);
  // As many frames as 256 MiB holds, each an ANMF chunk of the frame header
  // and the VP8 chunk; of each later frame, the headers and the 10 bytes the
  // demuxer reads of a lossy bitstream (its frame tag and key-frame header).
  const uint64_t large_frame = ChunkHeaderSize + FrameHeaderSize + large.size();
  const int large_frames = static_cast<int>(((uint64_t{256} << 20) - FramesAt) / large_frame);
  constexpr size_t Kept = ChunkHeaderSize + FrameHeaderSize + ChunkHeaderSize + 10;
  const Bytes alpha = ImageChunks(EncodeLossy(MakePhotoLike(1280, 960, true)), true);
  constexpr int AlphaFrames = 300;
  const Bytes tiny = ImageChunks(EncodeLossy(MakePhotoLike(1, 1, false)), false);
  constexpr int TinyFrames = 100000;
  return {
      CachedAnimation(cache_folder, "lossy_256mib",
                      AnimationLayout(large, false, 640, 480, large_frames, Kept), large_frames,
                      640, 480),
      CachedAnimation(cache_folder, "alpha_45mb",
                      AnimationLayout(alpha, true, 1280, 960, AlphaFrames, SIZE_MAX), AlphaFrames,
                      1280, 960),
      CachedAnimation(cache_folder, "frames_100k_1x1",
                      AnimationLayout(tiny, false, 1, 1, TinyFrames, SIZE_MAX), TinyFrames, 1, 1),
  };
}

std::vector<BenchPicture> LoadBenchPictures(const std::string& cache_folder) {
  constexpr int Width = 4000, Height = 3000;
  return {
      CachedPicture(cache_folder, "lossy_12mp",
                    [] { return EncodeLossy(MakePhotoLike(Width, Height, false)); }),
      CachedPicture(cache_folder, "lossy_alpha_12mp",
                    [] { return EncodeLossy(MakePhotoLike(Width, Height, true)); }),
      CachedPicture(
          cache_folder, "lossless_12mp",
          [] { return EncodeLossless(MakePhotoLike(Width, Height, false, SmoothDetail)); }),
      CachedPicture(
          cache_folder, "lossless_grain_12mp",
          [] { return EncodeLossless(MakePhotoLike(Width, Height, false, GrainyDetail)); }),
      CachedPicture(cache_folder, "animation_100", MakeAnimation),
      CachedPicture(cache_folder, "small_64",
                    [] { return EncodeLossy(MakePhotoLike(64, 64, false)); }),
  };
}
