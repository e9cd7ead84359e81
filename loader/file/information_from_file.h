// The information of a picture in a file, read as far as its answer needs.
#pragma once

#include <cstdint>

#include "protocol/host_types.h"

// Fills record (the host's PictureInfoRecord, at any alignment) for the file
// at path with what WebPGetFeatures answers for the whole file, reading only
// the bytes that answer depends on. On failure the record is left as it was
// and nothing is held: FileError when the file cannot be opened, its size had,
// its position moved or a read made; OutOfMemory when it could not be held
// whole (OpenReading's bound) or the read's buffer cannot be had; BrokenData
// where the gate or libwebp refuses it.
ResultCode InformationFromFile(const char16_t* path, void* record);
