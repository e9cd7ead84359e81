// The Windows operations on POSIX, written from what the plug-in relies on.
#include "platform/posix_stand_in.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/utf.h"

namespace {

thread_local DWORD last_error = NO_ERROR;

// A descriptor travels in the handle value, as the host's handles do.
int DescriptorOf(HANDLE handle) { return static_cast<int>(reinterpret_cast<intptr_t>(handle)); }
HANDLE HandleOf(int descriptor) {
  return reinterpret_cast<HANDLE>(static_cast<intptr_t>(descriptor));
}

}  // namespace

extern "C" {

HANDLE CreateFileW(LPCWSTR path, DWORD /*access*/, DWORD /*share_mode*/,
                   LPSECURITY_ATTRIBUTES /*security*/, DWORD /*creation*/, DWORD /*flags*/,
                   HANDLE /*template_file*/) {
  char utf8[PATH_MAX];
  if (!utf::ToUtf8(path, utf8, sizeof utf8)) {
    last_error = ENAMETOOLONG;
    return INVALID_HANDLE_VALUE;
  }
  // O_NONBLOCK keeps a FIFO from blocking the open; only regular files are
  // accepted, as only they behave like Windows files for a whole-file read.
  const int descriptor = open(utf8, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) {
    last_error = static_cast<DWORD>(errno);
    return INVALID_HANDLE_VALUE;
  }
  struct stat status;
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(descriptor);
    last_error = EACCES;
    return INVALID_HANDLE_VALUE;
  }
  fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
  return HandleOf(descriptor);
}

DWORD GetFileSize(HANDLE file, LPDWORD size_high) {
  struct stat status;
  if (fstat(DescriptorOf(file), &status) != 0) {
    last_error = static_cast<DWORD>(errno);
    return INVALID_FILE_SIZE;
  }
  const uint64_t size = static_cast<uint64_t>(status.st_size);
  *size_high = static_cast<DWORD>(size >> 32);
  last_error = NO_ERROR;
  return static_cast<DWORD>(size);
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD count_read,
              LPOVERLAPPED /*overlapped*/) {
  // Like a Windows read of a regular file: everything asked for, unless the
  // file ends first.
  auto* bytes = static_cast<unsigned char*>(buffer);
  DWORD total = 0;
  while (total < count) {
    const ssize_t got = read(DescriptorOf(file), bytes + total, count - total);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      last_error = static_cast<DWORD>(errno);
      *count_read = total;
      return FALSE;
    }
    if (got == 0) break;
    total += static_cast<DWORD>(got);
  }
  *count_read = total;
  return TRUE;
}

BOOL CloseHandle(HANDLE handle) { return close(DescriptorOf(handle)) == 0 ? TRUE : FALSE; }

DWORD GetLastError() { return last_error; }

HANDLE GetProcessHeap() {
  static int heap;  // only its address is used, as the heap's identity
  return &heap;
}

LPVOID HeapAlloc(HANDLE /*heap*/, DWORD /*flags*/, SIZE_T size) { return malloc(size ? size : 1); }

BOOL HeapFree(HANDLE /*heap*/, DWORD /*flags*/, LPVOID block) {
  free(block);
  return TRUE;
}

HLOCAL LocalAlloc(UINT /*flags*/, SIZE_T size) { return malloc(size ? size : 1); }

LPVOID LocalLock(HLOCAL memory) { return memory; }

BOOL LocalUnlock(HLOCAL /*memory*/) { return FALSE; }  // Windows: FALSE once unlocked

HLOCAL LocalFree(HLOCAL memory) {
  free(memory);
  return nullptr;
}

int MultiByteToWideChar(UINT /*code_page*/, DWORD flags, LPCSTR text, int text_length, LPWSTR wide,
                        int wide_capacity) {
  // Narrow text is UTF-8 here, converted as Windows converts its UTF-8 code
  // page: only the flag MB_ERR_INVALID_CHARS is accepted, which makes a
  // malformed sequence fail the call instead of becoming U+FFFD. With length
  // -1 the terminator is converted and counted; 0 when the text does not fit.
  if ((flags & ~MB_ERR_INVALID_CHARS) != 0) {
    last_error = ERROR_INVALID_FLAGS;
    return 0;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  const size_t length = text_length < 0 ? strlen(text) + 1 : static_cast<size_t>(text_length);
  int written = 0;
  for (size_t at = 0; at < length;) {
    uint32_t code;
    int used = utf::DecodeUtf8(bytes + at, length - at, &code);
    if (used == 0) {
      if ((flags & MB_ERR_INVALID_CHARS) != 0) {
        last_error = ERROR_NO_UNICODE_TRANSLATION;
        return 0;
      }
      used = 1;
      code = 0xFFFD;
    }
    at += static_cast<size_t>(used);
    const int units = code >= 0x10000 ? 2 : 1;
    if (wide_capacity != 0) {
      if (written + units > wide_capacity) {
        last_error = ERROR_INSUFFICIENT_BUFFER;
        return 0;
      }
      utf::EncodeUtf16(code, wide + written);
    }
    written += units;
  }
  return written;
}

int MessageBoxW(HWND /*owner*/, LPCWSTR text, LPCWSTR caption, UINT /*type*/) {
  // No windows here: the box is one line on standard error, dismissed at once.
  char caption_utf8[256], text_utf8[1024];
  if (!utf::ToUtf8(caption, caption_utf8, sizeof caption_utf8) ||
      !utf::ToUtf8(text, text_utf8, sizeof text_utf8)) {
    return 0;
  }
  fprintf(stderr, "%s: %s\n", caption_utf8, text_utf8);
  return IDOK;
}

}  // extern "C"
