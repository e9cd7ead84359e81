// What a load answers from the data it holds: the gate, then the information
// record or the picture.
#pragma once

#include <webp/decode.h>

#include "loader/source_data.h"
#include "protocol/host_types.h"

// Fills the host's PictureInfoRecord at record, whatever its alignment: the
// host's record need not be aligned as the type asks, so every field is
// stored byte by byte, and the gap at offset 22 is not written.
void WriteInfoRecord(const WebPBitstreamFeatures& features, void* record);

// The answer of mode from all the data: destination is the PictureInfoRecord
// in mode Info, else the header-handle out-parameter.
ResultCode Answer(const SourceData& source, void* destination, HLOCAL* bits_handle, LoadMode mode);
