// A lossy picture's alpha chunk, read again where libwebp says it ran out of
// memory decoding the picture: libwebp 1.6.0 says so also when the alpha
// chunk is damaged (VP8DecompressAlphaRows answers every failure of its
// ALPHInit with VP8_STATUS_OUT_OF_MEMORY unless a lossless alpha decoder was
// kept, and one is kept only once its headers read well).
#pragma once

#include <webp/decode.h>

#include <cstddef>
#include <cstdint>

// What libwebp's claim to have run out of memory decoding the lossy
// bitstream at data (a still's or an animation frame's own ALPH and VP8
// chunks) of width x height pixels stands for: VP8_STATUS_BITSTREAM_ERROR
// where the alpha chunk libwebp decodes is damaged (too short, a header byte
// libwebp refuses, raw alpha short of the picture, or lossless alpha whose
// headers libwebp refuses), else VP8_STATUS_OUT_OF_MEMORY. Lossless alpha's
// headers are read by libwebp itself, as the image stream of a lossless
// bitstream of the picture's size, in a copy made a file of its own: memory
// for the copy that cannot be had is out of memory.
VP8StatusCode OutOfMemoryOrDamagedAlpha(const uint8_t* data, size_t size, int width, int height);
