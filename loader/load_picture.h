// The one routine behind every picture entry.
#pragma once

#include <cstdint>

#include "protocol/host_types.h"

// source: a wide path (InputKind File) or the host's data (Memory), as the low
// three bits of flag say; offset_or_size: for Memory the byte count, unsigned;
// ignored for File. destination: the PictureInfoRecord in mode Info, else the
// header-handle out-parameter; bits_handle: the bits-handle out-parameter
// (unused in mode Info).
ResultCode LoadPicture(const void* source, uint32_t offset_or_size, uint32_t flag,
                       void* destination, HLOCAL* bits_handle, ProgressCallback progress,
                       intptr_t opaque, LoadMode mode);
