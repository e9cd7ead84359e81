// Files of up to 4 GiB laid out for hostile-layout tests: zeros, sparse on
// disk, with a few pieces of bytes placed at offsets; and the same file
// mapped into memory, so that a memory load of gigabytes costs the pages it
// looks at. POSIX only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "loader/webp_container.h"
#include "tests/support/fixtures.h"

constexpr uint64_t GiB = uint64_t{1} << 30;

// The largest file a load takes, 4 GiB - 257 bytes: its buffer, with the
// 256 zero bytes behind what it read, fits in 32 bits.
constexpr uint64_t LargestFile = 4 * GiB - 257;

struct Placed {
  uint64_t at;
  Bytes bytes;
};

// Writes a file of size bytes with the pieces at their offsets; false on failure.
bool WriteLaidOut(const std::string& path, uint64_t size, const std::vector<Placed>& pieces);

// A file's size and the bytes placed in it; zeros elsewhere.
struct Layout {
  uint64_t size;
  std::vector<Placed> pieces;
};

// Where an animation's frames start: behind its VP8X and ANIM chunks.
constexpr uint64_t FramesAt = RiffHeaderSize + Vp8xChunkSize + ChunkHeaderSize + AnimPayloadSize;

// An animation of frames frames of the same image chunks (the ALPH and VP8
// chunks of a lossy still, or its VP8 chunk alone) on a canvas of their
// size, each at its origin: the first frame whole, and of every later one
// its ANMF chunk's first kept bytes, the rest of it zeros (all of it where
// it is shorter). The demuxer reads a later frame's headers and the first
// 10 bytes of a lossy bitstream only, so such a file is a sound animation
// that is mostly sparse. first_frame: the first frame's own chunks and
// size, where they are not the others'.
struct FrameChunks {
  Bytes chunks;
  int width;
  int height;
};
Layout AnimationLayout(const Bytes& image_chunks, bool alpha, int width, int height, int frames,
                       size_t kept, const FrameChunks& first_frame = {});

// The whole file at path, mapped for reading until this goes.
class MappedFile {
 public:
  explicit MappedFile(const std::string& path);  // throws where it cannot be mapped
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  const uint8_t* data() const { return data_; }
  uint64_t size() const { return size_; }

 private:
  const uint8_t* data_;
  uint64_t size_;
};
