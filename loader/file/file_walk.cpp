// The container walk over a file, again on the shorter file.
#include "loader/file/file_walk.h"

ResultCode WalkFile(FileReader* reader, WebPBitstreamFeatures* features, ContainerLayout* layout) {
  for (;;) {
    const uint32_t size = reader->size();
    const WalkEnd end = WalkToFeatures(reader, features, layout);
    if (reader->look_failure() != Success) return reader->look_failure();
    if (reader->size() == size) return end == WalkEnd::Accepted ? Success : BrokenData;
  }
}
