// Loading a built plug-in and finding its eleven entries.
#include "tools/plugin_library.h"

#include <cstring>

#include "platform/utf.h"

#ifdef _WIN32
namespace {
// A UTF-8 byte yields at most one UTF-16 unit, so the byte count plus a terminator is always room
// enough. The count returned includes that terminator, which the resize drops; a failed conversion
// returns 0 and gives an empty string.
std::wstring Widen(const std::string& utf8) {
  std::wstring wide(utf8.size() + 1, L'\0');
  const int count =
      MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
  wide.resize(count > 0 ? count - 1 : 0);
  return wide;
}
}  // namespace

PluginLibrary::PluginLibrary(const std::string& path) : module_(LoadLibraryW(Widen(path).c_str())) {
  if (module_ == nullptr) {
    error_ = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
    return;
  }
  ResolveEntries();
}

PluginLibrary::~PluginLibrary() {
  // The pointers in entries_ lead into the module, so none may be called after this. A failed load
  // leaves nothing to free.
  if (module_ != nullptr) FreeLibrary(static_cast<HMODULE>(module_));
}

void* PluginLibrary::Find(const char* name) const {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module_), name));
}

void* PluginLibrary::FindByOrdinal(int ordinal) const {
  return reinterpret_cast<void*>(
      GetProcAddress(static_cast<HMODULE>(module_), MAKEINTRESOURCEA(ordinal)));
}

std::string DefaultPluginPath() {
  wchar_t program[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
  std::wstring folder(program, length);
  folder.resize(folder.find_last_of(L"\\/") + 1);
  folder += L"webp.spha";
  char utf8[4 * MAX_PATH];
  utf::ToUtf8(reinterpret_cast<const char16_t*>(folder.c_str()), utf8, sizeof utf8);
  return utf8;
}

void ReleaseHostHandle(HLOCAL handle) { LocalFree(handle); }

#else
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

// RTLD_NOW makes an unresolved symbol fail here, where it is reported, and not at some later call.
PluginLibrary::PluginLibrary(const std::string& path)
    : module_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
  if (module_ == nullptr) {
    error_ = dlerror();
    return;
  }
  ResolveEntries();
}

PluginLibrary::~PluginLibrary() {
  if (module_ != nullptr) dlclose(module_);
}

void* PluginLibrary::Find(const char* name) const { return dlsym(module_, name); }

std::string DefaultPluginPath() {
  char program[4096];
  // readlink writes no terminator, so the string takes its length from the result. On failure the
  // folder is empty and, as npos + 1 is 0, the bare file name is returned.
  const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
  std::string folder(program, length > 0 ? static_cast<size_t>(length) : 0);
  folder.resize(folder.find_last_of('/') + 1);
  return folder + "webp.spha";
}

void ReleaseHostHandle(HLOCAL handle) { free(handle); }
#endif

void PluginLibrary::ResolveEntries() {
// One name gives the field, its type and the export looked up. The search goes on past a missing
// export, but error_ keeps the first: without IsSupportedW and GetPreview it reads "no export
// IsSupportedW".
#define RESOLVE(entry)                                                       \
  entries_.entry = reinterpret_cast<decltype(entries_.entry)>(Find(#entry)); \
  if (entries_.entry == nullptr && error_.empty()) error_ = "no export " #entry;
  RESOLVE(GetPluginInfoW)
  RESOLVE(IsSupportedW)
  RESOLVE(GetPictureInfoW)
  RESOLVE(GetPictureW)
  RESOLVE(GetPreviewW)
  RESOLVE(GetPluginInfo)
  RESOLVE(IsSupported)
  RESOLVE(GetPictureInfo)
  RESOLVE(GetPicture)
  RESOLVE(GetPreview)
  RESOLVE(ConfigurationDlg)
#undef RESOLVE
}
