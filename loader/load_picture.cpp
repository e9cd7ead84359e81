// The two routines behind the picture entries: the input, the progress
// reports, and the answer from memory or from a file.
#include "loader/load_picture.h"

#include "loader/file/information_from_file.h"
#include "loader/file/picture_from_file.h"
#include "loader/load_from_bytes.h"

namespace {

InputKind KindOf(uint32_t flag) { return static_cast<InputKind>(flag & InputKindMask); }

// The answer, between the (0, 100) and (100, 100) reports.
template <typename Answer>
ResultCode Reported(ProgressCallback progress, intptr_t opaque, const Answer& answer) {
  if (progress != nullptr) progress(0, 100, opaque);
  const ResultCode result = answer();
  if (progress != nullptr) progress(100, 100, opaque);
  return result;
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
  switch (KindOf(flag)) {
    case InputKind::File: {
      // A file that cannot be opened, or whose head cannot be read, reports
      // no progress.
      PictureFromFile file(plan);
      const ResultCode opened = file.Open(static_cast<const char16_t*>(source));
      if (opened != Success) return opened;
      return Reported(progress, opaque, [&] { return file.Answer(header_handle, bits_handle); });
    }
    case InputKind::Memory:
      return Reported(progress, opaque, [&] {
        return PictureFromBytes(MemorySource(source, offset_or_size), header_handle, bits_handle);
      });
  }
  return NotImplemented;  // kinds 2 to 7 mean nothing to this loader
}
