// A picture from a file is read in pieces and a still decoded while it is
// read: every answer (code, out-parameters, header and bits) is that of the
// same bytes from memory, whatever the pieces, however the reads fail and
// however the file changes while it is read; the decode runs before the file
// is all read; and nothing is left held.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "loader/webp_container.h"
#include "tests/support/crafted_animations.h"
#include "tests/support/crafted_container.h"
#include "tests/support/fault_injection.h"
#include "tests/support/laid_out_file.h"
#include "tests/support/read_plans.h"
#include "tests/unit/linked_entries.h"
#include "tools/little_endian.h"

namespace {

// What the host is left with after one load; the handles of a success are
// read and released.
struct Answer {
  int32_t result;
  HLOCAL header;
  HLOCAL bits;
  std::vector<ProgressReport> progress;
  ReturnedBitmap bitmap;
};

Answer Finish(PictureCall call) {
  Answer answer{call.result, call.header, call.bits, call.progress, {}};
  if (call.result == Success) {
    answer.bitmap = ReadReturnedBitmap(call);
    ReleaseHandles(&call, LocalRelease);
    answer.header = answer.bits = nullptr;
  }
  return answer;
}

Answer FromFile(const std::string& path, const ReadPlan& pieces) {
  return Finish(CallWithFileInPieces(path, pieces));
}

Answer FromMemory(const Bytes& bytes) {
  return Finish(CallWithMemory(LinkedEntries(), Entry::GetPicture, true, bytes));
}

// The load of the file at path from memory, the file mapped.
Answer FromMapping(const std::string& path) {
  const MappedFile mapped(path);
  return Finish(
      CallWithMemory(LinkedEntries(), Entry::GetPicture, true, mapped.data(), mapped.size()));
}

void ExpectSameAnswer(const Answer& from_file, const Answer& from_memory) {
  EXPECT_EQ(from_file.result, from_memory.result);
  EXPECT_EQ(from_file.header, from_memory.header) << "the header out-parameter";
  EXPECT_EQ(from_file.bits, from_memory.bits) << "the bits out-parameter";
  EXPECT_EQ(from_file.bitmap.header, from_memory.bitmap.header);
  EXPECT_EQ(from_file.bitmap.bitmap.bits, from_memory.bitmap.bitmap.bits);
}

struct Still {
  const char* name;
  Bytes bytes;
  bool read_whole = false;  // decoded once all of it is read, not while
};

// Every kind of still, small enough to be read a byte at a time, and two
// larger than the first read, which the shipped pieces read in many.
std::vector<Still> Stills() {
  // Taller than the 16 rows libwebp's lossless decoder emits at a time, so
  // that rows arrive before the last byte.
  const Bytes lossless_alpha = EncodeLossless(MakePattern(21, 40, true));
  return {
      {"a bare lossy bitstream straight after the RIFF header, read whole",
       BareBitstream(EncodeLossy(MakePattern(23, 9, false))), true},
      {"lossy", EncodeLossy(MakePattern(23, 9, false))},
      {"lossy with alpha", EncodeLossy(MakePattern(18, 12, true))},
      {"lossless", EncodeLossless(MakePattern(19, 7, false))},
      {"lossless with alpha", lossless_alpha},
      {"a colour profile ahead of the image, EXIF behind it",
       WithMetadata(WithMetadata(lossless_alpha, "ICCP", Filler(301)), "EXIF", Filler(77))},
      {"lossy with alpha and XMP behind it",
       WithMetadata(EncodeLossy(MakePattern(16, 16, true)), "XMP ", Filler(40))},
      {"lossy 640 x 480", EncodeLossy(MakePattern(640, 480, false))},
      {"lossless 320 x 200 with alpha", EncodeLossless(MakePattern(320, 200, true))},
  };
}

bool Small(const Still& still) { return still.bytes.size() < 4096; }

// The furthest offset of the file the last load's reads reached.
uint64_t FurthestRead() {
  const fault::Counts& counts = fault::counts();
  uint64_t furthest = 0;
  for (size_t n = 0; n < counts.delivered.size(); ++n) {
    furthest = std::max(furthest, counts.read_from[n] + counts.delivered[n]);
  }
  return furthest;
}

// Where the last load found its file to end, its n-th read (from 1) having
// come up short: at that read's end, or, where it delivered nothing, at the
// furthest byte read before it if that lies nearer.
uint64_t FoundEnd(int n) {
  const fault::Counts& counts = fault::counts();
  const auto cut = static_cast<size_t>(n - 1);
  if (counts.delivered[cut] > 0) return counts.read_from[cut] + counts.delivered[cut];
  uint64_t furthest = 0;
  for (size_t before = 0; before < cut; ++before) {
    furthest = std::max(furthest, counts.read_from[before] + counts.delivered[before]);
  }
  return std::min(counts.read_from[cut], furthest);
}

// How many reads a load of the file without faults makes; it must answer
// expected.
int ReadsOfACleanLoad(const std::string& path, const ReadPlan& pieces,
                      int32_t expected = Success) {
  fault::Arm({});
  EXPECT_EQ(FromFile(path, pieces).result, expected);
  return fault::counts().reads;
}

TEST(FilePicture, EveryStillArrivesAsFromMemoryWhateverThePieces) {
  TemporaryDirectory directory;
  const std::string path = directory.Path("still.webp");
  for (const Still& still : Stills()) {
    SCOPED_TRACE(testing::Message() << still.name << " (" << still.bytes.size() << " bytes)");
    ASSERT_TRUE(WriteFile(path, still.bytes));
    const Answer expected = FromMemory(still.bytes);
    ASSERT_EQ(expected.result, Success);
    for (const ReadPlan& pieces : {EveryByte, Uneven, DefaultReadPlan}) {
      if (!Small(still) && pieces.head == EveryByte.head) continue;
      SCOPED_TRACE(testing::Message() << "first read " << pieces.head);
      fault::Arm({});
      const Answer answer = FromFile(path, pieces);
      ExpectSameAnswer(answer, expected);
      EXPECT_EQ(answer.progress.size(), 2u);
      // A bare bitstream is read whole; a still in a chunk no further than
      // its chunk's end, beyond the first read, where the shipped pieces end.
      const uint64_t size = still.bytes.size();
      const uint64_t end = still.read_whole ? size : ImageChunkEnd(still.bytes);
      const fault::Counts& counts = fault::counts();
      for (size_t n = 1; n < counts.delivered.size(); ++n) {
        EXPECT_LE(counts.read_from[n] + counts.delivered[n], end) << "read " << n + 1;
      }
      if (pieces.head == DefaultReadPlan.head) {
        EXPECT_EQ(counts.bytes_read, std::max(end, std::min<uint64_t>(pieces.head, size)));
      }
      EXPECT_TRUE(fault::Balanced());
    }
  }
}

// Before the last byte is read, libwebp has decoded most of the picture into
// the bits handle: the rows it writes first (the top ones, at the end of the
// bottom-up bits) are already those of the finished bitmap. The pictures are
// several macroblock rows, and more than the 16 rows libwebp's lossless
// decoder emits at a time, tall. A still that is read whole has no handle
// before then. The clean load's handles are held meanwhile, so that the
// load watched cannot be given a block that holds the picture already.
TEST(FilePicture, TheDecodeRunsWhileTheFileIsRead) {
  TemporaryDirectory directory;
  const std::string path = directory.Path("still.webp");
  const Still tall[] = {
      {"lossy", EncodeLossy(MakePattern(24, 96, false))},
      {"lossy with alpha", EncodeLossy(MakePattern(24, 96, true))},
      {"lossless with alpha", EncodeLossless(MakePattern(21, 64, true))},
      {"a bare lossy bitstream, read whole", BareBitstream(EncodeLossy(MakePattern(24, 96, false))),
       true},
  };
  for (const Still& still : tall) {
    SCOPED_TRACE(still.name);
    ASSERT_TRUE(Small(still));
    ASSERT_TRUE(WriteFile(path, still.bytes));
    fault::Arm({});
    PictureCall clean = CallWithFileInPieces(path, EveryByte);
    ASSERT_EQ(clean.result, Success);
    fault::Plan snapshot_at_last_read;
    snapshot_at_last_read.snapshot_read_call = fault::counts().reads;
    snapshot_at_last_read.fill_new_handles = true;
    fault::Arm(snapshot_at_last_read);
    const Answer answer = FromFile(path, EveryByte);
    ReleaseHandles(&clean, LocalRelease);
    ASSERT_EQ(answer.result, Success);
    const Bytes& done = answer.bitmap.bitmap.bits;
    const Bytes& early = fault::counts().largest_local_snapshot;
    if (still.read_whole) {
      EXPECT_TRUE(early.empty()) << "no handle before the file is read";
      continue;
    }
    ASSERT_EQ(early.size(), done.size()) << "the bits handle existed before the last read";
    const size_t rows = static_cast<size_t>(answer.bitmap.bitmap.height);
    const size_t stride = done.size() / rows;
    // The pixels of each row; the padding is zeroed once the picture is done.
    const size_t pixels = static_cast<size_t>(answer.bitmap.bitmap.width) *
                          static_cast<size_t>(answer.bitmap.bitmap.bit_count / 8);
    auto finished = [&](size_t top_row) {
      const size_t at = (rows - 1 - top_row) * stride;
      return std::equal(done.data() + at, done.data() + at + pixels, early.data() + at);
    };
    size_t finished_rows = 0;
    while (finished_rows < rows && finished(finished_rows)) ++finished_rows;
    EXPECT_GE(2 * finished_rows, rows) << finished_rows << " of " << rows << " rows decoded";
    EXPECT_LT(finished_rows, rows) << "the last rows wait for the last bytes";
  }
}

// Each read of a load failed in turn: FileError, after both reports once the
// head was read, the out-parameters as they were, and nothing held. A still
// is read in many pieces, an animation's headers in windows; a bare
// bitstream in its head, then
// the rest at once.
TEST(FilePicture, EachReadFailedInTurnAnswersFileError) {
  TemporaryDirectory directory;
  const std::string path = directory.Path("still.webp");
  std::vector<Still> files;
  for (Still& still : Stills()) {
    if (Small(still)) files.push_back(std::move(still));
  }
  files.push_back(
      {"an animation longer than the head",
       EncodeAnimation({MakePattern(90, 70, true, 1), MakePattern(90, 70, true, 2)}, true), true});
  ASSERT_GT(files.back().bytes.size(), DefaultReadPlan.head);
  // Frames of more than a page: the walk moves over the second's data.
  files.push_back({"an animation of three lossy frames",
                   EncodeAnimation({MakePattern(128, 96, false, 1), MakePattern(128, 96, false, 2),
                                    MakePattern(128, 96, false, 3)},
                                   false),
                   true});
  // Its decode in pieces fails half-way, and its whole decode reads on.
  Bytes broken = EncodeLossless(MakePattern(21, 40, true));
  for (size_t at = broken.size() / 2; at < broken.size(); ++at) broken[at] ^= 0x5A;
  files.push_back({"a lossless still broken half-way", broken});
  for (const Still& still : files) {
    SCOPED_TRACE(still.name);
    ASSERT_TRUE(WriteFile(path, still.bytes));
    const int reads =
        ReadsOfACleanLoad(path, Uneven, FromMemory(still.bytes).result);
    ASSERT_GT(reads, 1);
    std::vector<fault::Plan> plans;
    for (int n = 1; n <= reads; ++n) {
      fault::Plan read_fails;
      read_fails.fail_read_call = n;
      plans.push_back(read_fails);
    }
    // Where the load steps over bytes or goes back to a chunk, the file's
    // position is moved: each move fails in turn.
    for (int n = 1; n <= fault::counts().moves; ++n) {
      fault::Plan move_fails;
      move_fails.fail_move_call = n;
      plans.push_back(move_fails);
    }
    for (const fault::Plan& plan : plans) {
      SCOPED_TRACE(testing::Message() << "read " << plan.fail_read_call << " of " << reads
                                      << " fails, move " << plan.fail_move_call);
      const size_t n = plan.fail_read_call;
      fault::Arm(plan);
      const Answer answer = FromFile(path, Uneven);
      EXPECT_EQ(answer.result, FileError);
      EXPECT_EQ(answer.progress.size(), n == 1 ? 0u : 2u);
      EXPECT_EQ(answer.header, StaleHeader);
      EXPECT_EQ(answer.bits, StaleBits);
      EXPECT_TRUE(fault::Balanced());
    }
  }
}

// A file that shrinks while it is read ends where a read comes up short; one
// that grew after its size was queried is read as the size it had. Either
// way the answer is that of the file as found, from memory: a picture cut
// short is broken, one with more behind it is whole.
TEST(FilePicture, AFileThatShrinksOrGrowsWhileReadIsTheBytesRead) {
  TemporaryDirectory directory;
  const std::string path = directory.Path("still.webp");
  std::vector<Still> files = Stills();
  // Its headers past the head are read in windows, its frames moved over.
  files.push_back({"an animation of three lossy frames",
                   EncodeAnimation({MakePattern(128, 96, false, 1), MakePattern(128, 96, false, 2),
                                    MakePattern(128, 96, false, 3)},
                                   false)});
  for (const Still& still : files) {
    SCOPED_TRACE(still.name);
    ASSERT_TRUE(WriteFile(path, still.bytes));
    const ReadPlan pieces = Small(still) ? Uneven : DefaultReadPlan;
    const int reads = ReadsOfACleanLoad(path, pieces);
    std::vector<fault::Plan> plans;
    for (int n = 1; n <= reads; ++n) {
      fault::Plan shrinks;
      shrinks.cut_read_call = n;
      shrinks.deliver_at_most = n % 3;
      plans.push_back(shrinks);
    }
    for (uint32_t less : {1u, 2u, 100u}) {
      fault::Plan grew;
      grew.size_short_by = less;
      plans.push_back(grew);
    }
    for (const fault::Plan& plan : plans) {
      SCOPED_TRACE(testing::Message() << "read " << plan.cut_read_call << " cut, size "
                                      << plan.size_short_by << " short");
      fault::Arm(plan);
      const Answer answer = FromFile(path, pieces);
      const uint64_t read = FurthestRead();
      EXPECT_TRUE(fault::Balanced());
      const uint64_t size = still.bytes.size() - plan.size_short_by;
      ASSERT_LE(read, size);
      const uint64_t found = fault::counts().read_cut ? FoundEnd(plan.cut_read_call) : size;
      ExpectSameAnswer(answer,
                       FromMemory(Bytes(still.bytes.begin(),
                                        still.bytes.begin() + static_cast<ptrdiff_t>(found))));
    }
  }
}

// A sound header, then data that breaks half-way, runs out or has no codes:
// the handles exist when the decode finds it, and the answer is the
// memory's. A read
// that fails, the one the whole decode waits for among them, answers
// FileError.
TEST(FilePicture, DataBrokenHalfWayAnswersAsFromMemory) {
  TemporaryDirectory directory;
  const std::string path = directory.Path("broken.webp");
  for (const Still& still : Stills()) {
    SCOPED_TRACE(still.name);
    Bytes broken = still.bytes;
    for (size_t at = broken.size() / 2; at < broken.size() * 3 / 4; ++at) broken[at] ^= 0x5A;
    Bytes cut(still.bytes.begin(),
              still.bytes.begin() + static_cast<ptrdiff_t>(still.bytes.size() * 2 / 3));
    PutLittleEndian(&cut[4], static_cast<uint32_t>(cut.size() - 8), 4);  // a RIFF size that fits
    // A lossless still's transforms and codes zeroed: its headers do not
    // read, and the whole decode reads the chunk to its end.
    Bytes codes_zeroed = still.bytes;
    if (memcmp(&codes_zeroed[12], "VP8L", 4) == 0) {
      std::fill(codes_zeroed.begin() + 12 + 8 + 5, codes_zeroed.end(), 0);
    }
    for (const Bytes& bytes : {broken, cut, codes_zeroed}) {
      ASSERT_TRUE(WriteFile(path, bytes));
      const Answer expected = FromMemory(bytes);
      for (const ReadPlan& pieces : {Uneven, DefaultReadPlan}) {
        fault::Arm({});
        ExpectSameAnswer(FromFile(path, pieces), expected);
        EXPECT_TRUE(fault::Balanced());
        // The first read after the head, one half-way, and the last, where
        // the head is not all.
        const int reads = fault::counts().reads;
        for (const int n : {2, (reads + 2) / 2, reads}) {
          if (n < 2 || n > reads) continue;
          SCOPED_TRACE(testing::Message() << "read " << n << " of " << reads << " fails");
          fault::Plan read_fails;
          read_fails.fail_read_call = n;
          fault::Arm(read_fails);
          EXPECT_EQ(FromFile(path, pieces).result, FileError);
          EXPECT_TRUE(fault::Balanced());
        }
      }
    }
  }
}

// Layouts whose picture depends on a few of their bytes, in sparse files of
// up to 4 GiB - 257 bytes (the most a load takes): each answers as the mapped
// file does from memory, and a still as a file of its own chunks alone. It
// reads no more than the bytes stated (the first read whatever the layout,
// then a still's own chunks, the chunks between stepped over, or an
// animation's headers and first frame), in reads of at most 2 MiB into a
// buffer that grows with them, and closes the file before its decode ends.
TEST(FilePicture, HostileLayoutsCostTheBytesTheirPictureNeeds) {
  constexpr uint64_t Head = DefaultReadPlan.head;
  // What the walk peeks at where an image chunk's header lies past the head.
  constexpr uint64_t Peek = ChunkHeaderSize + Vp8FrameHeaderSize;
  const Bytes still = EncodeLossless(MakePattern(64, 64, true));
  const Bytes image_chunk = ChunkOf(still, "VP8L");
  const Bytes vp8x = Vp8x(0x10, 64, 64);
  const Bytes extended_head = Join({vp8x, image_chunk});
  const uint64_t extended_size = 12 + extended_head.size() + 8 + GiB;
  const uint64_t extended_image_end = 12 + 18 + ImageChunkEnd(still) - 12;
  // The still behind a chunk of 1 GiB ahead of its image.
  const uint64_t behind_size = 12 + 18 + 8 + GiB + image_chunk.size();
  const auto behind = [&](const char* tag) {
    return std::vector<Placed>{
        {0, Join({RiffHeader(static_cast<uint32_t>(behind_size - 8)), vp8x,
                  ChunkHeader(tag, static_cast<uint32_t>(GiB))})},
        {behind_size - image_chunk.size(), image_chunk}};
  };
  // A lossy still whose image chunk says it holds half its bitstream, and
  // holds just that: libwebp's decode of it runs out, unless it is handed
  // the bytes that follow.
  const Bytes lossy = EncodeLossy(MakePattern(64, 64, false));
  Bytes damaged_chunk = ChunkOf(lossy, "VP8 ");
  const uint32_t half = ReadLittleEndian32(&damaged_chunk[4]) / 2 & ~1u;
  damaged_chunk.resize(8 + half);
  PutLittleEndian(&damaged_chunk[4], half, 4);
  const Bytes damaged = Riff(damaged_chunk);
  const Bytes damaged_extended = Riff({Vp8x(0, 64, 64), damaged_chunk});
  const uint64_t damaged_inside_size = damaged_extended.size() + 8 + GiB;
  Bytes damaged_inside = Join({damaged_extended, ChunkHeader("ZZZZ", static_cast<uint32_t>(GiB))});
  PutLittleEndian(&damaged_inside[4], static_cast<uint32_t>(damaged_inside_size - 8), 4);
  // An image chunk 3 GiB in that claims 2 GiB: its end, 5 GiB, wraps in 32
  // bits to within the file, as libwebp's sum of the chunks' sizes wraps.
  const uint64_t wrapping_size = 3 * GiB + GiB / 2;
  Bytes wrapping_image(image_chunk.begin(), image_chunk.begin() + 8 + 5);
  PutLittleEndian(&wrapping_image[4], static_cast<uint32_t>(2 * GiB), 4);
  const std::vector<Placed> wrapping = {
      {0, Join({RiffHeader(static_cast<uint32_t>(wrapping_size - 8)), vp8x,
                ChunkHeader("ZZZZ", static_cast<uint32_t>(3 * GiB - 38))})},
      {3 * GiB, wrapping_image}};
  const Bytes animation =
      EncodeAnimation({MakePattern(128, 96, true, 1), MakePattern(128, 96, true, 2)}, false);
  Bytes animation_claiming_more = animation;
  PutLittleEndian(&animation_claiming_more[4], static_cast<uint32_t>(animation.size()), 4);
  // The same bitstream in a chunk that says it holds half of it: libwebp
  // would read on past the chunk into the bytes behind it.
  Bytes running_past = still;
  const uint32_t payload = ReadLittleEndian32(&still[16]);
  PutLittleEndian(&running_past[16], payload / 2, 4);
  // A lossy still with alpha whose ALPH chunk and image chunk have 100,000
  // bytes between them, and a lossless one behind an ALPH chunk of 100,001
  // bytes, which it does not take.
  const Bytes lossy_alpha = EncodeLossy(MakePattern(64, 64, true));
  const Bytes alpha_chunk = ChunkOf(lossy_alpha, "ALPH");
  const Bytes lossy_alpha_chunk = ChunkOf(lossy_alpha, "VP8 ");
  const Bytes alpha_apart =
      Riff({Vp8x(0x10, 64, 64), alpha_chunk, Chunk("ZZZZ", Filler(100000)), lossy_alpha_chunk});
  ASSERT_LT(12 + 18 + alpha_chunk.size(), Head) << "the ALPH chunk lies in the head";
  const Bytes lossless_behind_alpha =
      Riff({vp8x, Chunk("ALPH", Filler(100001)), image_chunk});
  // An image chunk's bytes as a still's own run holds them, its pad byte not counted.
  const auto image_run = [](const Bytes& chunk) {
    return uint64_t{ChunkHeaderSize} + ReadLittleEndian32(&chunk[4]);
  };
  const auto at = [](uint64_t offset, const Bytes& bytes) { return Placed{offset, bytes}; };
  const struct {
    const char* name;
    uint64_t size;
    std::vector<Placed> pieces;
    int32_t result;
    uint64_t read;  // the bytes the answer needs; the first read may take more
    Bytes own;      // a still's own chunks alone, as a file; none for the rest
  } layouts[] = {
      {"a still whose ALPH and image chunks have 100,000 bytes between them",
       alpha_apart.size(),
       {at(0, alpha_apart)},
       Success,
       Head + Peek + image_run(lossy_alpha_chunk),
       Riff({Vp8x(0x10, 64, 64), alpha_chunk, lossy_alpha_chunk})},
      {"a lossless still behind an ALPH chunk of 100,001 bytes",
       lossless_behind_alpha.size(),
       {at(0, lossless_behind_alpha)},
       Success,
       Head + Peek + image_run(image_chunk),
       Riff(extended_head)},
      {"a 64 x 64 still followed by 1 GiB past its RIFF end",
       still.size() + GiB,
       {at(0, still)},
       Success,
       ImageChunkEnd(still),
       still},
      {"the same still in an extended file, a 1 GiB unknown chunk behind the image",
       extended_size,
       {at(0, Join({RiffHeader(static_cast<uint32_t>(extended_size - 8)), extended_head,
                    ChunkHeader("ZZZZ", GiB)}))},
       Success,
       extended_image_end,
       Riff(extended_head)},
      {"the still behind a 1 GiB colour profile",
       behind_size,
       behind("ICCP"),
       Success,
       Head + Peek + (ImageChunkEnd(still) - 12),
       Riff(extended_head)},
      {"the still behind a 1 GiB unknown chunk",
       behind_size,
       behind("ZZZZ"),
       Success,
       Head + Peek + (ImageChunkEnd(still) - 12),
       Riff(extended_head)},
      {"the still in a file of 4 GiB - 257 bytes",
       LargestFile,
       {at(0, still)},
       Success,
       ImageChunkEnd(still),
       still},
      {"a damaged lossy still, then 1 GiB of zeros past its RIFF end",
       damaged.size() + GiB,
       {at(0, damaged)},
       BrokenData,
       damaged.size(),
       damaged},
      {"the damaged still in an extended file, then a 1 GiB unknown chunk of zeros in its RIFF",
       damaged_inside_size,
       {at(0, damaged_inside)},
       BrokenData,
       damaged_extended.size(),
       damaged_extended},
      {"the damaged still, then a sound still appended",
       damaged.size() + lossy.size(),
       {at(0, damaged), at(damaged.size(), lossy)},
       BrokenData,
       damaged.size(),
       damaged},
      {"an image chunk whose end wraps in 32 bits, in a file of 3.5 GiB",
       wrapping_size,
       wrapping,
       BrokenData,
       Head + Peek,
       {}},
      {"a lossless bitstream running past its chunk, 16 MiB behind it",
       still.size() + (16 << 20),
       {at(0, running_past)},
       BrokenData,
       20 + payload / 2,
       {}},
      {"an animation followed by 1 GiB past its RIFF end",
       animation.size() + GiB,
       {at(0, animation)},
       Success,
       animation.size(),
       {}},
      {"an animation whose RIFF claims 2 bytes more than the file holds",
       animation.size(),
       {at(0, animation_claiming_more)},
       BrokenData,
       Head,
       {}},
      {"a still whose RIFF claims 2 GiB, in a file of 1 MiB",
       1 << 20,
       {at(0, Join({RiffHeader(2 * GiB), image_chunk}))},
       BrokenData,
       Head,
       {}},
      {"3 GiB of zeros", 3 * GiB, {}, BrokenData, Head, {}},
  };
  TemporaryDirectory directory;
  const std::string path = directory.Path("hostile.webp");
  const std::string own_path = directory.Path("own.webp");
  for (const auto& layout : layouts) {
    SCOPED_TRACE(testing::Message() << layout.name << " (" << layout.size << " bytes)");
    ASSERT_TRUE(WriteLaidOut(path, layout.size, layout.pieces));
    const Answer from_memory = FromMapping(path);
    EXPECT_EQ(from_memory.result, layout.result);
    if (!layout.own.empty()) {
      ASSERT_TRUE(WriteFile(own_path, layout.own));
      fault::Arm({});
      ExpectSameAnswer(FromFile(own_path, DefaultReadPlan), from_memory);
    }
    fault::Plan snapshot_at_close;
    snapshot_at_close.snapshot_at_close = true;
    snapshot_at_close.fill_new_handles = true;
    fault::Arm(snapshot_at_close);
    const Answer from_file = FromFile(path, DefaultReadPlan);
    ExpectSameAnswer(from_file, from_memory);
    const uint64_t read = std::max(layout.read, std::min(Head, layout.size));
    EXPECT_EQ(fault::counts().bytes_read, read);
    EXPECT_EQ(fault::counts().files_opened, 1);
    EXPECT_LE(fault::counts().largest_read_request, MostReadAtOnce);
    EXPECT_LE(fault::counts().largest_heap_request, read + FileTailSize);
    if (from_file.result == Success) {
      EXPECT_FALSE(fault::counts().largest_local_snapshot == from_file.bitmap.bitmap.bits)
          << "the file is closed before the picture is decoded";
    }
    EXPECT_TRUE(fault::Balanced());
  }
}

// However small the pieces, the file's buffer doubles from the head toward
// what the load reads, and never past it: a lossless still of about a
// megabyte read 64 bytes at a time asks the heap a score of times.
TEST(FilePicture, TheBufferDoublesTowardWhatTheLoadReads) {
  TemporaryDirectory directory;
  const std::string path = directory.Path("still.webp");
  const Bytes still = EncodeLossless(MakePattern(900, 800, false), LosslessEffort::Least);
  ASSERT_GT(still.size(), 500u * 1000);
  ASSERT_LT(still.size(), 2000u * 1000);
  ASSERT_TRUE(WriteFile(path, still));
  constexpr ReadPlan Tiny = {64, 64, 64, 64, 64, 64, nullptr};
  fault::Arm({});
  ASSERT_EQ(FromFile(path, Tiny).result, Success);
  EXPECT_GT(fault::counts().reads, 10000);
  EXPECT_LE(fault::counts().heap_requests, 20);
  EXPECT_LE(fault::counts().largest_heap_request, ImageChunkEnd(still) - 12 + FileTailSize);
  EXPECT_TRUE(fault::Balanced());
}

// A lossy still whose last token partition starts with 0xFF, which no
// encoder writes: libwebp's bool decoder may read it otherwise a byte at a
// time near the end of the bytes given than 7 at a time, so a decode while
// the file is read is not taken as the answer. The partition is found with
// 1 token partition and with 8, the most a frame has, and the still read in
// pieces arrives as from memory.
TEST(FilePicture, ALastTokenPartitionStartingWith0xFFArrivesAsFromMemory) {
  TemporaryDirectory directory;
  const std::string path = directory.Path("partitions.webp");
  for (int log2_partitions : {0, 3}) {
    const int partitions = 1 << log2_partitions;
    SCOPED_TRACE(testing::Message() << partitions << " token partitions");
    Bytes still = EncodeLossyInPartitions(MakePattern(48, 160, false), log2_partitions);
    ASSERT_EQ(memcmp(&still[12], "VP8 ", 4), 0);
    const size_t frame = 20;
    const size_t first_partition = ReadLittleEndian(&still[frame], 3) >> 5;
    const size_t sizes = frame + 10 + first_partition;
    size_t last = sizes + 3 * static_cast<size_t>(partitions - 1);
    for (int p = 0; p < partitions - 1; ++p) {
      const size_t size = ReadLittleEndian(&still[sizes + 3 * static_cast<size_t>(p)], 3);
      ASSERT_GT(size, 0u) << "partition " << p;
      last += size;
    }
    ASSERT_LT(last, still.size()) << "the encoder wrote " << partitions << " partitions";
    const Bytes chunk(still.begin() + 12, still.end());
    EXPECT_FALSE(PiecesMayChangeTheDecode(chunk.data(), chunk.size())) << "as the encoder wrote it";
    still[last] = 0xFF;
    EXPECT_TRUE(PiecesMayChangeTheDecode(still.data() + 12, still.size() - 12));
    ASSERT_TRUE(WriteFile(path, still));
    const Answer expected = FromMemory(still);
    for (const ReadPlan& pieces : {EveryByte, Uneven, DefaultReadPlan}) {
      fault::Arm({});
      ExpectSameAnswer(FromFile(path, pieces), expected);
      EXPECT_TRUE(fault::Balanced());
    }
  }
}

// A clock for the pieces of a medium whose reads take read ticks and whose
// updates take update ticks: the load reads the clock before it reads the
// headers and at the end of each read and each update, which alternate.
struct MediumClock {
  static inline int64_t read = 0, update = 0, now = 0;
  static inline int calls = 0;
  static void Start(int64_t read_ticks, int64_t update_ticks) {
    read = read_ticks;
    update = update_ticks;
    now = 0;
    calls = 0;
  }
  static int64_t Ticks() {
    if (calls++ > 0) now += calls % 2 == 0 ? read : update;
    return now;
  }
};

// A still of a megabyte and more with the shipped plan, on media of every
// speed: after the head, one read straight to where libwebp first reads its
// headers, then reads within the plan's cap that add up to the image chunk
// and nothing behind it, a lossy still's first of them no larger than the
// first lossy piece, few of them, the last small where the pieces do not
// grow.
TEST(FilePicture, ALargeStillIsReadToItsHeadersThenInPiecesOfThePlan) {
  TemporaryDirectory directory;
  const std::string path = directory.Path("large.webp");
  const struct {
    const char* name;
    Bytes still;
  } stills[] = {
      {"lossless", EncodeLossless(MakePattern(1500, 1200, false), LosslessEffort::Least)},
      {"lossy", EncodeLossy(MakePattern(2000, 1600, false), 100)},
  };
  const struct {
    const char* name;
    int64_t read, update;
    bool grows;  // a lossless still's pieces grow on it
  } media[] = {{"no read or update takes time", 0, 0, false},
               {"every read waits", 1, 1, false},
               {"a medium far faster than the decode", 1, 100, true}};
  for (const auto& [name, still] : stills) {
    const bool lossy = memcmp(&still[12], "VP8 ", 4) == 0;
    ASSERT_TRUE(lossy || memcmp(&still[12], "VP8L", 4) == 0);
    ASSERT_GT(ReadLittleEndian32(&still[16]), 1000u * 1000);
    ASSERT_TRUE(WriteFile(path, still));
    const auto chunk_end = static_cast<uint32_t>(ImageChunkEnd(still));
    for (const auto& medium : media) {
      SCOPED_TRACE(testing::Message() << name << ", " << medium.name);
      ReadPlan plan = DefaultReadPlan;
      plan.clock = MediumClock::Ticks;
      MediumClock::Start(medium.read, medium.update);
      fault::Arm({});
      const Answer answer = FromFile(path, plan);
      ASSERT_EQ(answer.result, Success);
      const std::vector<uint32_t> reads = fault::counts().delivered;
      ASSERT_GE(reads.size(), 4u);
      EXPECT_EQ(reads[0], plan.head);
      EXPECT_EQ(reads[0] + reads[1], HeadersReadableAt(still.data(), 12))
          << "straight to the headers";
      if (lossy) {
        EXPECT_LE(reads[2], plan.first_lossy_piece) << "the first lossy piece";
      }
      uint64_t held = 0;
      for (size_t n = 0; n < reads.size(); ++n) {
        SCOPED_TRACE(testing::Message() << "read " << n + 1 << " of " << reads.size());
        EXPECT_GT(reads[n], 0u);
        EXPECT_LE(reads[n], 2 * plan.largest_planned_piece);
        held += reads[n];
      }
      EXPECT_EQ(held, chunk_end) << "the chunk, and nothing behind it";
      const bool grows = medium.grows && !lossy;
      EXPECT_LE(reads.size(), grows ? 8u : 48u) << "few updates";
      if (!grows) {
        EXPECT_LE(reads.back(), plan.least_piece) << "a small last";
      }
      EXPECT_TRUE(fault::Balanced());
    }
  }
}

// Every crafted animation, sound or refused by libwebp's demuxer for one
// reason each, and the encoder's own, from a file read in pieces of each
// kind: the answer of the same bytes from memory, where the demuxer
// decides; no handle is asked for where it refuses the file, and nothing is
// left held.
TEST(FilePicture, AnAnimationAnswersAsFromMemory) {
  TemporaryDirectory directory;
  const std::string path = directory.Path("animation.webp");
  for (const CraftedAnimation& animation : CraftedAnimations()) {
    SCOPED_TRACE(animation.name);
    ASSERT_TRUE(WriteFile(path, animation.bytes));
    const Answer expected = FromMemory(animation.bytes);
    EXPECT_EQ(expected.result == Success, animation.demuxed);
    for (const ReadPlan& pieces : {EveryByte, Uneven, DefaultReadPlan}) {
      SCOPED_TRACE(testing::Message() << "first read " << pieces.head);
      fault::Arm({});
      ExpectSameAnswer(FromFile(path, pieces), expected);
      if (!animation.demuxed) {
        EXPECT_EQ(fault::counts().local_allocated, 0) << "no bitmap for a refused animation";
      }
      EXPECT_TRUE(fault::Balanced());
    }
  }
}

// A clock for a medium whose reads take a tick a byte and whose moves take
// move ticks each, as the fault seam counts them.
struct SeekingMedium {
  static inline int64_t move = 0;
  static int64_t Ticks() {
    return static_cast<int64_t>(fault::counts().bytes_read) + fault::counts().moves * move;
  }
};

// An animation of large frames, laid out sparse: its first frame whole, the
// others their headers and the 10 bytes of bitstream the demuxer reads. Its
// picture from a file reads the head, the first frame's chunks and every
// frame's headers, holding no more than the first frame's chunks and a
// window for the headers. Where a move costs less than a frame's reading
// (the system's cache, an SSD, a share), it moves over each frame's data;
// where it costs more (a spinning disk), it reads through it, moving once
// to learn so. So too where the first frame is small and lies in the head,
// which no read is timed for: a piece of the first gap is read to time one.
TEST(FilePicture, AnAnimationOfLargeFramesIsReadAsItsHeadersAndFirstFrame) {
  const Bytes frame_chunk = ChunkOf(EncodeLossy(MakePattern(640, 480, false), 100), "VP8 ");
  const Bytes small_chunk = ChunkOf(EncodeLossy(MakePattern(16, 16, false)), "VP8 ");
  constexpr int Frames = 24;
  constexpr size_t Kept =
      ChunkHeaderSize + FrameHeaderSize + ChunkHeaderSize + Vp8FrameHeaderSize;
  const uint64_t frame_size = ChunkHeaderSize + FrameHeaderSize + frame_chunk.size();
  ASSERT_GT(frame_size, 8 * DefaultReadPlan.head);
  const struct {
    const char* name;
    Layout layout;
    uint64_t first_frame_end;
  } animations[] = {
      {"a large first frame", AnimationLayout(frame_chunk, false, 640, 480, Frames, Kept),
       FramesAt + frame_size},
      {"a small first frame",
       AnimationLayout(frame_chunk, false, 640, 480, Frames, Kept, {small_chunk, 16, 16}),
       FramesAt + ChunkHeaderSize + FrameHeaderSize + small_chunk.size()},
  };
  const struct {
    const char* name;
    int64_t move;  // ticks, a tick a byte read
    bool reads_through;
  } media[] = {
      {"moves cost nothing", 0, false},
      {"a move costs a tenth of a frame's reading", static_cast<int64_t>(frame_size / 10), false},
      {"a move costs a megabyte's reading", 1'000'000, true},
  };
  TemporaryDirectory directory;
  const std::string path = directory.Path("large.webp");
  for (const auto& animation : animations) {
    ASSERT_TRUE(WriteLaidOut(path, animation.layout.size, animation.layout.pieces));
    const Answer from_memory = FromMapping(path);
    ASSERT_EQ(from_memory.result, Success);
    for (const auto& medium : media) {
      SCOPED_TRACE(testing::Message() << animation.name << ", " << medium.name);
      ReadPlan plan = DefaultReadPlan;
      plan.clock = SeekingMedium::Ticks;
      SeekingMedium::move = medium.move;
      fault::Arm({});
      ExpectSameAnswer(FromFile(path, plan), from_memory);
      const fault::Counts& counts = fault::counts();
      EXPECT_LE(counts.largest_heap_request, std::max<uint64_t>(frame_chunk.size() + FileTailSize,
                                                                plan.most_skimmed))
          << "the first frame's chunks, or the window";
      if (medium.reads_through) {
        EXPECT_LE(counts.moves, 1);
        EXPECT_LE(counts.bytes_read, animation.layout.size);
      } else {
        EXPECT_LE(counts.moves, Frames);
        EXPECT_LE(counts.bytes_read, animation.first_frame_end + uint64_t{Frames} * 2 * plan.head);
      }
      EXPECT_TRUE(fault::Balanced());
      // Each read and each move of the load failed in turn: FileError, and
      // nothing held.
      const int reads = counts.reads;
      const int moves = counts.moves;
      for (int n = 1; n <= reads + moves; ++n) {
        SCOPED_TRACE(testing::Message() << (n <= reads ? "read " : "move ")
                                        << (n <= reads ? n : n - reads) << " fails");
        fault::Plan fails;
        (n <= reads ? fails.fail_read_call : fails.fail_move_call) = n <= reads ? n : n - reads;
        fault::Arm(fails);
        EXPECT_EQ(FromFile(path, plan).result, FileError);
        EXPECT_TRUE(fault::Balanced());
      }
    }
  }
}

}  // namespace
