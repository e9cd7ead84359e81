// The two routines behind the picture entries: the information, and the
// picture itself.
#pragma once

#include <cstdint>

#include "loader/file/read_plan.h"
#include "protocol/host_types.h"

// source: a wide path (InputKind File) or the host's data (Memory), as the
// low three bits of flag say; offset_or_size: for Memory the byte count,
// unsigned; ignored for File.

// Fills the host's record (at any alignment) with the picture's information;
// on failure the record is left as it was. No progress is reported.
ResultCode LoadInformation(const void* source, uint32_t offset_or_size, uint32_t flag,
                           PictureInfoRecord* record);

// The picture as a bitmap in two handles stored in the out-parameters,
// progress reported to the callback where one is given. A file is read in
// pieces as the plan says (a test may choose its own).
ResultCode LoadPicture(const void* source, uint32_t offset_or_size, uint32_t flag,
                       HLOCAL* header_handle, HLOCAL* bits_handle, ProgressCallback progress,
                       intptr_t opaque, const ReadPlan& plan = DefaultReadPlan);
