// libwebp's reading of a WebP file's features, walked over a file of known
// size through the few bytes it looks at, so that an answer costs those
// bytes and not the file: the RIFF header, the chunk headers on the way to
// the image and the image's frame header, never a chunk's contents.
#pragma once

#include <webp/decode.h>

#include <cstdint>

#include "loader/file/file_reading.h"
#include "loader/webp_container.h"
#include "protocol/host_types.h"

// How the walk reads the bytes it looks at.
enum class WalkReads {
  // One read of HeadReadSize bytes where the walk looks next, in place of
  // what is held, the file's position moved past what it steps over: for an
  // information load, which needs only the headers.
  InPlace,
  // What is held (a picture load's head) stays; the bytes beyond it are
  // read where they lie, just those the walk looks at, into the walk's own
  // few bytes: for a picture load, which goes on to read the chunks it
  // decodes.
  Peek,
};

// Where the answer came from, for a load that goes on to the picture.
struct WebpLayout {
  enum class Kind {
    Still,      // a VP8 or VP8L chunk whose frame header gave the answer
    Animation,  // the VP8X chunk's canvas, its animation flag set
    // The VP8X chunk's canvas alone: the file ends before the image's frame
    // header.
    CanvasWithoutImage,
    BareBitstream,  // a bitstream straight after the RIFF header, its size all the data's
  };
  Kind kind;
  uint64_t riff_end;    // as the RIFF header says
  StillChunks still;    // for a Still, its own chunks
  uint64_t headers_at;  // for a Still, where libwebp first reads its headers (HeadersReadableAt)
};

// The gate (a RIFF/WEBP signature and at least MinimumWebpSize bytes) and
// WebPGetFeatures's answer for the whole of the file open in reading, as the
// bytes libwebp looks at and the file's size decide them, read as reads
// says. Success with *features as libwebp fills them and *layout, where
// given; BrokenData where the gate or libwebp refuses the file; a read's
// failure. A read that finds the file shorter than its size said starts the
// walk again on the shorter file.
ResultCode WalkToFeatures(FileReading* reading, WalkReads reads, WebPBitstreamFeatures* features,
                          WebpLayout* layout = nullptr);
