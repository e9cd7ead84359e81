// A picture load from a file, read in pieces as far as its answer needs: a
// still picture is decoded while the file is read, straight into the bits
// handle, so that the load costs its read or its decode, whichever is
// longer, not both, and no byte outside its own chunks is read beyond the
// first.
#pragma once

#include <cstdint>

#include "loader/file_reading.h"
#include "loader/read_plan.h"
#include "protocol/host_types.h"

// Opens the file at path and reads its head; the size bound and the failures
// are a whole-file read's. On failure nothing is held.
ResultCode StartPictureRead(const char16_t* path, const ReadPlan& pieces, FileReading* reading);

// Reads on as far as the answer needs and answers as the load of all the
// file's bytes from memory would. A still is decoded from its own chunks
// (the ALPH chunk libwebp takes and the image chunk), gathered into the
// buffer as they are read, and decoded while they are read, into handles
// sized once libwebp has read its headers; the chunks between them and the
// VP8X chunk are stepped over, their contents neither read nor held. An
// animation is read to its RIFF chunk's end, a bare bitstream whole. What
// the sizes alone decide (a RIFF or image chunk that claims more than the
// file holds) is answered without reading on. The file is opened once, and
// closed as soon as the last byte needed is read, before the decode of what
// remains; its bytes stay in reading->read.
ResultCode PictureWhileReading(FileReading* reading, const ReadPlan& pieces,
                               HLOCAL* header_handle, HLOCAL* bits_handle);
