// The pictures the host receives: stills and first frames of animations,
// every header field and every byte of the bottom-up rows.
#include <gtest/gtest.h>

#include <utility>

#include "tests/support/fault_injection.h"
#include "tests/unit/linked_entries.h"
#include "tools/little_endian.h"

namespace {

// Encodes small generated pictures, passes them through the linked entries and compares the
// bitmaps that come back. Load is the common path for input that must succeed: it arms an empty
// fault plan, makes the call, reads the bitmap out of the handles, releases them and checks that
// nothing stays held. ExpectSameBitmap then compares the result with a bitmap computed from the
// source pixels or by a reference decode. Tests of broken input call the entry directly, because
// they look at the result code, the out-parameters and the allocation counts. The fault state is
// shared, so a plan is armed before the call whose counts are checked.
const PluginEntries plugin = LinkedEntries();

// Loads bytes from memory and returns the bitmap, checking the header bytes
// against the bitmap they describe.
Bitmap Load(const Bytes& webp, Entry entry = Entry::GetPicture) {
  fault::Arm({});
  PictureCall call = CallWithMemory(plugin, entry, true, webp);
  EXPECT_EQ(call.result, Success);
  // After a failure there are no handles to read, so an empty bitmap goes back and the caller's
  // comparison fails as well. ASSERT_EQ cannot be used here, since it needs a function returning
  // void.
  if (call.result != Success) return {};
  // The bitmap has to be read before ReleaseHandles frees the memory behind it.
  const ReturnedBitmap returned = ReadReturnedBitmap(call);
  EXPECT_EQ(returned.header, BitmapHeaderFor(returned.bitmap));
  ReleaseHandles(&call, LocalRelease);
  EXPECT_TRUE(fault::Balanced());
  return returned.bitmap;
}

void ExpectSameBitmap(const Bitmap& actual, const Bitmap& expected) {
  EXPECT_EQ(actual.width, expected.width);
  EXPECT_EQ(actual.height, expected.height);
  EXPECT_EQ(actual.bit_count, expected.bit_count);
  EXPECT_EQ(actual.bits, expected.bits);  // padding included: it is zeroed
}

struct StillCase {
  int width;
  int height;
  bool alpha;
};

// Widths that need 0 to 3 padding bytes per 24-bit row, one-row and
// one-column pictures.
constexpr StillCase StillCases[] = {{1, 1, false}, {1, 5, false},  {3, 2, false},  {4, 3, false},
                                    {5, 1, false}, {17, 9, false}, {1, 5, true},   {3, 2, true},
                                    {17, 9, true}, {2, 1, false},  {64, 33, false}};

TEST(Stills, LosslessPicturesArriveExactly) {
  for (const StillCase& still : StillCases) {
    SCOPED_TRACE(testing::Message()
                 << still.width << "x" << still.height << " alpha " << still.alpha);
    const Image image = MakePattern(still.width, still.height, still.alpha);
    ExpectSameBitmap(Load(EncodeLossless(image)), ExactBitmap(image, still.alpha));
  }
}

// Lossy coding changes the pixels, so the source image cannot serve as the expectation; a
// reference decode of the same bytes does. The depth is also checked against the case itself, so
// that it does not rest on the reference alone.
TEST(Stills, LossyPicturesMatchLibwebpsOwnDecode) {
  for (const StillCase& still : StillCases) {
    SCOPED_TRACE(testing::Message()
                 << still.width << "x" << still.height << " alpha " << still.alpha);
    const Bytes webp = EncodeLossy(MakePattern(still.width, still.height, still.alpha));
    const Bitmap bitmap = Load(webp);
    EXPECT_EQ(bitmap.bit_count, still.alpha ? 32 : 24);
    ExpectSameBitmap(bitmap, ReferenceBitmap(webp));
  }
}

TEST(Stills, StrideAndImageSize) {
  struct Geometry {
    int width, height;
    size_t image_size;
  };
  // Rows of 3 bytes a pixel are rounded up to a multiple of 4. Width 1 gives 3, rounded to 4,
  // times 3 rows is 12; width 3 gives 9, rounded to 12, times 2 is 24; width 4 gives 12 with no
  // padding, times 2 is 24.
  for (const Geometry& geometry : {Geometry{1, 3, 12}, Geometry{3, 2, 24}, Geometry{4, 2, 24}}) {
    const Bitmap bitmap = Load(EncodeLossless(MakePattern(geometry.width, geometry.height, false)));
    EXPECT_EQ(bitmap.bits.size(), geometry.image_size) << geometry.width << "x" << geometry.height;
  }
  // The first bytes are the bottom row: blue, green, red of its first pixel.
  const Image image = MakePattern(2, 3, false);
  const Bitmap bitmap = Load(EncodeLossless(image));
  // The source is RGBA with the top row first: row 2 of 3, at 2 pixels a row and 4 bytes a pixel,
  // starts at byte 16. Red and blue change places in the bitmap, hence the indexes 2, 1, 0 below.
  const uint8_t* bottom_left = &image.rgba[size_t{2} * 2 * 4];
  EXPECT_EQ(bitmap.bits[0], bottom_left[2]);
  EXPECT_EQ(bitmap.bits[1], bottom_left[1]);
  EXPECT_EQ(bitmap.bits[2], bottom_left[0]);
}

TEST(Stills, PreviewGivesThePictureAndNarrowGivesTheWide) {
  TemporaryDirectory directory;
  const std::string path = directory.Path("picture.webp");
  const Bytes webp = EncodeLossy(MakePattern(13, 7, true));
  ASSERT_TRUE(WriteFile(path, webp));
  const Bitmap picture = Load(webp);
  ExpectSameBitmap(Load(webp, Entry::GetPreview), picture);
  for (Entry entry : {Entry::GetPicture, Entry::GetPreview}) {
    for (bool wide : {true, false}) {
      fault::Arm({});
      PictureCall call = CallWithFile(plugin, entry, wide, path);
      ASSERT_EQ(call.result, Success);
      ExpectSameBitmap(ReadReturnedBitmap(call).bitmap, picture);
      ReleaseHandles(&call, LocalRelease);
      EXPECT_TRUE(fault::Balanced()) << "the file buffer is released too";
    }
  }
}

TEST(Animations, TheFirstFrameAtItsOwnSize) {
  const Image first = MakePattern(100, 50, true, 7);
  // The first frame is smaller than the canvas and lies away from its corner, while the second
  // fills the canvas. Composing onto the canvas or taking the later frame would give 200x200
  // instead of 100x50.
  const Bytes animation = MuxAnimation(
      200, 200,
      {{EncodeLossless(first), 10, 20}, {EncodeLossy(MakePattern(200, 200, false)), 0, 0}});
  ExpectSameBitmap(Load(animation), ExactBitmap(first, true));
}

TEST(Animations, DepthFollowsTheFirstFrameNotTheFile) {
  // The file announces alpha (its second frame has some); the first frame is
  // opaque lossy, so the picture is 24 bits.
  const Bytes opaque_lossy = EncodeLossy(MakePattern(40, 30, false));
  const Bytes animation = MuxAnimation(
      40, 30, {{opaque_lossy, 0, 0}, {EncodeLossless(MakePattern(40, 30, true)), 0, 0}});
  ExpectSameBitmap(Load(animation), ReferenceBitmap(opaque_lossy));

  // A lossless first frame whose bitstream signals alpha is 32 bits.
  const Image with_alpha = MakePattern(12, 8, true, 3);
  ExpectSameBitmap(Load(MuxAnimation(12, 8,
                                     {{EncodeLossless(with_alpha), 0, 0},
                                      {EncodeLossless(MakePattern(12, 8, false)), 0, 0}})),
                   ExactBitmap(with_alpha, true));
}

TEST(Animations, MadeByTheAnimationEncoder) {
  const std::vector<Image> frames = {MakePattern(24, 16, true, 1), MakePattern(24, 16, true, 2),
                                     MakePattern(24, 16, true, 3)};
  // The exact comparison needs the lossless encoding chosen by the last argument. The frames
  // differ in their pattern number, so a later frame would not pass for the first.
  ExpectSameBitmap(Load(EncodeAnimation(frames, true)), ExactBitmap(frames[0], true));
}

TEST(Animations, WithoutFramesOrCutShortAreBroken) {
  // A VP8X header announcing an animation, and an ANIM chunk, but no frame.
  const uint8_t no_frames[] = {'R', 'I', 'F', 'F', 36, 0, 0,    0, 'W', 'E', 'B', 'P', 'V', 'P',
                               '8', 'X', 10,  0,   0,  0, 0x02, 0, 0,   0,   99,  0,   0,   99,
                               0,   0,  // canvas 100 x 100
                               'A', 'N', 'I', 'M', 6,  0, 0,    0, 0,   0,   0,   0,   0,   0};
  const Bytes cut = [] {
    Bytes animation = EncodeAnimation({MakePattern(30, 30, false)}, true);
    animation.resize(animation.size() / 2);
    return animation;
  }();
  for (const Bytes& data : {Bytes(std::begin(no_frames), std::end(no_frames)), cut}) {
    fault::Arm({});
    PictureCall call = CallWithMemory(plugin, Entry::GetPicture, true, data);
    EXPECT_EQ(call.result, BrokenData);
    EXPECT_EQ(call.progress, BothReports(&call));
    EXPECT_EQ(call.header, StaleHeader);
    EXPECT_TRUE(fault::Balanced());
  }
  PictureInfoRecord record{};
  // With MemoryFlag the path argument carries the address of the data and the second argument its
  // size in bytes, hence the cast.
  EXPECT_EQ(GetPictureInfoW(reinterpret_cast<const char16_t*>(no_frames), sizeof no_frames,
                            MemoryFlag, &record),
            Success)
      << "the header alone answers the information";
  // The VP8X header stores the canvas width less one, so the 99 in the bytes reads as 100.
  EXPECT_EQ(record.width, 100);
}

TEST(Stills, CutAfterTheHeadersPassesTheGateAndFailsToDecode) {
  const Bytes whole = EncodeLossy(MakePattern(64, 64, false));
  // A simple lossy file has 12 bytes of RIFF header, 8 of chunk header and 10 of frame header.
  // Cutting at 40 therefore keeps the dimensions but leaves just 10 bytes of compressed data.
  const Bytes cut(whole.begin(), whole.begin() + 40);
  PictureInfoRecord record{};
  ASSERT_EQ(GetPictureInfoW(reinterpret_cast<const char16_t*>(cut.data()),
                            static_cast<int32_t>(cut.size()), MemoryFlag, &record),
            Success);
  EXPECT_EQ(record.width, 64);
  fault::Arm({});
  PictureCall call = CallWithMemory(plugin, Entry::GetPicture, true, cut);
  EXPECT_EQ(call.result, BrokenData);
  EXPECT_EQ(call.header, StaleHeader) << "out-parameters untouched";
  EXPECT_EQ(call.bits, StaleBits);
  // Comparing the two counts, rather than fixing a number, holds whether or not handles were
  // allocated before the decode failed.
  EXPECT_EQ(fault::counts().local_allocated, fault::counts().local_released);
  EXPECT_TRUE(fault::Balanced());
}

TEST(Animations, AFirstFrameThatDoesNotDecodeLeavesNothing) {
  // The frame's lossless headers are sound, so the handles are sized; its
  // pixel data is cut short, which only the decode finds.
  Bytes still = EncodeLossless(MakePattern(64, 48, false));
  // Keeps the 20 bytes of RIFF and chunk headers and three quarters of the payload, rounded down
  // to an even size so that the chunk needs no padding byte. A file of 1022 bytes would become 20
  // + 751 = 771, then 770.
  still.resize((20 + (still.size() - 20) * 3 / 4) & ~size_t{1});
  // The RIFF size at byte 4 and the chunk size at byte 16 must agree with the shortened file.
  // Otherwise the container would already be inconsistent, and the failure would not have to come
  // from the pixel data.
  for (const auto& [at, size] :
       {std::pair<size_t, size_t>{4, still.size() - 8}, {16, still.size() - 20}}) {
    PutLittleEndian(&still[at], static_cast<uint32_t>(size), 4);
  }
  const Bytes animation = MuxAnimation(64, 48, {{still, 0, 0}});
  fault::Arm({});
  PictureCall call = CallWithMemory(plugin, Entry::GetPicture, true, animation);
  EXPECT_EQ(call.result, BrokenData);
  EXPECT_EQ(call.progress, BothReports(&call));
  EXPECT_EQ(call.header, StaleHeader) << "out-parameters untouched";
  EXPECT_EQ(call.bits, StaleBits);
  // The two are the header and the bits. A count of 0 would mean the load gave up earlier, and the
  // release of handles after a failed decode would go untested.
  EXPECT_EQ(fault::counts().local_allocated, 2) << "the handles existed before the decode";
  EXPECT_TRUE(fault::Balanced());
}

}  // namespace
