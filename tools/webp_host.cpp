// A small reference host: loads a built plug-in at run time and drives it as
// an image viewer would.
//
//   webp-host [--plugin PATH] [--memory] info FILE
//   webp-host [--plugin PATH] [--memory] convert FILE OUT.bmp
//   webp-host [--plugin PATH] detect FILE
//   webp-host [--plugin PATH] about
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "protocol/host_types.h"
#include "tools/file_bytes.h"
#include "tools/little_endian.h"
#include "tools/plugin_library.h"
#include "tools/text.h"

namespace {

struct ResultName {
  ResultCode code;
  const char* name;
  const char* meaning;
};

constexpr ResultName ResultNames[] = {
    {Success, "Success", "the answer was produced"},
    {NotImplemented, "NotImplemented", "the plug-in does not handle this request"},
    {BrokenData, "BrokenData", "the data is not a WebP picture, or it cannot be decoded"},
    {OutOfMemory, "OutOfMemory", "the file is too large, or memory for the picture cannot be had"},
    {FileError, "FileError", "the file cannot be opened or read"},
};

// Returns the exit code 1, so that a caller can report and leave in one statement.
int Fail(const std::string& message) {
  fprintf(stderr, "webp-host: %s\n", message.c_str());
  return 1;
}

// Must not be given Success: the table holds that code too, and it would be reported as a failure.
int FailWith(int32_t code) {
  for (const ResultName& result : ResultNames) {
    if (result.code == code) return Fail(std::string(result.name) + ": " + result.meaning);
  }
  return Fail("unknown result code " + std::to_string(code));
}

// The file's head as a host reads it before asking (as many bytes as
// detection reads from a handle); zero-padded.
bool ReadHead(const std::string& path, std::vector<uint8_t>* head) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  // Zeroed before the read, so that a file shorter than the window leaves zeros behind its last
  // byte.
  head->assign(DetectionWindow, 0);
  file.read(reinterpret_cast<char*>(head->data()), static_cast<std::streamsize>(head->size()));
  // A short file sets eofbit and failbit but not badbit, so it still counts as read; only a real
  // input error is refused.
  return !file.bad();
}

// The carriage return redraws one line in place, and the newline comes only when both numbers are
// equal. Standard error keeps it out of the printed answers.
int32_t ShowProgress(int32_t numerator, int32_t denominator, intptr_t /*opaque*/) {
  fprintf(stderr, "\rloading: %d of %d%s", numerator, denominator,
          numerator == denominator ? "\n" : "");
  return 0;
}

// The picture entries' first two arguments: a path, or the file's bytes.
struct Input {
  std::u16string path;
  std::vector<uint8_t> bytes;
  bool in_memory = false;

  // For memory input the cast only carries the address; flag() tells the plug-in that these are
  // bytes and not text. The pointer leads into this object, which must stay alive and unchanged
  // during the call.
  const char16_t* source() const {
    return in_memory ? reinterpret_cast<const char16_t*>(bytes.data()) : path.c_str();
  }
  int32_t size() const { return in_memory ? static_cast<int32_t>(bytes.size()) : 0; }
  uint32_t flag() const { return in_memory ? MemoryFlag : FileFlag; }
};

int Info(const PluginEntries& plugin, const Input& input) {
  PictureInfoRecord record{};
  const int32_t result =
      plugin.GetPictureInfoW(input.source(), input.size(), input.flag(), &record);
  if (result != Success) return FailWith(result);
  printf("left %d, top %d\nwidth %d, height %d\ndensity %u x %u dpi\ncolour depth %d bits\n",
         record.left, record.top, record.width, record.height, record.x_density, record.y_density,
         record.colour_depth);
  return 0;
}

int Convert(const PluginEntries& plugin, const Input& input, const std::string& out_path) {
  HLOCAL header_handle = nullptr;
  HLOCAL bits_handle = nullptr;
  // Progress is shown only on a terminal, so that a redirected log is not filled with carriage
  // returns.
  const ProgressCallback progress = isatty(STDERR_FILENO) ? ShowProgress : nullptr;
  const int32_t result = plugin.GetPictureW(input.source(), input.size(), input.flag(),
                                            &header_handle, &bits_handle, progress, 0);
  if (result != Success) return FailWith(result);

  // Handles are malloc blocks here: locking is the identity. The file is
  // written straight from them, its own 14-byte header first.
  const auto* header = static_cast<const uint8_t*>(header_handle);
  const auto* bits = static_cast<const uint8_t*>(bits_handle);
  const uint32_t header_size = ReadLittleEndian32(header);
  // Offset 20 of a BITMAPINFOHEADER is its image size. A bitmap may legally leave it 0 when
  // uncompressed, but the copy below relies on the plug-in having filled it in.
  const uint32_t image_size = ReadLittleEndian32(header + 20);
  uint8_t file_header[14] = {'B', 'M'};
  // With a 40-byte header and 320 bytes of pixels (10 x 10 at 24 bits, rows padded to 32 bytes)
  // the file size is 374 and the bits start at 54. No colour table is allowed for between header
  // and bits. The four reserved bytes at 6 stay zero from the initializer.
  PutLittleEndian(file_header + 2, 14 + header_size + image_size, 4);  // file size
  PutLittleEndian(file_header + 10, 14 + header_size, 4);              // offset of the bits
  printf("%d x %d, %d bits\n", static_cast<int>(ReadLittleEndian32(header + 4)),
         static_cast<int>(ReadLittleEndian32(header + 8)), header[14]);
  std::ofstream out(out_path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file_header), sizeof file_header);
  out.write(reinterpret_cast<const char*>(header), header_size);
  out.write(reinterpret_cast<const char*>(bits), image_size);
  // Closing flushes the buffer, so a write that fails only now, as on a full disk, still shows in
  // the test of the stream below. The handles are released before that test, so both outcomes free
  // them.
  out.close();
  ReleaseHostHandle(header_handle);
  ReleaseHostHandle(bits_handle);
  if (!out) return Fail("cannot write " + out_path);
  return 0;
}

