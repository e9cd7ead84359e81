// libwebp's reading of a WebP file's features, walked over a file of known
// size through the few bytes it looks at, so that an answer costs those
// bytes and not the file: the RIFF header, the chunk headers on the way to
// the image and the image's frame header, never a chunk's contents.
#pragma once

#include <webp/decode.h>

#include <cstdint>

#include "loader/file_reading.h"
#include "protocol/host_types.h"

// The walk's reads go on from the file's start: what is held stays the file's
// first bytes, each read asking for what the walk needs or twice what is
// held, whichever is more (for a load that reads the file whole anyway).
constexpr uint32_t ReadOnFromStart = 0;

// The gate (a RIFF/WEBP signature and at least MinimumWebpSize bytes) and
// WebPGetFeatures's answer for the whole of the file open in reading, as the
// bytes libwebp looks at and the file's size decide them. window is
// ReadOnFromStart, or the size (20 bytes or more) of one read made where the
// walk looks next, in place of what is held, the file's position moved past
// what the walk steps over. Success with *features as libwebp fills them;
// BrokenData where the gate or libwebp refuses the file; a read's failure. A
// read that finds the file shorter than its size said starts the walk again
// on the shorter file. *image_chunk_at, where given, is where the header of
// the VP8 or VP8L chunk lies whose frame header gave the answer; 0 where
// there is none (an animation, the canvas alone, a bare bitstream).
ResultCode WalkToFeatures(FileReading* reading, uint32_t window, WebPBitstreamFeatures* features,
                          uint32_t* image_chunk_at = nullptr);
