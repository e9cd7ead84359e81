// Sparse files with bytes placed at offsets, and their mappings.
#include "tests/support/laid_out_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

bool WriteLaidOut(const std::string& path, uint64_t size, const std::vector<Placed>& pieces) {
  // The file gets its full length first; the open below neither creates nor truncates, so the gaps
  // between pieces stay as zeros.
  if (!WriteSparseFile(path, size)) return false;
  const int file = open(path.c_str(), O_WRONLY);
  bool written = file >= 0;
  for (const Placed& piece : pieces) {
    // A short write counts as a failure, and after one failure the remaining pieces are skipped.
    written = written &&
              pwrite(file, piece.bytes.data(), piece.bytes.size(), static_cast<off_t>(piece.at)) ==
                  static_cast<ssize_t>(piece.bytes.size());
  }
  if (file >= 0) close(file);
  return written;
}

MappedFile::MappedFile(const std::string& path) : data_(nullptr), size_(0) {
  const int file = open(path.c_str(), O_RDONLY);
  struct stat status;
  if (file < 0 || fstat(file, &status) != 0) {
    if (file >= 0) close(file);
    throw std::runtime_error("cannot open " + path);
  }
  size_ = static_cast<uint64_t>(status.st_size);
  // An empty file also ends in the exception below, as mmap refuses a length of zero.
  void* mapped = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, file, 0);
  // The mapping stays valid once its descriptor is closed.
  close(file);
  if (mapped == MAP_FAILED) throw std::runtime_error("cannot map " + path);
  data_ = static_cast<const uint8_t*>(mapped);
}

MappedFile::~MappedFile() { munmap(const_cast<uint8_t*>(data_), size_); }
