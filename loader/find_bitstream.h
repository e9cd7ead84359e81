// Finds the bitstream a picture load decodes, a still picture whole or the
// first frame of an animation, and has its headers read before anything is
// sized from it.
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

// False when the data holds no bitstream whose headers libwebp accepts;
// nothing is then held.
bool FindPictureBitstream(const SourceData& source, const WebPBitstreamFeatures& features,
                          PictureBitstream* bitstream);

void ReleasePictureBitstream(PictureBitstream* bitstream);
