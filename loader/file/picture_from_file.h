// A picture load from a file, read in pieces as far as its answer needs: a
// still picture is decoded while the file is read, straight into the bits
// handle, so that the load costs its read or its decode, whichever is
// longer, not both, and no byte outside its own chunks is read beyond the
// head.
#pragma once

#include <webp/decode.h>

#include <cstdint>

#include "loader/container_walk.h"
#include "loader/decode/decode_into_handles.h"
#include "loader/file/file_reader.h"
#include "loader/file/read_plan.h"
#include "protocol/host_types.h"

// One load: it opens the file and reads its head, then answers; its end
// closes the file and frees the buffer and any bitmap not handed over.
class PictureFromFile {
 public:
  explicit PictureFromFile(const ReadPlan& plan) : plan_(plan), reader_(Looks::Exactly) {}
  ~PictureFromFile() { DiscardBitmap(&bitmap_); }
  PictureFromFile(const PictureFromFile&) = delete;
  PictureFromFile& operator=(const PictureFromFile&) = delete;

  // Opens the file at path and reads its head; the size bound and the
  // failures are a whole-file read's.
  ResultCode Open(const char16_t* path);

  // Reads on as far as the answer needs and answers as the load of all the
  // file's bytes from memory would. A still is decoded from its own chunks
  // (the ALPH chunk libwebp takes and the image chunk), gathered into the
  // buffer as they are read, and decoded while they are read, into handles
  // sized once libwebp has read its headers; the chunks between them and
  // the VP8X chunk are stepped over, their contents neither read nor held.
  // An animation's first frame is decoded from its own chunks, held as
  // they pass, once every frame's headers are read as libwebp's demuxer
  // reads them, each frame's data stepped over or read through and not
  // held. A bare bitstream is read whole.
  // What the sizes alone decide (a RIFF or image chunk that claims more than
  // the file holds) is answered without reading on. The file is closed as
  // soon as the last byte needed is read, before the decode of what remains.
  ResultCode Answer(HLOCAL* header_handle, HLOCAL* bits_handle);

 private:
  ResultCode AnswerWhole(const PictureSpan& span, HLOCAL* header_handle, HLOCAL* bits_handle);
  ResultCode AnswerStill(const WebPBitstreamFeatures& features, const ContainerLayout& layout,
                         HLOCAL* header_handle, HLOCAL* bits_handle);
  ResultCode AnswerAnimation(const ContainerLayout& layout, HLOCAL* header_handle,
                             HLOCAL* bits_handle);
  ResultCode ReadOwnChunks(const StillChunks& own, uint64_t headers_at,
                           const WebPBitstreamFeatures& features, bool* decoded);
  ResultCode AnswerFromOwnChunks(bool decoded, const ContainerLayout& layout,
                                 const WebPBitstreamFeatures& features, HLOCAL* header_handle,
                                 HLOCAL* bits_handle);
  ResultCode ReadUntilHeadersRead(uint32_t headers_at, bool* sound);
  ResultCode DecodeWhileReading(const WebPBitstreamFeatures& features, uint32_t image_at,
                                int64_t headers_started, bool* decoded);
  int64_t Ticks() const;

  const ReadPlan& plan_;
  FileReader reader_;
  PendingBitmap bitmap_{};
};
