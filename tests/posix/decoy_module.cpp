// Another module exporting the host protocol's eleven names, as a second
// plug-in that a host has loaded with RTLD_GLOBAL would: every answer differs
// from the plug-in's, so a call that binds here instead shows.
#include <cstring>

#include "plugin/exports.h"

int32_t GetPluginInfoW(int32_t, char16_t* buffer, int32_t capacity) {
  const char16_t decoy[] = u"decoy";
  if (capacity < 6) return 0;
  memcpy(buffer, decoy, sizeof decoy);
  return 5;
}
int32_t IsSupportedW(const char16_t*, uintptr_t) { return 0; }
int32_t GetPictureInfoW(const char16_t*, int32_t, uint32_t, PictureInfoRecord*) { return 99; }
int32_t GetPictureW(const char16_t*, int32_t, uint32_t, HLOCAL*, HLOCAL*, ProgressCallback,
                    intptr_t) {
  return 99;
}
int32_t GetPreviewW(const char16_t*, int32_t, uint32_t, HLOCAL*, HLOCAL*, ProgressCallback,
                    intptr_t) {
  return 99;
}
int32_t GetPluginInfo(int32_t, char* buffer, int32_t size) {
  if (size < 6) return 0;
  memcpy(buffer, "decoy", 6);
  return 5;
}
int32_t IsSupported(const char*, uintptr_t) { return 0; }
int32_t GetPictureInfo(const char*, int32_t, uint32_t, PictureInfoRecord*) { return 99; }
int32_t GetPicture(const char*, int32_t, uint32_t, HLOCAL*, HLOCAL*, ProgressCallback, intptr_t) {
  return 99;
}
int32_t GetPreview(const char*, int32_t, uint32_t, HLOCAL*, HLOCAL*, ProgressCallback, intptr_t) {
  return 99;
}
int32_t ConfigurationDlg(HWND, int32_t) { return 99; }