int Detect(const PluginEntries& plugin, const std::string& path) {
  std::vector<uint8_t> head;
  if (!ReadHead(path, &head)) return Fail("cannot read " + path);
  // Zeros hold no RIFF signature, so in the queries by name a yes cannot come from the head.
  const uint8_t no_signature[12] = {};
  const std::u16string wide = Utf16(path);
  const int descriptor = open(path.c_str(), O_RDONLY);
  if (descriptor < 0) return Fail("cannot open " + path);
  // The second argument is one integer that carries either a descriptor, as here, or the address
  // of the head's bytes, as below.
  const int32_t by_handle_wide = plugin.IsSupportedW(nullptr, static_cast<uintptr_t>(descriptor));
  // The first query may have moved the descriptor's offset; without the rewind the second could
  // start reading further into the file.
  lseek(descriptor, 0, SEEK_SET);
  const int32_t by_handle = plugin.IsSupported(nullptr, static_cast<uintptr_t>(descriptor));
  close(descriptor);
  // These are plain integers that keep nothing alive: head and no_signature must outlast the
  // queries below.
  const auto head_value = reinterpret_cast<uintptr_t>(head.data());
  const auto blank_value = reinterpret_cast<uintptr_t>(no_signature);
  printf("by head:   IsSupportedW %d, IsSupported %d\n", plugin.IsSupportedW(nullptr, head_value),
         plugin.IsSupported(nullptr, head_value));
  printf("by handle: IsSupportedW %d, IsSupported %d\n", by_handle_wide, by_handle);
  printf("by name:   IsSupportedW %d, IsSupported %d\n",
         plugin.IsSupportedW(wide.c_str(), blank_value),
         plugin.IsSupported(path.c_str(), blank_value));
  return 0;
}

int About(const PluginEntries& plugin) {
  for (int32_t index = 0; index < 4; ++index) {
    char16_t text[128];
    // The size is given in UTF-16 units, not bytes, and must match the array.
    plugin.GetPluginInfoW(index, text, 128);
    printf("%d: %s\n", index, Utf8(text).c_str());
  }
  // Piped output is block-buffered, so the lines above are pushed out before the plug-in gets to
  // write anything of its own.
  fflush(stdout);
  const int32_t result = plugin.ConfigurationDlg(nullptr, 1);
  if (result != Success) return FailWith(result);
  return 0;
}

// Returns 2, which sets a wrong command line apart from the 1 of a failed request.
int Usage() {
  fputs(
      "usage: webp-host [--plugin PATH] [--memory] info FILE\n"
      "       webp-host [--plugin PATH] [--memory] convert FILE OUT.bmp\n"
      "       webp-host [--plugin PATH] detect FILE\n"
      "       webp-host [--plugin PATH] about\n"
      "Loads the plug-in (by default webp.spha beside this program) and asks it for a\n"
      "picture's information, the picture as a BMP file, whether it reads a file, or\n"
      "what it is. --memory hands the plug-in the file's bytes instead of its path.\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string plugin_path = DefaultPluginPath();
  bool in_memory = false;
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    // As the last word, with no value after it, --plugin falls through to the ordinary words:
    // "info a.webp --plugin" then has three words where two are expected and gets the usage text.
    if (word == "--plugin" && i + 1 < argc) {
      plugin_path = argv[++i];
    } else if (word == "--memory") {
      in_memory = true;
    } else if (word == "--help" || word == "-h") {
      return Usage();
    } else {
      words.push_back(word);
    }
  }
  if (words.empty()) return Usage();
  const std::string& command = words[0];
  // An unknown command counts as having one operand, so "foo x" passes this check and reaches the
  // usage text only at the end, after the plug-in has been loaded.
  const size_t operands = command == "about" ? 0 : command == "convert" ? 2 : 1;
  if (words.size() != operands + 1) return Usage();

  // Must outlive every use of the entries, since its destructor unloads the plug-in; it therefore
  // stays in main's scope until the command has returned.
  PluginLibrary library(plugin_path);
  if (!library.ok()) return Fail(library.error());
  const PluginEntries& plugin = library.entries();

  if (command == "about") return About(plugin);
  if (command == "detect") return Detect(plugin, words[1]);

  Input input;
  input.in_memory = in_memory;
  // Only the member that in_memory selects is filled, as source() and size() read no other. The
  // two commands handled above never look at the flag.
  if (in_memory) {
    if (!ReadWholeFile(words[1], &input.bytes)) return Fail("cannot read " + words[1]);
  } else {
    input.path = Utf16(words[1]);
  }
  if (command == "info") return Info(plugin, input);
  if (command == "convert") return Convert(plugin, input, words[2]);
  return Usage();
}
