// The plug-in's entries as linked into the unit tests, in the shape the
// shared host-call helpers take.
#pragma once

#include <string>

#include "loader/load_picture.h"
#include "platform/platform.h"
#include "tests/support/host_calls.h"

inline PluginEntries LinkedEntries() {
  return {GetPluginInfoW, IsSupportedW,  GetPictureInfoW, GetPictureW,
          GetPreviewW,    GetPluginInfo, IsSupported,     GetPictureInfo,
          GetPicture,     GetPreview,    ConfigurationDlg};
}

// Releases a returned handle through the (counted) LocalFree.
inline void LocalRelease(HLOCAL handle) { LocalFree(handle); }

// GetPictureW on a file at path (UTF-8), read in the pieces given: the
// loader called as the entry calls it, with the host's stale out-parameters
// and its progress recorded.
inline PictureCall CallWithFileInPieces(const std::string& path, const ReadPlan& pieces) {
  PictureCall call;
  call.header = StaleHeader;
  call.bits = StaleBits;
  const std::u16string wide = Utf16(path);
  call.result = LoadPicture(wide.c_str(), 0, FileFlag, &call.header, &call.bits, RecordProgress,
                            ProgressOpaque(&call), pieces);
  return call;
}
