// The information of a picture in a file, from the few bytes its answer needs.
#include "loader/file/information_from_file.h"

#include "loader/file/file_reader.h"
#include "loader/file/file_walk.h"
#include "loader/load_from_bytes.h"

ResultCode InformationFromFile(const char16_t* path, void* record) {
  FileReader reader(Looks::InWindows);
  ResultCode result = reader.Open(path);
  if (result != Success) return result;
  WebPBitstreamFeatures features;
  ContainerLayout layout;
  result = WalkFile(&reader, &features, &layout);
  if (result == Success) WriteInfoRecord(features, record);
  return result;
}
