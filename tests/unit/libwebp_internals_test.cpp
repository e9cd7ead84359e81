// What the loader relies on in the pinned libwebp beyond its documented
// interface, each pinned here against the libwebp linked in; docs/libwebp.md
// lists them with where they lie in libwebp's source, the checklist for an
// upgrade. Those that only show in a load are pinned where the loads are
// tested: the 32-bit chunk sums that wrap and VP8_STATUS_INVALID_PARAM only
// once every header is read in the hostile tables, a damaged alpha chunk
// reported as running out of memory in tests/support/hostile_inputs.cpp.
#include <gtest/gtest.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include "loader/decode/webp_decode.h"
#include "loader/webp_container.h"
#include "tests/support/crafted_container.h"
#include "tests/support/fixtures.h"
#include "tools/little_endian.h"

namespace {

// The rows of a whole decode, bottom row first, 3 bytes a pixel.
struct Rows {
  VP8StatusCode status;
  Bytes bytes;
};

Rows DecodeWhole(const Bytes& file, int width, int height) {
  Rows rows{VP8_STATUS_OK, Bytes(size_t{3} * width * height)};
  rows.status = DecodeBottomUp(file.data(), file.size(), 3, rows.bytes.data(), size_t{3} * width,
                               rows.bytes.size());
  return rows;
}

// libwebp's incremental decoder given the file a byte more at each update.
Rows DecodeByteAtATime(const Bytes& file, int width, int height) {
  Bytes bytes(size_t{3} * width * height);
  IncrementalDecode decode(3, bytes.data(), size_t{3} * width, bytes.size());
  for (size_t held = 1; held <= file.size(); ++held) decode.Update(file.data(), held);
  return {
      decode.state() == IncrementalDecode::State::Done ? VP8_STATUS_OK : VP8_STATUS_BITSTREAM_ERROR,
      bytes};
}

// Whether libwebp's incremental decoder has read every header of the still
// once it holds the file's first held bytes.
bool HeadersReadOn(const Bytes& still, size_t held) {
  IncrementalDecode headers = IncrementalDecode::HeadersOnly();
  return headers.Update(still.data(), held) == IncrementalDecode::State::Done;
}

// idec_dec.c, DecodeVP8LHeader: the incremental decoder reads no header of a
// lossless still before an eighth of its image chunk's payload is in
// (HeadersReadableAt says where), though they lie well before it.
TEST(LibwebpInternals, TheIncrementalDecoderReadsLosslessHeadersOnceAnEighthIsIn) {
  const Bytes still = EncodeLossless(MakePattern(320, 200, true));
  const uint64_t headers_read = HeadersReadableAt(still.data(), RiffHeaderSize);
  ASSERT_LT(headers_read, still.size());
  EXPECT_FALSE(HeadersReadOn(still, headers_read - 1));
  EXPECT_TRUE(HeadersReadOn(still, headers_read));
}

// idec_dec.c, DecodePartition0, and vp8_dec.c, ParsePartitions: a lossy
// still's headers are read once its first partition, the sizes of its token
// partitions and all of them but the last are in, and the last has begun.
TEST(LibwebpInternals, TheIncrementalDecoderReadsLossyHeadersOnceTheLastPartitionBegins) {
  for (const int log2_partitions : {0, 2}) {
    const size_t partitions = size_t{1} << log2_partitions;
    SCOPED_TRACE(testing::Message() << partitions << " token partitions");
    const Bytes still = EncodeLossyInPartitions(MakePattern(320, 200, false), log2_partitions);
    const size_t frame_at = RiffHeaderSize + ChunkHeaderSize;
    const size_t sizes_at =
        frame_at + Vp8FrameHeaderSize + (ReadLittleEndian(&still[frame_at], 3) >> 5);
    size_t last_at = sizes_at + Vp8PartitionSizeBytes * (partitions - 1);
    for (size_t p = 0; p + 1 < partitions; ++p) {
      last_at += ReadLittleEndian(&still[sizes_at + Vp8PartitionSizeBytes * p], 3);
    }
    ASSERT_LT(last_at, still.size());
    EXPECT_FALSE(HeadersReadOn(still, last_at));
    EXPECT_TRUE(HeadersReadOn(still, last_at + 1));
  }
}

// bit_reader_utils.c, VP8LoadFinalBytes against bit_reader_inl_utils.h,
// VP8LoadNewBytes: a last token partition that starts with 0xFF decodes to
// other pixels when its bytes come in pieces than whole, and only then does
// PiecesMayChangeTheDecode say so.
TEST(LibwebpInternals, ALastTokenPartitionStartingWith0xFFDecodesOtherwiseInPieces) {
  constexpr int Width = 64;
  constexpr int Height = 48;
  const Bytes still = EncodeLossy(MakePattern(Width, Height, false));  // one token partition
  const uint8_t* frame = &still[RiffHeaderSize + ChunkHeaderSize];
  const size_t first_partition = ReadLittleEndian(frame, 3) >> 5;
  const size_t tokens = RiffHeaderSize + ChunkHeaderSize + Vp8FrameHeaderSize + first_partition;
  ASSERT_NE(still[tokens], 0xFF);
  for (const uint8_t first : {still[tokens], uint8_t{0xFF}}) {
    SCOPED_TRACE(testing::Message() << "the token partition starts with " << int{first});
    Bytes file = still;
    file[tokens] = first;
    const Rows whole = DecodeWhole(file, Width, Height);
    const Rows pieces = DecodeByteAtATime(file, Width, Height);
    EXPECT_EQ(whole.status, VP8_STATUS_OK);
    EXPECT_EQ(pieces.status, VP8_STATUS_OK);
    const bool may_change =
        PiecesMayChangeTheDecode(&file[RiffHeaderSize], file.size() - RiffHeaderSize);
    EXPECT_EQ(may_change, first == 0xFF);
    EXPECT_EQ(whole.bytes == pieces.bytes, !may_change);
  }
}

// webp_dec.c, DecodeInto: the bitstream's decoder is handed every byte from
// its chunk's payload to the end of the data (io.data_size is
// headers.data_size - headers.offset), not to its chunk's end, so a
// bitstream reads on past its chunk: here one whose chunk says half its size.
TEST(LibwebpInternals, WebPDecodeReadsABitstreamOnPastItsChunk) {
  constexpr int Width = 64;
  constexpr int Height = 48;
  const Bytes still = EncodeLossless(MakePattern(Width, Height, false));
  Bytes halved = still;
  const uint32_t chunk_size = ReadLittleEndian32(&halved[RiffHeaderSize + 4]);
  PutLittleEndian(&halved[RiffHeaderSize + 4], chunk_size / 2, 4);
  const Rows expected = DecodeWhole(still, Width, Height);
  const Rows decoded = DecodeWhole(halved, Width, Height);
  ASSERT_EQ(expected.status, VP8_STATUS_OK);
  EXPECT_EQ(decoded.status, VP8_STATUS_OK);
  EXPECT_EQ(decoded.bytes, expected.bytes);
}

// webp_dec.c, ParseRIFF, ParseOptionalChunks, ParseVP8Header and
// ParseHeadersInternal with have_all_data: given all the data, WebPDecode
// refuses a container that claims more than it holds with
// VP8_STATUS_NOT_ENOUGH_DATA: a RIFF size past the data's end, an image
// chunk past it (only where no RIFF header bounds it, as in an animation
// frame's chunks: in a file, the chunk sum against the RIFF size refuses it
// first), and an extended still whose chunks end before its image's frame
// header; WebPGetFeatures answers for each.
TEST(LibwebpInternals, WebPDecodeRefusesAContainerThatClaimsMoreThanTheData) {
  const Bytes lossless = EncodeLossless(MakePattern(16, 16, true));
  const Bytes extended = EncodeLossy(MakePattern(16, 16, true));  // VP8X, ALPH, VP8
  Bytes riff_past_end = lossless;
  PutLittleEndian(&riff_past_end[4], ReadLittleEndian32(&riff_past_end[4]) + 100, 4);
  const size_t alpha_at = ChunkAt(extended, "ALPH");
  const size_t image_at = ChunkAt(extended, "VP8 ");
  ASSERT_LT(alpha_at, image_at);
  Bytes frame_past_end(extended.begin() + static_cast<ptrdiff_t>(alpha_at), extended.end());
  uint8_t* const frame_image_size = &frame_past_end[image_at - alpha_at + 4];
  PutLittleEndian(frame_image_size, ReadLittleEndian32(frame_image_size) + 100, 4);
  Bytes chunks_end_early(extended.begin(), extended.begin() + static_cast<ptrdiff_t>(image_at));
  PutLittleEndian(&chunks_end_early[4], static_cast<uint32_t>(chunks_end_early.size() - 8), 4);
  struct Case {
    const char* name;
    const Bytes* bytes;
  };
  for (const Case& refused :
       {Case{"a RIFF size past the data's end", &riff_past_end},
        Case{"a frame's ALPH and VP8 chunks, the VP8 chunk past the data's end", &frame_past_end},
        Case{"an extended still whose chunks end before its image chunk", &chunks_end_early}}) {
    SCOPED_TRACE(refused.name);
    WebPBitstreamFeatures features;
    EXPECT_EQ(WebPGetFeatures(refused.bytes->data(), refused.bytes->size(), &features),
              VP8_STATUS_OK);
    EXPECT_EQ(HeadersDecode(refused.bytes->data(), refused.bytes->size()),
              VP8_STATUS_NOT_ENOUGH_DATA);
  }
}

// demux.c, ReadHeader and WebPDemuxInternal: WebPDemux takes the data only
// to the RIFF size's end, so what lies behind it is never parsed, and
// refuses data that ends before it (the partial demuxer takes it).
TEST(LibwebpInternals, WebPDemuxGoesToTheRiffEndAndNoFurther) {
  const Bytes animation =
      EncodeAnimation({MakePattern(16, 16, true, 1), MakePattern(16, 16, true, 2)}, true);
  Bytes garbage_behind = animation;
  garbage_behind.insert(garbage_behind.end(), 100, 0xEE);
  Bytes riff_past_end = animation;
  PutLittleEndian(&riff_past_end[4], ReadLittleEndian32(&riff_past_end[4]) + 100, 4);

  const WebPData behind = {garbage_behind.data(), garbage_behind.size()};
  WebPDemuxer* demuxer = WebPDemux(&behind);
  ASSERT_NE(demuxer, nullptr) << "the garbage behind the RIFF end is not parsed";
  EXPECT_EQ(WebPDemuxGetI(demuxer, WEBP_FF_FRAME_COUNT), 2u);
  WebPDemuxDelete(demuxer);

  const WebPData short_of_it = {riff_past_end.data(), riff_past_end.size()};
  EXPECT_EQ(WebPDemux(&short_of_it), nullptr);
  WebPDemuxState state;
  demuxer = WebPDemuxPartial(&short_of_it, &state);
  EXPECT_NE(demuxer, nullptr) << "as partial data, it is taken";
  WebPDemuxDelete(demuxer);
}

}  // namespace
