// The information of a picture in a file, from the few bytes its answer needs.
#include "loader/file/information_from_file.h"

#include "loader/file/file_reading.h"
#include "loader/file/header_walk.h"
#include "loader/load_from_bytes.h"

ResultCode InformationFromFile(const char16_t* path, void* record) {
  FileReading reading;
  ResultCode result = OpenReading(path, &reading);
  if (result != Success) return result;
  WebPBitstreamFeatures features;
  result = WalkToFeatures(&reading, WalkReads::InPlace, &features);
  CloseReading(&reading);
  ReleaseSource(&reading.read);
  if (result == Success) WriteInfoRecord(features, record);
  return result;
}
