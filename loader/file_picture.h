// A picture load from a file, read in pieces as far as its answer needs: a
// still picture is decoded while the file is read, straight into the bits
// handle, so that the load costs its read or its decode, whichever is
// longer, not both, and no byte behind its image chunk is read.
#pragma once

#include <cstdint>

#include "loader/file_reading.h"
#include "loader/read_pieces.h"
#include "protocol/host_types.h"

// Opens the file at path and reads its head; the size bound and the failures
// are a whole-file read's. On failure nothing is held.
ResultCode StartPictureRead(const char16_t* path, const ReadPieces& pieces, FileReading* reading);

// Reads on as far as the answer needs and answers as the load of all the
// file's bytes from memory would. A still picture is read to the end of its
// image chunk and decoded while it is read, into handles sized once libwebp
// has read its headers; an animation is read to its RIFF chunk's end, a bare
// bitstream whole. What the sizes alone decide (a RIFF or image chunk that
// claims more than the file holds) is answered without reading on. Only a
// still that does not decode from its own chunk is answered from the whole
// file: libwebp's decoder then reads on into the bytes behind it. The file is
// closed as soon as the last byte needed is read, before the decode of what
// remains; its bytes stay in reading->read.
ResultCode PictureWhileReading(FileReading* reading, const ReadPieces& pieces,
                               HLOCAL* header_handle, HLOCAL* bits_handle);
