// The one routine behind every picture entry.
#pragma once

#include <cstdint>

#include "loader/file_info.h"
#include "loader/file_picture.h"
#include "protocol/host_types.h"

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
