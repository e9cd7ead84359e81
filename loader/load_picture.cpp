#include "loader/load_picture.h"

#include "loader/answer.h"
#include "loader/features_extent.h"
#include "loader/source_data.h"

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
  // A picture from a file is read while it decodes; the information needs the
  // header alone.
  const bool read_while_decoding = kind == InputKind::File && mode != LoadMode::Info;
  FileReading reading{};
  SourceData data = MemorySource(source, offset_or_size);
  ResultCode acquired = Success;
  if (kind == InputKind::File) {
    acquired = read_while_decoding ? StartPictureRead(path, pieces, &reading)
                                   : ReadFileHead(path, InfoHeadSize, FeaturesExtent, &data);
  } else if (kind != InputKind::Memory) {
    return NotImplemented;  // kinds 2 to 7 mean nothing to this loader
  }
  if (acquired != Success) return acquired;

  ReportProgress(progress, 0, opaque);
  const ResultCode result =
      read_while_decoding
          ? PictureWhileReading(&reading, pieces, static_cast<HLOCAL*>(destination), bits_handle)
          : Answer(data, destination, bits_handle, mode);
  ReleaseSource(read_while_decoding ? &reading.read : &data);
  ReportProgress(progress, 100, opaque);
  return result;
}
