#include "tests/support/file_input_check.h"

#include <sys/mman.h>
#include <unistd.h>

#include "loader/load_picture.h"
#include "tests/support/host_calls.h"
#include "tools/little_endian.h"

namespace {

// What one picture load gave the host; the handles of a success are read and
// released.
struct Load {
  int32_t result = 0;
  HLOCAL header = StaleHeader;
  HLOCAL bits = StaleBits;
  int reports = 0;
  Bytes header_bytes;
  Bytes bits_bytes;
};

int32_t CountReport(int32_t /*numerator*/, int32_t /*denominator*/, intptr_t opaque) {
  ++*reinterpret_cast<int*>(opaque);
  return 0;
}

Load Run(const void* source, uint32_t size, uint32_t flag, const ReadPieces& pieces) {
  Load load;
  load.result = LoadPicture(source, size, flag, &load.header, &load.bits, CountReport,
                            reinterpret_cast<intptr_t>(&load.reports), LoadMode::Picture, pieces);
  if (load.result == Success) {
    const auto* header = static_cast<const uint8_t*>(load.header);
    load.header_bytes.assign(header, header + 40);
    const auto* bits = static_cast<const uint8_t*>(load.bits);
    load.bits_bytes.assign(bits, bits + ReadLittleEndian32(header + 20));
    LocalFree(load.header);
    LocalFree(load.bits);
    load.header = load.bits = nullptr;
  }
  return load;
}

}  // namespace

std::string CheckFileInput(const uint8_t* data, size_t size, const ReadPieces& pieces) {
  const int file = memfd_create("picture.webp", MFD_CLOEXEC);
  if (file < 0) return "no memory file\n";
  const ssize_t written = size == 0 ? 0 : write(file, data, size);
  std::string violations;
  if (written != static_cast<ssize_t>(size)) {
    violations = "the memory file was not written\n";
  } else {
    const std::u16string path = Utf16("/proc/self/fd/" + std::to_string(file));
    const Load memory = Run(data, static_cast<uint32_t>(size), MemoryFlag, pieces);
    const Load from_file = Run(path.c_str(), 0, FileFlag, pieces);
    if (from_file.result != memory.result) {
      violations += "from a file " + std::to_string(from_file.result) + ", from memory " +
                    std::to_string(memory.result) + "\n";
    }
    if (from_file.header != memory.header || from_file.bits != memory.bits) {
      violations += "the out-parameters differ\n";
    }
    if (from_file.reports != memory.reports) violations += "the progress reports differ\n";
    if (from_file.header_bytes != memory.header_bytes) violations += "the headers differ\n";
    if (from_file.bits_bytes != memory.bits_bytes) violations += "the bits differ\n";
  }
  close(file);
  return violations;
}
