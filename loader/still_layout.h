// What a file's RIFF header and a still's image chunk header declare, for a
// picture read as far as its answer needs: data holds the file's first bytes,
// the image chunk's header (at image_chunk_at) among them.
#pragma once

#include <cstdint>

// Where the RIFF chunk ends, as its header says.
uint64_t RiffEnd(const uint8_t* data);

// Where the image chunk ends, as its header says (its pad byte not counted).
uint64_t ImageChunkEnd(const uint8_t* data, uint32_t image_chunk_at);

// Where libwebp's incremental decoder first reads the headers of a still's
// lossless bitstream: once an eighth of its image chunk's payload is there.
// 0 for a lossy still.
uint64_t LosslessHeadersRead(const uint8_t* data, uint32_t image_chunk_at);
