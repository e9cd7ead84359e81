// libwebp's decode into rows the caller owns, and the reading of a
// bitstream's headers that comes before any memory is sized for it.
#pragma once

#include <cstddef>
#include <cstdint>

// True when libwebp accepts every header of the bitstream: for a lossless one
// its transforms, colour cache and Huffman codes as well. Header features
// alone are read without these (and, for an extended-format still whose image
// chunk is missing, from its canvas alone), so handles sized from them must
// wait for this. Data cut short behind sound headers passes; only the decode
// finds it.
bool HeadersDecode(const uint8_t* data, size_t size);

// Decodes into the rows of stride bytes at rows (rows_size bytes in all, one
// row per picture row), bottom row first, with libwebp's default behaviour:
// fancy upsampling and the in-loop filter on, no dithering, scaling, cropping
// or threads. bytes_per_pixel is 4 (blue, green, red, alpha; alpha not
// premultiplied) or 3. Only the width x bytes_per_pixel bytes of each row are
// written. False when the bitstream cannot be decoded, the decoder running
// out of memory included.
bool DecodeBottomUp(const uint8_t* data, size_t size, int bytes_per_pixel, uint8_t* rows,
                    size_t stride, size_t rows_size);
