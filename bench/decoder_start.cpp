// Where libwebp's decoder starts on each benchmark picture: the loader's own
// reckoning, checked with libwebp itself.
#include "bench/decoder_start.h"

#include <webp/decode.h>

#include "loader/container_walk.h"

namespace {

// The prefix that the file's chunks say libwebp waits for, as the loader's
// walk of them reckons it; 0 where the file is no still whose frame header
// it holds.
uint64_t DeclaredStartBytes(const Bytes& file) {
  HeldBytes bytes(MemorySource(file.data(), static_cast<uint32_t>(file.size())));
  WebPBitstreamFeatures features;
  ContainerLayout layout;
  const bool still = WalkToFeatures(&bytes, &features, &layout) == WalkEnd::Accepted &&
                     layout.kind == ContainerLayout::Kind::Still;
  return still ? layout.headers_at : 0;
}

// Whether libwebp's incremental decoder, given the file's first count bytes,
// has read the picture's headers: it has an output buffer only then.
bool DecoderStarted(const Bytes& file, uint64_t count) {
  WebPIDecoder* decoder = WebPINewDecoder(nullptr);
  WebPIUpdate(decoder, file.data(), count);
  int last_row = 0, width = 0, height = 0, stride = 0;
  const bool started = WebPIDecGetRGB(decoder, &last_row, &width, &height, &stride) != nullptr;
  WebPIDelete(decoder);
  return started;
}

}  // namespace

uint64_t DecoderStartBytes(const Bytes& file) {
  const uint64_t declared = DeclaredStartBytes(file);
  const bool confirmed = declared > 0 && declared <= file.size() &&
                         !DecoderStarted(file, declared - 1) && DecoderStarted(file, declared);
  return confirmed ? declared : 0;
}
