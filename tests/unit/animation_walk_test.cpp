// The loader's walk of an animation's frames against libwebp's demuxer on
// the same bytes in memory: for every crafted animation, sound or refused
// for one reason each, and for the encoder's own, the walk takes the file
// where WebPDemux does, and gives the first frame WebPDemuxGetFrame gives:
// its bytes, its size and its alpha.
#include <gtest/gtest.h>
#include <webp/demux.h>

#include "loader/container_walk.h"
#include "tests/support/crafted_animations.h"

namespace {

struct Demuxed {
  bool taken = false;
  size_t fragment_at = 0;
  size_t fragment_size = 0;
  int width = 0;
  int height = 0;
  bool has_alpha = false;
};

Demuxed Demux(const Bytes& file) {
  const WebPData data = {file.data(), file.size()};
  WebPDemuxer* demuxer = WebPDemux(&data);
  Demuxed demuxed;
  WebPIterator frame;
  if (demuxer != nullptr && WebPDemuxGetFrame(demuxer, 1, &frame)) {
    demuxed = {true,        static_cast<size_t>(frame.fragment.bytes - file.data()),
               frame.fragment.size, frame.width, frame.height, frame.has_alpha != 0};
    WebPDemuxReleaseIterator(&frame);
  }
  WebPDemuxDelete(demuxer);
  return demuxed;
}

Demuxed Walk(const Bytes& file) {
  HeldBytes bytes(MemorySource(file.data(), static_cast<uint32_t>(file.size())));
  WebPBitstreamFeatures features;
  ContainerLayout layout;
  Demuxed walked;
  if (WalkToFeatures(&bytes, &features, &layout) != WalkEnd::Accepted ||
      layout.kind != ContainerLayout::Kind::Animation || layout.riff_end > file.size()) {
    return walked;  // the gate refuses it, or the demuxer takes no file cut short
  }
  AnimationWalk walk(&bytes, layout.riff_end);
  FirstFrame first;
  WalkEnd end = walk.ToFirstFrame(&first);
  if (end == WalkEnd::Accepted) end = walk.ToEnd();
  EXPECT_NE(end, WalkEnd::Stopped) << "the walk looked past the bytes held";
  if (end != WalkEnd::Accepted) return walked;
  const StillChunks& own = first.chunks;
  return {true,
          static_cast<size_t>(own.start()),
          static_cast<size_t>(own.image_end - own.start()),
          first.features.width,
          first.features.height,
          first.features.has_alpha != 0};
}

TEST(AnimationWalk, TakesWhatWebPDemuxTakesAndGivesItsFirstFrame) {
  for (const CraftedAnimation& animation : CraftedAnimations()) {
    SCOPED_TRACE(animation.name);
    const Demuxed demuxed = Demux(animation.bytes);
    ASSERT_EQ(demuxed.taken, animation.demuxed) << "the table says what WebPDemux does";
    const Demuxed walked = Walk(animation.bytes);
    EXPECT_EQ(walked.taken, demuxed.taken);
    if (!walked.taken || !demuxed.taken) continue;
    EXPECT_EQ(walked.fragment_at, demuxed.fragment_at);
    EXPECT_EQ(walked.fragment_size, demuxed.fragment_size);
    EXPECT_EQ(walked.width, demuxed.width);
    EXPECT_EQ(walked.height, demuxed.height);
    EXPECT_EQ(walked.has_alpha, demuxed.has_alpha);
  }
}

}  // namespace
