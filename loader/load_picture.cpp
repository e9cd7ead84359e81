// The one routine behind every picture entry: the input, the progress
// reports, and the answer from memory or from a file.
#include "loader/load_picture.h"

#include "loader/answer.h"
#include "loader/file_reading.h"

namespace {

void ReportProgress(ProgressCallback progress, int32_t numerator, intptr_t opaque) {
  if (progress != nullptr) progress(numerator, 100, opaque);
}

}  // namespace

ResultCode LoadPicture(const void* source, uint32_t offset_or_size, uint32_t flag,
                       void* destination, HLOCAL* bits_handle, ProgressCallback progress,
                       intptr_t opaque, LoadMode mode, const ReadPieces& pieces) {
  const auto kind = static_cast<InputKind>(flag & InputKindMask);
  const auto* path = static_cast<const char16_t*>(source);
  if (kind == InputKind::File && mode == LoadMode::Info) return InfoFromFile(path, destination);
  if (kind != InputKind::File && kind != InputKind::Memory) {
    return NotImplemented;  // kinds 2 to 7 mean nothing to this loader
  }
  // A picture from a file is read while it decodes.
  FileReading reading{};
  const SourceData data = MemorySource(source, offset_or_size);
  if (kind == InputKind::File) {
    const ResultCode started = StartPictureRead(path, pieces, &reading);
    if (started != Success) return started;
  }

  ReportProgress(progress, 0, opaque);
  const ResultCode result =
      kind == InputKind::File
          ? PictureWhileReading(&reading, pieces, static_cast<HLOCAL*>(destination), bits_handle)
          : Answer(data, destination, bits_handle, mode);
  ReleaseSource(&reading.read);
  ReportProgress(progress, 100, opaque);
  return result;
}
