// Sparse files with bytes placed at offsets, and their mappings.
#include "tests/support/laid_out_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/support/crafted_container.h"

bool WriteLaidOut(const std::string& path, uint64_t size, const std::vector<Placed>& pieces) {
  if (!WriteSparseFile(path, size)) return false;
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
                       size_t kept) {
  const Bytes frame =
      Chunk("ANMF", FramePayload(0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                 image_chunks));
  const auto flags = static_cast<uint8_t>(alpha ? AnimationFlag | AlphaFlag : AnimationFlag);
  const Bytes ahead = Join(
      {Vp8x(flags, static_cast<uint32_t>(width), static_cast<uint32_t>(height)), Anim()});
  const uint64_t size = FramesAt + static_cast<uint64_t>(frames) * frame.size();
  if (size - ChunkHeaderSize > UINT32_MAX) throw std::runtime_error("an animation over 4 GiB");
  Bytes head = Join({RiffHeader(static_cast<uint32_t>(size - ChunkHeaderSize)), ahead});
  if (kept >= frame.size()) {  // every frame whole: one piece
    for (int at = 0; at < frames; ++at) head.insert(head.end(), frame.begin(), frame.end());
    return {size, {{0, std::move(head)}}};
  }
  head.insert(head.end(), frame.begin(), frame.end());
  Layout layout{size, {{0, std::move(head)}}};
  const Bytes later(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(kept));
  for (int at = 1; at < frames; ++at) {
    layout.pieces.push_back({FramesAt + static_cast<uint64_t>(at) * frame.size(), later});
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
  close(file);
  if (mapped == MAP_FAILED) throw std::runtime_error("cannot map " + path);
  data_ = static_cast<const uint8_t*>(mapped);
}

MappedFile::~MappedFile() { munmap(const_cast<uint8_t*>(data_), size_); }
