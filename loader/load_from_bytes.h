// A load's answer from bytes it holds (the host's memory, or a file's bytes
// read as far as the answer needs): the gate, then the information record
// or the picture.
#pragma once

#include <webp/decode.h>

#include "loader/source_data.h"
#include "protocol/host_types.h"

// Fills the host's PictureInfoRecord at record, whatever its alignment: the
// host's record need not be aligned as the type asks, so every field is
// stored byte by byte, and the gap at offset 22 is not written.
void WriteInfoRecord(const WebPBitstreamFeatures& features, void* record);

// The information of the bytes: on success the record (at any alignment) is
// filled; on failure it is left as it was.
ResultCode InformationFromBytes(const SourceData& source, void* record);

// The picture of the bytes, in the two handles; the gate first. A still is
// decoded from its own chunks, so that no byte outside them can change its
// answer: one whose image chunk does not decode from its own bytes is
// BrokenData, whatever follows it.
ResultCode PictureFromBytes(const SourceData& source, HLOCAL* header_handle, HLOCAL* bits_handle);

// The picture of the bytes libwebp decodes it from (a still's own chunks, an
// animation's RIFF chunk or a bare bitstream), whose file passed the gate
// with these features.
ResultCode PictureFromFeatures(const SourceData& source, const WebPBitstreamFeatures& features,
                               HLOCAL* header_handle, HLOCAL* bits_handle);
