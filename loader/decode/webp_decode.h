// libwebp's decode into rows the caller owns, whole or while a file is read,
// the reading of a bitstream's headers that comes before any memory is sized
// for it, and the host's code for what libwebp says.
#pragma once

#include <webp/decode.h>

#include <cstddef>
#include <cstdint>

#include "protocol/host_types.h"

// The one mapping of libwebp's status to the host's codes: Success for
// VP8_STATUS_OK, OutOfMemory where libwebp ran out of memory, BrokenData for
// every other refusal (a bitstream it cannot read, data cut short, a feature
// it lacks). libwebp reports some of its allocation failures otherwise (see
// docs/design.md); those answer BrokenData, as libwebp says. A decode's
// out of memory may stand for a damaged alpha chunk: the decode's answer
// asks OutOfMemoryOrDamagedAlpha (alpha_chunk.h) first.
ResultCode AnswerForStatus(VP8StatusCode status);

// The bytes of a decoded pixel: 4 (blue, green, red, alpha) for a picture
// with alpha, else 3 (blue, green, red).
inline int BytesPerPixel(bool has_alpha) { return has_alpha ? 4 : 3; }

// VP8_STATUS_OK when libwebp accepts every header of the bitstream: for a
// lossless one its transforms, colour cache and Huffman codes as well; else
// libwebp's status, VP8_STATUS_OUT_OF_MEMORY where it could not have the
// memory to read them. Header features alone are read without these (and,
// for an extended-format still whose image chunk is missing, from its canvas
// alone), so handles sized from them must wait for this. Data cut short
// behind sound headers passes; only the decode finds it.
VP8StatusCode HeadersDecode(const uint8_t* data, size_t size);

// Decodes into the rows of stride bytes at rows (rows_size bytes in all, one
// row per picture row), bottom row first, with libwebp's default behaviour:
// fancy upsampling and the in-loop filter on, no dithering, scaling, cropping
// or threads. bytes_per_pixel is 4 (blue, green, red, alpha; alpha not
// premultiplied) or 3. Only the width x bytes_per_pixel bytes of each row are
// written. VP8_STATUS_OK once decoded; else libwebp's status as it says it,
// VP8_STATUS_OUT_OF_MEMORY included, which libwebp says of a damaged alpha
// chunk too.
VP8StatusCode DecodeBottomUp(const uint8_t* data, size_t size, int bytes_per_pixel, uint8_t* rows,
                             size_t stride, size_t rows_size);

// libwebp's incremental decoder on a WebP file while it is read: each update
// hands it every byte held so far, from the first; it reads none beyond them
// and keeps no copy. Where it finishes, the whole decode of the same bytes
// gives the same rows, unless the container claims more than the file holds
// (the whole decode refuses that; this decoder cannot know the file's end)
// or PiecesMayChangeTheDecode (webp_container.h) says otherwise. It may fail or never finish
// where the whole decode succeeds (a macroblock of more than 4 KiB, a
// lossless bitstream running past its chunk), so its failure is no answer of
// its own.
class IncrementalDecode {
 public:
  enum class State { MoreWanted, Done, Failed };

  // Decodes into rows as DecodeBottomUp does.
  IncrementalDecode(int bytes_per_pixel, uint8_t* rows, size_t stride, size_t rows_size);
  // Reads the headers only: done once it has read every header, where
  // HeadersDecode on the whole data would accept them (as far as bytes the
  // decoder was not given can tell).
  static IncrementalDecode HeadersOnly() { return IncrementalDecode(3, nullptr, 0, 0); }
  ~IncrementalDecode();
  IncrementalDecode(const IncrementalDecode&) = delete;
  IncrementalDecode& operator=(const IncrementalDecode&) = delete;

  // Hands over the first held bytes of the file at data: the bytes of the
  // update before, and more. Once done or failed, an update changes nothing.
  State Update(const uint8_t* data, size_t held);
  State state() const { return state_; }

 private:
  WebPDecoderConfig config_;
  WebPIDecoder* decoder_;
  VP8StatusCode done_;  // what libwebp says once it has done what was asked
  State state_ = State::MoreWanted;
};
