// The one routine behind every picture entry.
#pragma once

#include <cstdint>

#include "loader/file_picture.h"
#include "protocol/host_types.h"

// What an information load reads first of a file, and mostly all it reads:
// one page, the least a file system reads anyway, so that on a cold disk or
// a network share a listed file costs one small request. It holds the header
// of every simple-format and animated file (30 bytes) and of an extended
// still behind a common colour profile (sRGB's is 3,144 bytes, Display P3's
// and Adobe RGB's about 500). A larger head would spare a few files a second
// read and make every call dearer (on a warm cache 64 KiB already costs a
// quarter more); what lies ahead of the image beyond it is read on, to the
// size that the chunk headers read so far call for.
constexpr uint32_t InfoHeadSize = 4096;
static_assert(DefaultReadPieces.head == InfoHeadSize, "a picture's head is the information's");

// source: a wide path (InputKind File) or the host's data (Memory), as the low
// three bits of flag say; offset_or_size: for Memory the byte count, unsigned;
// ignored for File. destination: the PictureInfoRecord in mode Info, else the
// header-handle out-parameter; bits_handle: the bits-handle out-parameter
// (unused in mode Info). A picture or preview load of a file reads it in
// pieces (a test may choose them).
ResultCode LoadPicture(const void* source, uint32_t offset_or_size, uint32_t flag,
                       void* destination, HLOCAL* bits_handle, ProgressCallback progress,
                       intptr_t opaque, LoadMode mode,
                       const ReadPieces& pieces = DefaultReadPieces);
