// The picture entries: thin adapters that route every form into the
// loader's information or picture routine, widening a narrow path first.
// DllMain accepts every notification.
#include "plugin/exports.h"

#include "loader/load_picture.h"
#include "plugin/widen_path.h"

namespace {

// A narrow form's first argument as the loader takes it: data passes
// unchanged, a path is widened into wide, which lives for the call.
const void* Routed(const char* source, uint32_t flag, char16_t (&wide)[PathCapacity]) {
  if (static_cast<InputKind>(flag & InputKindMask) != InputKind::File) return source;
  WidenPath(source, wide);
  return wide;
}

}  // namespace

int32_t GetPictureInfoW(const char16_t* source, int32_t offset_or_size, uint32_t flag,
                        PictureInfoRecord* record) {
  return LoadInformation(source, static_cast<uint32_t>(offset_or_size), flag, record);
}

// The preview is the same full-size bitmap as the picture.
int32_t GetPictureW(const char16_t* source, int32_t offset_or_size, uint32_t flag,
                    HLOCAL* header_handle, HLOCAL* bits_handle, ProgressCallback progress,
                    intptr_t opaque) {
  return LoadPicture(source, static_cast<uint32_t>(offset_or_size), flag, header_handle,
                     bits_handle, progress, opaque);
}

int32_t GetPreviewW(const char16_t* source, int32_t offset_or_size, uint32_t flag,
                    HLOCAL* header_handle, HLOCAL* bits_handle, ProgressCallback progress,
                    intptr_t opaque) {
  return LoadPicture(source, static_cast<uint32_t>(offset_or_size), flag, header_handle,
                     bits_handle, progress, opaque);
}

int32_t GetPictureInfo(const char* source, int32_t offset_or_size, uint32_t flag,
                       PictureInfoRecord* record) {
  char16_t wide[PathCapacity];
  return LoadInformation(Routed(source, flag, wide), static_cast<uint32_t>(offset_or_size), flag,
                         record);
}

int32_t GetPicture(const char* source, int32_t offset_or_size, uint32_t flag, HLOCAL* header_handle,
                   HLOCAL* bits_handle, ProgressCallback progress, intptr_t opaque) {
  char16_t wide[PathCapacity];
  return LoadPicture(Routed(source, flag, wide), static_cast<uint32_t>(offset_or_size), flag,
                     header_handle, bits_handle, progress, opaque);
}

int32_t GetPreview(const char* source, int32_t offset_or_size, uint32_t flag, HLOCAL* header_handle,
                   HLOCAL* bits_handle, ProgressCallback progress, intptr_t opaque) {
  char16_t wide[PathCapacity];
  return LoadPicture(Routed(source, flag, wide), static_cast<uint32_t>(offset_or_size), flag,
                     header_handle, bits_handle, progress, opaque);
}

#ifdef _WIN32
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
#endif
