// RIFF/WEBP containers put together by hand, for the layouts the encoder and
// muxer never write: chunks that claim other sizes than they hold, canvases
// that disagree with their image, headers alone.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "tests/support/fixtures.h"

Bytes Join(std::initializer_list<Bytes> parts);

// size bytes that vary, for a payload whose content does not matter.
Bytes Filler(size_t size);

// A chunk whose size field says declared, followed by payload (and a pad
// byte when the payload is odd).
Bytes ChunkClaiming(const char* tag, uint32_t declared, const Bytes& payload);
Bytes Chunk(const char* tag, const Bytes& payload);
// A chunk's header alone.
Bytes ChunkHeader(const char* tag, uint32_t declared);

// The RIFF header alone, with the size it says.
Bytes RiffHeader(uint32_t declared);
// A RIFF/WEBP file of these chunks, its size field saying what they hold, or declared.
Bytes RiffClaiming(uint32_t declared, const Bytes& chunks);
Bytes Riff(const Bytes& chunks);
Bytes Riff(std::initializer_list<Bytes> chunks);

// A simple-format lossy file without its chunk header: libwebp takes the
// bitstream straight after the RIFF header, its size all the data's.
Bytes BareBitstream(Bytes lossy);

// A VP8X chunk with these flags and canvas.
Bytes Vp8x(uint8_t flags, uint32_t canvas_width, uint32_t canvas_height);

// An ANIM chunk: a background colour and a loop count of 0, for ever.
Bytes Anim();

// An ANMF payload: the frame's place (even offsets) and size on the canvas,
// a duration and its flags, then its chunks.
Bytes FramePayload(uint32_t x, uint32_t y, uint32_t width, uint32_t height, const Bytes& chunks);

// The offset of the first chunk with this tag in a file the encoder or
// muxer made, its chunks walked from the RIFF header on; throws where there
// is none.
size_t ChunkAt(const Bytes& file, const char* tag);

// That chunk, header and pad byte included.
Bytes ChunkOf(const Bytes& file, const char* tag);

// Where the image chunk (VP8 or VP8L) of such a still file ends, its pad
// byte not counted.
uint64_t ImageChunkEnd(const Bytes& file);
