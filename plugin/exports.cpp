// The picture entries: thin adapters that route every form into LoadPicture,
// widening a narrow path first. DllMain accepts every notification.
#include "plugin/exports.h"

#include "loader/load_picture.h"
#include "plugin/widen_path.h"

namespace {

bool IsFileInput(uint32_t flag) {
  return static_cast<InputKind>(flag & InputKindMask) == InputKind::File;
}

// Narrow forms: data passes unchanged; a path is widened for the call.
ResultCode LoadNarrow(const char* source, int32_t offset_or_size, uint32_t flag, void* destination,
                      HLOCAL* bits_handle, ProgressCallback progress, intptr_t opaque,
                      LoadMode mode) {
  char16_t wide[PathCapacity];
  const void* routed = source;
  if (IsFileInput(flag)) {
    WidenPath(source, wide);
    routed = wide;
  }
  return LoadPicture(routed, static_cast<uint32_t>(offset_or_size), flag, destination, bits_handle,
                     progress, opaque, mode);
}

}  // namespace

int32_t GetPictureInfoW(const char16_t* source, int32_t offset_or_size, uint32_t flag,
                        PictureInfoRecord* record) {
  return LoadPicture(source, static_cast<uint32_t>(offset_or_size), flag, record, nullptr, nullptr,
                     0, LoadMode::Info);
}

int32_t GetPictureW(const char16_t* source, int32_t offset_or_size, uint32_t flag,
                    HLOCAL* header_handle, HLOCAL* bits_handle, ProgressCallback progress,
                    intptr_t opaque) {
  return LoadPicture(source, static_cast<uint32_t>(offset_or_size), flag, header_handle,
                     bits_handle, progress, opaque, LoadMode::Picture);
}

int32_t GetPreviewW(const char16_t* source, int32_t offset_or_size, uint32_t flag,
                    HLOCAL* header_handle, HLOCAL* bits_handle, ProgressCallback progress,
                    intptr_t opaque) {
  return LoadPicture(source, static_cast<uint32_t>(offset_or_size), flag, header_handle,
                     bits_handle, progress, opaque, LoadMode::Preview);
}

int32_t GetPictureInfo(const char* source, int32_t offset_or_size, uint32_t flag,
                       PictureInfoRecord* record) {
  return LoadNarrow(source, offset_or_size, flag, record, nullptr, nullptr, 0, LoadMode::Info);
}

int32_t GetPicture(const char* source, int32_t offset_or_size, uint32_t flag, HLOCAL* header_handle,
                   HLOCAL* bits_handle, ProgressCallback progress, intptr_t opaque) {
  return LoadNarrow(source, offset_or_size, flag, header_handle, bits_handle, progress, opaque,
                    LoadMode::Picture);
}

int32_t GetPreview(const char* source, int32_t offset_or_size, uint32_t flag, HLOCAL* header_handle,
                   HLOCAL* bits_handle, ProgressCallback progress, intptr_t opaque) {
  return LoadNarrow(source, offset_or_size, flag, header_handle, bits_handle, progress, opaque,
                    LoadMode::Preview);
}

#ifdef _WIN32
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
#endif
