// The two routines behind the picture entries: the input, the progress
// reports, and the answer from memory or from a file.
#include "loader/load_picture.h"

#include "loader/file/information_from_file.h"
#include "loader/file/picture_from_file.h"
#include "loader/load_from_bytes.h"

namespace {

InputKind KindOf(uint32_t flag) { return static_cast<InputKind>(flag & InputKindMask); }

void ReportProgress(ProgressCallback progress, int32_t numerator, intptr_t opaque) {
  if (progress != nullptr) progress(numerator, 100, opaque);
}

}  // namespace

ResultCode LoadInformation(const void* source, uint32_t offset_or_size, uint32_t flag,
                           PictureInfoRecord* record) {
  switch (KindOf(flag)) {
    case InputKind::File:
      return InformationFromFile(static_cast<const char16_t*>(source), record);
    case InputKind::Memory:
      return InformationFromBytes(MemorySource(source, offset_or_size), record);
  }
  return NotImplemented;  // kinds 2 to 7 mean nothing to this loader
}

ResultCode LoadPicture(const void* source, uint32_t offset_or_size, uint32_t flag,
                       HLOCAL* header_handle, HLOCAL* bits_handle, ProgressCallback progress,
                       intptr_t opaque, const ReadPlan& plan) {
  const InputKind kind = KindOf(flag);
  if (kind != InputKind::File && kind != InputKind::Memory) return NotImplemented;  // kinds 2 to 7
  // A file that cannot be opened, or whose head cannot be read, reports no
  // progress.
  PictureFromFile file(plan);
  if (kind == InputKind::File) {
    const ResultCode opened = file.Open(static_cast<const char16_t*>(source));
    if (opened != Success) return opened;
  }
  ReportProgress(progress, 0, opaque);
  const ResultCode result =
      kind == InputKind::File
          ? file.Answer(header_handle, bits_handle)
          : PictureFromBytes(MemorySource(source, offset_or_size), header_handle, bits_handle);
  ReportProgress(progress, 100, opaque);
  return result;
}
