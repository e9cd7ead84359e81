// The eleven functions the host calls, with their C signatures. Wide text is
// UTF-16; narrow text is in the ANSI code page (UTF-8 on POSIX).
#pragma once

#include "protocol/host_types.h"

// On Windows the export list (webp.def) names them; elsewhere only these
// eleven symbols are visible.
#ifdef _WIN32
#define PLUGIN_EXPORT extern "C"
#else
#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

PLUGIN_EXPORT int32_t GetPluginInfoW(int32_t index, char16_t* buffer, int32_t capacity);
PLUGIN_EXPORT int32_t IsSupportedW(const char16_t* name, uintptr_t head_or_handle);
PLUGIN_EXPORT int32_t GetPictureInfoW(const char16_t* source, int32_t offset_or_size, uint32_t flag,
                                      PictureInfoRecord* record);
PLUGIN_EXPORT int32_t GetPictureW(const char16_t* source, int32_t offset_or_size, uint32_t flag,
                                  HLOCAL* header_handle, HLOCAL* bits_handle,
                                  ProgressCallback progress, intptr_t opaque);
PLUGIN_EXPORT int32_t GetPreviewW(const char16_t* source, int32_t offset_or_size, uint32_t flag,
                                  HLOCAL* header_handle, HLOCAL* bits_handle,
                                  ProgressCallback progress, intptr_t opaque);
PLUGIN_EXPORT int32_t GetPluginInfo(int32_t index, char* buffer, int32_t size);
PLUGIN_EXPORT int32_t IsSupported(const char* name, uintptr_t head_or_handle);
PLUGIN_EXPORT int32_t GetPictureInfo(const char* source, int32_t offset_or_size, uint32_t flag,
                                     PictureInfoRecord* record);
PLUGIN_EXPORT int32_t GetPicture(const char* source, int32_t offset_or_size, uint32_t flag,
                                 HLOCAL* header_handle, HLOCAL* bits_handle,
                                 ProgressCallback progress, intptr_t opaque);
PLUGIN_EXPORT int32_t GetPreview(const char* source, int32_t offset_or_size, uint32_t flag,
                                 HLOCAL* header_handle, HLOCAL* bits_handle,
                                 ProgressCallback progress, intptr_t opaque);
PLUGIN_EXPORT int32_t ConfigurationDlg(HWND owner, int32_t request);
