// Loads a built plug-in the way a host does (dlopen, or LoadLibraryW on
// Windows) and resolves its eleven entries.
#pragma once

#include <cstdint>
#include <string>

#include "plugin/exports.h"

// A picture entry's flag for each kind of input.
constexpr uint32_t FileFlag = static_cast<uint32_t>(InputKind::File);
constexpr uint32_t MemoryFlag = static_cast<uint32_t>(InputKind::Memory);

struct PluginEntries {
  decltype(&::GetPluginInfoW) GetPluginInfoW;
  decltype(&::IsSupportedW) IsSupportedW;
  decltype(&::GetPictureInfoW) GetPictureInfoW;
  decltype(&::GetPictureW) GetPictureW;
  decltype(&::GetPreviewW) GetPreviewW;
  decltype(&::GetPluginInfo) GetPluginInfo;
  decltype(&::IsSupported) IsSupported;
  decltype(&::GetPictureInfo) GetPictureInfo;
  decltype(&::GetPicture) GetPicture;
  decltype(&::GetPreview) GetPreview;
  decltype(&::ConfigurationDlg) ConfigurationDlg;
};

// The exports by ordinal, 1 to 11, in the order of PluginEntries.
constexpr const char* PluginExportNames[] = {"GetPluginInfoW", "IsSupportedW",    "GetPictureInfoW",
                                             "GetPictureW",    "GetPreviewW",     "GetPluginInfo",
                                             "IsSupported",    "GetPictureInfo",  "GetPicture",
                                             "GetPreview",     "ConfigurationDlg"};
constexpr int PluginExportCount = sizeof PluginExportNames / sizeof PluginExportNames[0];

class PluginLibrary {
 public:
  // Loads the plug-in at path (UTF-8) and resolves every entry by name.
  explicit PluginLibrary(const std::string& path);
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  // True when the library loaded and all eleven entries were found.
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  const PluginEntries& entries() const { return entries_; }

  // The address exported under this name, or null.
  void* Find(const char* name) const;
#ifdef _WIN32
  // The address exported under this ordinal, or null.
  void* FindByOrdinal(int ordinal) const;
#endif

 private:
  void ResolveEntries();

  void* module_ = nullptr;
  PluginEntries entries_{};
  std::string error_;
};

// webp.spha beside the running program, where the build puts it.
std::string DefaultPluginPath();

// Releases a handle the plug-in returned, as the host does.
void ReleaseHostHandle(HLOCAL handle);
