// A still's container as the first bytes of its file show: where its image
// chunk is and what it and the RIFF header declare, for a picture decoded
// while its file is read.
#pragma once

#include <cstdint>

// Where the image chunk (VP8 or VP8L) of a still whose features the held
// bytes give begins: its header is held.
uint64_t ImageChunkAt(const uint8_t* data, uint32_t held);

// Where libwebp's incremental decoder first reads the headers of a still's
// lossless bitstream: once an eighth of its image chunk's payload is there.
// 0 for a lossy still.
uint64_t LosslessHeadersRead(const uint8_t* data, uint32_t held);

// The end of the file that its RIFF header and its image chunk's header
// declare, for a still whose features the held bytes give: libwebp decodes no
// file shorter than that, though its features and headers may read well.
uint64_t DeclaredEnd(const uint8_t* data, uint32_t held);
