// A WebP file's container as the first bytes of it show: how far libwebp's
// WebPGetFeatures reads, so that a load can read a head of the file and no
// more, and where a still's image chunk is and what it and the RIFF header
// declare, for a picture decoded while its file is read.
#pragma once

#include <cstdint>

// The number of leading bytes of a file on which WebPGetFeatures's answer
// (and the gate before it) depends, as far as the first held bytes tell: at
// most held when they hold all of them, else more (UINT64_MAX: the whole
// file). It may ask for more than libwebp reads, never for less. data must
// hold held bytes.
uint64_t FeaturesExtent(const uint8_t* data, uint32_t held);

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
