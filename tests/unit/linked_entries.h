// The plug-in's entries as linked into the unit tests, in the shape the
// shared host-call helpers take.
#pragma once

#include "platform/platform.h"
#include "tests/support/host_calls.h"

inline PluginEntries LinkedEntries() {
  return {GetPluginInfoW, IsSupportedW,  GetPictureInfoW, GetPictureW,
          GetPreviewW,    GetPluginInfo, IsSupported,     GetPictureInfo,
          GetPicture,     GetPreview,    ConfigurationDlg};
}

// Releases a returned handle through the (counted) LocalFree.
inline void LocalRelease(HLOCAL handle) { LocalFree(handle); }
