// Finds the bitstream a picture load decodes, a still picture whole or the
// first frame of an animation, and decodes it into rows the caller owns.
#pragma once

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstddef>
#include <cstdint>

#include "loader/source_data.h"

struct PictureBitstream {
  const uint8_t* data;
  size_t size;
  int width;  // as the bitstream itself says: a frame's own size
  int height;
  int bytes_per_pixel;   // 4 (blue, green, red, alpha) when it has alpha, else 3
  WebPDemuxer* demuxer;  // holds an animation's frame; null for a still
};

// False when the data holds no decodable bitstream; nothing is then held.
bool FindPictureBitstream(const SourceData& source, const WebPBitstreamFeatures& features,
                          PictureBitstream* bitstream);

// Decodes into height rows of stride bytes at rows, bottom row first, with
// libwebp's default behaviour: fancy upsampling and the in-loop filter on, no
// dithering, scaling, cropping or threads. Alpha is not premultiplied. Only
// the width x bytes_per_pixel bytes of each row are written. False when the
// bitstream cannot be decoded, the decoder running out of memory included.
bool DecodeBottomUp(const PictureBitstream& bitstream, uint8_t* rows, size_t stride, size_t size);

void ReleasePictureBitstream(PictureBitstream* bitstream);
