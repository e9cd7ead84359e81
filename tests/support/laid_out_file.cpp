// Sparse files with bytes placed at offsets, and their mappings.
#include "tests/support/laid_out_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/support/crafted_container.h"

// Builds large, mostly empty test files and gives them back as memory. AnimationLayout works out
// an animation's size and the few pieces that hold bytes, in the form WriteLaidOut takes; the gaps
// stay as WriteSparseFile left them. MappedFile then maps a finished file read-only. WriteLaidOut
// stops writing at the first failed or short pwrite and answers false.
bool WriteLaidOut(const std::string& path, uint64_t size, const std::vector<Placed>& pieces) {
  if (!WriteSparseFile(path, size)) return false;
  // Neither O_CREAT nor O_TRUNC is given, so the file keeps the length it was just given.
  const int file = open(path.c_str(), O_WRONLY);
  bool written = file >= 0;
  for (const Placed& piece : pieces) {
    written = written &&
              pwrite(file, piece.bytes.data(), piece.bytes.size(), static_cast<off_t>(piece.at)) ==
                  static_cast<ssize_t>(piece.bytes.size());
  }
  if (file >= 0) close(file);
  return written;
}

Layout AnimationLayout(const Bytes& image_chunks, bool alpha, int width, int height, int frames,
                       size_t kept, const FrameChunks& first_frame) {
  const auto anmf = [](const Bytes& chunks, int frame_width, int frame_height) {
    return Chunk("ANMF", FramePayload(0, 0, static_cast<uint32_t>(frame_width),
                                      static_cast<uint32_t>(frame_height), chunks));
  };
  const Bytes frame = anmf(image_chunks, width, height);
  const Bytes first = first_frame.chunks.empty()
                          ? frame
                          : anmf(first_frame.chunks, first_frame.width, first_frame.height);
  const auto flags = static_cast<uint8_t>(alpha ? AnimationFlag | AlphaFlag : AnimationFlag);
  const Bytes ahead = Join(
      {Vp8x(flags, static_cast<uint32_t>(width), static_cast<uint32_t>(height)), Anim()});
  const uint64_t later_at = FramesAt + first.size();
  // frames must be at least 1, since frames - 1 is converted to unsigned. With later_at 200,
  // frames of 100 bytes and frames 4, size is 500 and the later pieces lie at 200, 300 and 400.
  const uint64_t size = later_at + static_cast<uint64_t>(frames - 1) * frame.size();
  // The RIFF size field has 32 bits and leaves out its own 8-byte header.
  if (size - ChunkHeaderSize > UINT32_MAX) throw std::runtime_error("an animation over 4 GiB");
  Layout layout{size, {{0, Join({RiffHeader(static_cast<uint32_t>(size - ChunkHeaderSize)), ahead,
                                 first})}}};
  const Bytes later(frame.begin(),
                    frame.begin() + static_cast<std::ptrdiff_t>(std::min(kept, frame.size())));
  for (int at = 1; at < frames; ++at) {
    layout.pieces.push_back({later_at + static_cast<uint64_t>(at - 1) * frame.size(), later});
  }
  return layout;
}

MappedFile::MappedFile(const std::string& path) : data_(nullptr), size_(0) {
  const int file = open(path.c_str(), O_RDONLY);
  struct stat status;
  if (file < 0 || fstat(file, &status) != 0) {
    if (file >= 0) close(file);
    throw std::runtime_error("cannot open " + path);
  }
  size_ = static_cast<uint64_t>(status.st_size);
  void* mapped = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, file, 0);
  // A mapping outlives its descriptor, so closing here serves success and failure alike. An empty
  // file ends in the throw below, because mmap refuses a length of 0.
  close(file);
  if (mapped == MAP_FAILED) throw std::runtime_error("cannot map " + path);
  data_ = static_cast<const uint8_t*>(mapped);
}

MappedFile::~MappedFile() { munmap(const_cast<uint8_t*>(data_), size_); }
