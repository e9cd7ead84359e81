// Finds the bitstream a picture load decodes, a still picture whole or the
// first frame of an animation, and has its headers read before anything is
// sized from it.
#pragma once

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstddef>
#include <cstdint>

#include "loader/source_data.h"
#include "protocol/host_types.h"

struct PictureBitstream {
  const uint8_t* data;
  size_t size;
  int width;  // as the bitstream itself says: a frame's own size
  int height;
  int bytes_per_pixel;   // 4 (blue, green, red, alpha) when it has alpha, else 3
  WebPDemuxer* demuxer;  // holds an animation's frame; null for a still
};

// Success with the bitstream held; else, with nothing held, libwebp's
// refusal of its headers as AnswerForStatus maps it (OutOfMemory where
// libwebp ran out of memory reading them), or BrokenData where its demuxer
// gives no first frame: WebPDemux returns only null, for data it cannot
// parse and for memory it cannot have alike.
ResultCode FindPictureBitstream(const SourceData& source, const WebPBitstreamFeatures& features,
                                PictureBitstream* bitstream);

void ReleasePictureBitstream(PictureBitstream* bitstream);
