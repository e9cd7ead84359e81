// The information of a picture in a file, read as far as its answer needs.
#pragma once

#include <cstdint>

#include "protocol/host_types.h"

// What an information load reads first of a file, and mostly all it reads:
// one page, the least a file system reads anyway, so that on a cold disk or
// a network share a listed file costs one small request. It holds the header
// of every simple-format and animated file (30 bytes) and of an extended
// still behind a common colour profile (sRGB's is 3,144 bytes, Display P3's
// and Adobe RGB's about 500). A larger head would spare a few files a second
// read and make every call dearer (on a warm cache 64 KiB already costs a
// quarter more). A chunk header that lies beyond it is read by one more read
// of this size, where it lies: what the chunks ahead of it hold is never read.
constexpr uint32_t InfoHeadSize = 4096;

// Fills record (the host's PictureInfoRecord, at any alignment) for the file
// at path with what WebPGetFeatures answers for the whole file, reading only
// the bytes that answer depends on. On failure the record is left as it was
// and nothing is held: FileError when the file cannot be opened, its size had,
// its position moved or a read made; OutOfMemory when it could not be held
// whole (OpenReading's bound) or the read's buffer cannot be had; BrokenData
// where the gate or libwebp refuses it.
ResultCode InfoFromFile(const char16_t* path, void* record);
