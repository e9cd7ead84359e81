// What a still's RIFF header and image chunk header declare, for a picture
// decoded while its file is read: data holds the file's first bytes, the
// image chunk's header (at image_chunk_at) among them.
#pragma once

#include <cstdint>

// Where libwebp's incremental decoder first reads the headers of a still's
// lossless bitstream: once an eighth of its image chunk's payload is there.
// 0 for a lossy still.
uint64_t LosslessHeadersRead(const uint8_t* data, uint32_t image_chunk_at);

// The end of the file that its RIFF header and its image chunk's header
// declare: libwebp decodes no file shorter than that, though its features
// and headers may read well.
uint64_t DeclaredEnd(const uint8_t* data, uint32_t image_chunk_at);
