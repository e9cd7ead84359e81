// A file load and a memory load of the same bytes, compared.
#include "tests/support/file_input_check.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "loader/load_picture.h"
#include "tests/support/host_calls.h"
#include "tools/little_endian.h"

namespace {

// What one picture load gave the host; the handles of a success are read and
// released.
struct Load {
  int32_t result = 0;
  // Both handles start at the marker values a host leaves, so a load that returns without writing
  // them still shows them, and CheckFileInput can tell "left alone" from "set to null".
  HLOCAL header = StaleHeader;
  HLOCAL bits = StaleBits;
  int reports = 0;
  Bytes header_bytes;
  Bytes bits_bytes;
};

// The opaque value carries the address of the int to bump, so the count needs no global and each
// load has its own.
int32_t CountReport(int32_t /*numerator*/, int32_t /*denominator*/, intptr_t opaque) {
  ++*reinterpret_cast<int*>(opaque);
  return 0;
}

Load Run(const void* source, uint32_t size, uint32_t flag, const ReadPlan& pieces) {
  Load load;
  load.result = LoadPicture(source, size, flag, &load.header, &load.bits, CountReport,
                            reinterpret_cast<intptr_t>(&load.reports), pieces);
  // The handles are read only after a success; after a failure they stay as the load left them,
  // for CheckFileInput to compare.
  if (load.result == Success) {
    const auto* header = static_cast<const uint8_t*>(load.header);
    load.header_bytes.assign(header, header + 40);
    const auto* bits = static_cast<const uint8_t*>(load.bits);
    // The length of the bits comes from the header's image size field, four bytes at offset 20, so
    // the header has to be read before either handle is released.
    load.bits_bytes.assign(bits, bits + ReadLittleEndian32(header + 20));
    LocalFree(load.header);
    LocalFree(load.bits);
    // Two successful loads get different blocks, whose addresses would never compare equal. Null
    // in both leaves the handle comparison to catch only differing outcomes, such as one load
    // failing with its markers intact.
    load.header = load.bits = nullptr;
  }
  return load;
}

// What an information load wrote, at an offset of 4 in a buffer aligned for
// 8: a host's record need be no better aligned than that.
struct Info {
  int32_t result = 0;
  Bytes record;
};

Info RunInfo(const void* source, uint32_t size, uint32_t flag) {
  alignas(8) uint8_t buffer[4 + sizeof(PictureInfoRecord)];
  // A known fill makes the bytes the load did not write compare equal between the two runs;
  // uninitialised ones could differ by chance.
  memset(buffer, 0xAB, sizeof buffer);
  Info info;
  info.result =
      LoadInformation(source, size, flag, reinterpret_cast<PictureInfoRecord*>(buffer + 4));
  // The four bytes ahead of the record are kept too, so a write before its start shows up as a
  // difference.
  info.record.assign(buffer, buffer + sizeof buffer);
  return info;
}

}  // namespace

std::string CheckFileInput(const uint8_t* data, size_t size, const ReadPlan& pieces) {
  const int file = memfd_create("picture.webp", MFD_CLOEXEC);
  if (file < 0) return "no memory file\n";
  // An empty input skips the write, as its data pointer may be null. A failed write gives -1 and a
  // short one a smaller count, and neither equals size below.
  const ssize_t written = size == 0 ? 0 : write(file, data, size);
  std::string violations;
  if (written != static_cast<ssize_t>(size)) {
    violations = "the memory file was not written\n";
  } else {
    // Opening this path gives a new file description that starts at offset 0, so the position left
    // by the write does not matter. It resolves only while the descriptor is open, hence the close
    // after the last load.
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
    const Info info_from_memory = RunInfo(data, static_cast<uint32_t>(size), MemoryFlag);
    const Info info_from_file = RunInfo(path.c_str(), 0, FileFlag);
    if (info_from_file.result != info_from_memory.result) {
      violations += "the information from a file " + std::to_string(info_from_file.result) +
                    ", from memory " + std::to_string(info_from_memory.result) + "\n";
    }
    // Compared whatever the results were, so two failing loads must also leave the same bytes
    // behind.
    if (info_from_file.record != info_from_memory.record) violations += "the records differ\n";
  }
  close(file);
  return violations;
}
