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
#include <ctime>

#include "platform/utf.h"

namespace {

// The last error lives in errno, which the C library keeps for every thread
// from its start. A thread_local of our own would be allocated lazily, with
// malloc, on a thread's first use in a dlopen()ed library, and glibc aborts
// the whole process when that fails. Windows codes and errno values share the
// slot; the callers only compare with the Windows codes they expect.
void SetLastError(DWORD code) { errno = static_cast<int>(code); }

// A descriptor travels in the handle value, as the host's handles do. The
// null handle is no descriptor: Windows refuses it, so it must not reach
// descriptor 0, the host's standard input.
int DescriptorOf(HANDLE handle) {
  if (handle == nullptr) return -1;
  return static_cast<int>(reinterpret_cast<intptr_t>(handle));
}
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
    SetLastError(ENAMETOOLONG);
    return INVALID_HANDLE_VALUE;
  }
  // O_NONBLOCK keeps a FIFO from blocking the open; only regular files are
  // accepted, as only they behave like Windows files for a whole-file read.
  const int descriptor = open(utf8, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return INVALID_HANDLE_VALUE;  // errno holds the error
  struct stat status;
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(descriptor);
    SetLastError(EACCES);
    return INVALID_HANDLE_VALUE;
  }
  fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
  return HandleOf(descriptor);
}

DWORD GetFileSize(HANDLE file, LPDWORD size_high) {
  struct stat status;
  if (fstat(DescriptorOf(file), &status) != 0) return INVALID_FILE_SIZE;  // errno holds the error
  const uint64_t size = static_cast<uint64_t>(status.st_size);
  *size_high = static_cast<DWORD>(size >> 32);
  SetLastError(NO_ERROR);
  return static_cast<DWORD>(size);
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD count_read,
              LPOVERLAPPED /*overlapped*/) {
  // Windows reads a regular file until the count or the file's end; a pipe,
  // socket or terminal gives what is there once some is. So a read that
  // delivers less than asked goes on only on a regular file.
  const int descriptor = DescriptorOf(file);
  auto* bytes = static_cast<unsigned char*>(buffer);
  DWORD total = 0;
  while (total < count) {
    const ssize_t got = read(descriptor, bytes + total, count - total);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *count_read = total;
      return FALSE;  // errno holds the error
    }
    total += static_cast<DWORD>(got);
    struct stat status;
    if (got == 0 || total == count || fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
      break;
  }
  *count_read = total;
  return TRUE;
}

// Moves from the file's start, the one way the plug-in moves (FILE_BEGIN).
// A position past the end is allowed, a negative one fails, as on Windows;
// a pipe cannot move.
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER new_position,
                      DWORD /*method*/) {
  const off_t position = lseek(DescriptorOf(file), static_cast<off_t>(distance.QuadPart), SEEK_SET);
  if (position < 0) return FALSE;  // errno holds the error
  if (new_position != nullptr) new_position->QuadPart = position;
  return TRUE;
}

BOOL CloseHandle(HANDLE handle) { return close(DescriptorOf(handle)) == 0 ? TRUE : FALSE; }

// The monotonic clock cannot fail given somewhere to write, as Windows'
// counter cannot.
BOOL QueryPerformanceCounter(PLARGE_INTEGER count) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  count->QuadPart = LONGLONG{now.tv_sec} * 1000 * 1000 * 1000 + now.tv_nsec;
  return TRUE;
}

DWORD GetLastError() { return static_cast<DWORD>(errno); }

HANDLE GetProcessHeap() {
  static int heap;  // only its address is used, as the heap's identity
  return &heap;
}

// Windows gives a block of its own even for 0 bytes; malloc(0) may give null,
// which would read as a failure.
LPVOID HeapAlloc(HANDLE /*heap*/, DWORD /*flags*/, SIZE_T size) { return malloc(size ? size : 1); }

// A block that cannot grow is left as it was, as on Windows.
LPVOID HeapReAlloc(HANDLE /*heap*/, DWORD /*flags*/, LPVOID block, SIZE_T size) {
  return realloc(block, size ? size : 1);
}

BOOL HeapFree(HANDLE /*heap*/, DWORD /*flags*/, LPVOID block) {
  free(block);
  return TRUE;
}

HLOCAL LocalAlloc(UINT /*flags*/, SIZE_T size) { return malloc(size ? size : 1); }  // as HeapAlloc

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
    SetLastError(ERROR_INVALID_FLAGS);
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
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
      }
      used = 1;
      code = 0xFFFD;
    }
    at += static_cast<size_t>(used);
    const int units = code >= 0x10000 ? 2 : 1;
    if (wide_capacity != 0) {
      if (written + units > wide_capacity) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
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
