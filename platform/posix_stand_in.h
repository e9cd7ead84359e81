// Our own declarations of the Windows operations for POSIX systems: the
// types, constants and functions the plug-in calls, with Windows' names and
// values. Wide text is UTF-16 (char16_t), narrow text is UTF-8 (behaving as
// Windows does with UTF-8 as its ANSI code page), a file handle
// is a file descriptor carried in the handle value, and a local-memory handle
// is the address of a malloc block (the host releases it with free).
#pragma once

#include <cstddef>
#include <cstdint>

using BOOL = int32_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using SIZE_T = size_t;
using HANDLE = void*;
using HLOCAL = void*;
using HWND = void*;
using LPVOID = void*;
using LPCSTR = const char*;
using LPCWSTR = const char16_t*;
using LPWSTR = char16_t*;
using LPDWORD = DWORD*;
using LPOVERLAPPED = void*;
using LPSECURITY_ATTRIBUTES = void*;
using LONGLONG = int64_t;
// A signed 64-bit file offset; only the whole value is used here.
union LARGE_INTEGER {
  LONGLONG QuadPart;
};
using PLARGE_INTEGER = LARGE_INTEGER*;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
constexpr DWORD NO_ERROR = 0;
constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000u;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;
constexpr DWORD FILE_BEGIN = 0;
constexpr UINT LMEM_MOVEABLE = 0x0002;
constexpr UINT CP_ACP = 0;
constexpr DWORD MB_PRECOMPOSED = 0x1;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x8;
constexpr DWORD ERROR_INVALID_FLAGS = 1004;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;
constexpr UINT MB_OK = 0x0;
constexpr int IDOK = 1;
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))

extern "C" {
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share_mode, LPSECURITY_ATTRIBUTES security,
                   DWORD creation, DWORD flags, HANDLE template_file);
DWORD GetFileSize(HANDLE file, LPDWORD size_high);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD count_read, LPOVERLAPPED overlapped);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER new_position,
                      DWORD method);
BOOL CloseHandle(HANDLE handle);
DWORD GetLastError();

// A steady clock's ticks: nanoseconds here.
BOOL QueryPerformanceCounter(PLARGE_INTEGER count);

HANDLE GetProcessHeap();
LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T size);
LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T size);
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID block);

HLOCAL LocalAlloc(UINT flags, SIZE_T size);
LPVOID LocalLock(HLOCAL memory);
BOOL LocalUnlock(HLOCAL memory);
HLOCAL LocalFree(HLOCAL memory);

int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR text, int text_length, LPWSTR wide,
                        int wide_capacity);
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
}
