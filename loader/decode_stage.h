// Turns accepted WebP data into packed pixels: a still picture whole, or the
// first frame of an animation at the frame's own size.
#pragma once

#include <webp/decode.h>

#include <cstdint>

#include "loader/source_data.h"

// Rows are packed (width x bytes per pixel), top row first, in blue, green,
// red (, alpha) order, alpha not premultiplied. Released with WebPFree.
struct DecodedPicture {
  uint8_t* pixels;
  int width;
  int height;
  int bytes_per_pixel;  // 3 or 4
};

// False when the data cannot be decoded; nothing is then held.
bool DecodePicture(const SourceData& source, const WebPBitstreamFeatures& features,
                   DecodedPicture* picture);
