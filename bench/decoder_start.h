// Where libwebp lets a picture's decode start while its file is read.
#pragma once

#include <cstdint>

#include "tests/support/fixtures.h"

// How many of a still file's first bytes libwebp's incremental decoder must
// hold before it decodes anything: its lossless decoder reads no header
// before an eighth of the image chunk is in, and its lossy decoder starts only
// with the whole first partition (every macroblock's modes) and a byte beyond
// it, behind the image chunk's frame header and any alpha chunk. The count is
// the loader's own (its walk of the chunks, HeadersReadableAt), checked against
// libwebp's decoder, which must not have started with one byte less; 0 for a
// file without a still's image chunk, or where libwebp does not agree.
uint64_t DecoderStartBytes(const Bytes& file);
