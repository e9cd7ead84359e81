// Information from a file: the loader reads a head of the file and, where
// libwebp's header reading goes beyond it, a window where it looks next.
// Its answers, code and record, are those of the same bytes in memory for
// every input, it reads no more of a large file than the bytes the answer
// depends on, and its failures are a whole-file read's.
#include <gtest/gtest.h>
#include <webp/decode.h>

#include <cstring>
#include <initializer_list>
#include <ostream>
#include <stdexcept>
#include <string>

#include "loader/load_picture.h"
#include "tests/support/crafted_container.h"
#include "tests/support/fault_injection.h"
#include "tests/support/hostile_inputs.h"
#include "tests/support/laid_out_file.h"
#include "tests/unit/linked_entries.h"
#include "tools/little_endian.h"

namespace {

constexpr size_t Head = HeadReadSize;

Bytes Followed(Bytes bytes, size_t more) {
  bytes.resize(bytes.size() + more, 0xEE);
  return bytes;
}

Bytes Cut(const Bytes& bytes, size_t size) { return Bytes(bytes.data(), bytes.data() + size); }

struct Answer {
  int32_t result;
  PictureInfoRecord record;
};

bool operator==(const Answer& a, const Answer& b) {
  return a.result == b.result && memcmp(&a.record, &b.record, sizeof a.record) == 0;
}

std::ostream& operator<<(std::ostream& out, const Answer& answer) {
  return out << "result " << answer.result << ", " << answer.record.width << " x "
             << answer.record.height << " x " << answer.record.colour_depth;
}

// The record starts filled with 0xAB, so that what is left unwritten counts.
Answer InformationFromFile(const std::string& path, bool wide) {
  Answer answer{};
  memset(&answer.record, 0xAB, sizeof answer.record);
  answer.result = wide ? GetPictureInfoW(Utf16(path).c_str(), 0, FileFlag, &answer.record)
                       : GetPictureInfo(path.c_str(), 0, FileFlag, &answer.record);
  return answer;
}

// size is passed as the host passes it, a 32-bit count.
Answer InfoFromMemory(const uint8_t* data, uint64_t size, bool wide) {
  Answer answer{};
  memset(&answer.record, 0xAB, sizeof answer.record);
  const auto count = static_cast<int32_t>(static_cast<uint32_t>(size));
  answer.result =
      wide ? GetPictureInfoW(reinterpret_cast<const char16_t*>(data), count, MemoryFlag,
                             &answer.record)
           : GetPictureInfo(reinterpret_cast<const char*>(data), count, MemoryFlag, &answer.record);
  return answer;
}

Answer InfoFromMemory(const Bytes& bytes, bool wide) {
  return InfoFromMemory(bytes.data(), bytes.size(), wide);
}

struct Input {
  std::string name;
  Bytes bytes;
  // The first Head bytes alone answer otherwise than the whole: only reading
  // on gets it right.
  bool head_alone_differs = false;
};

// Stills and animations as the encoder and muxer make them, and the hostile
// inputs, each as it is and followed by bytes that take it past the head.
std::vector<Input> FixturesAndHostileInputs() {
  const Bytes frame = EncodeLossy(MakePattern(20, 12, false));
  std::vector<Input> inputs = {
      {"lossy opaque", EncodeLossy(MakePattern(33, 17, false))},
      {"lossy with alpha", EncodeLossy(MakePattern(33, 17, true))},
      {"lossless opaque", EncodeLossless(MakePattern(1, 9, false))},
      {"lossless with alpha", EncodeLossless(MakePattern(9, 1, true))},
      {"muxed animation", MuxAnimation(200, 200, {{frame, 10, 20}, {frame, 0, 0}})},
      {"encoded animation",
       EncodeAnimation({MakePattern(16, 16, true, 1), MakePattern(16, 16, true, 2)}, true)},
      {"lossless with a small colour profile and EXIF",
       WithMetadata(WithMetadata(EncodeLossless(MakePattern(12, 8, true)), "ICCP", Filler(600)),
                    "EXIF", Filler(300))},
      {"nineteen bytes with the signature",
       Bytes({'R', 'I', 'F', 'F', 11, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'L', 1, 0, 0})},
      {"a lossy chunk header with no frame", Riff({ChunkClaiming("VP8 ", 0, {})})},
      {"WEBX instead of WEBP", Bytes({'R', 'I', 'F', 'F', 12,  0,   0, 0, 'W', 'E',
                                      'B', 'X', 'V', 'P', '8', 'L', 0, 0, 0,   0})},
  };
  for (const HostileInput& hostile : HostileInputs())
    inputs.push_back({hostile.name, hostile.bytes});
  const size_t count = inputs.size();
  for (size_t i = 0; i < count; ++i) {
    inputs.push_back(
        {inputs[i].name + ", then 2 heads of bytes", Followed(inputs[i].bytes, 2 * Head)});
  }
  return inputs;
}

// Files whose header runs past the head: where libwebp, given only the head,
// would answer from the VP8X chunk alone, or read a bare bitstream's size as
// the head's.
std::vector<Input> HeadersPastTheHead() {
  const Bytes lossy = EncodeLossy(MakePattern(16, 16, false));
  const Bytes lossy_chunk = ChunkOf(lossy, "VP8 ");
  const Bytes lossless_chunk = ChunkOf(EncodeLossless(MakePattern(16, 16, true)), "VP8L");
  const Bytes alpha_chunk = ChunkOf(EncodeLossy(MakePattern(16, 16, true)), "ALPH");
  const Bytes big = Filler(2 * Head);
  std::vector<Input> inputs = {
      {"an unknown chunk of 2 heads ahead of the image",
       Riff({Vp8x(0x10, 16, 16), Chunk("ZZZZ", big), lossless_chunk})},
      {"the same with a canvas that disagrees with the image",
       Riff({Vp8x(0x10, 17, 16), Chunk("ZZZZ", big), lossless_chunk}), true},
      {"no alpha flag, an ALPH chunk behind 2 heads of other data",
       Riff({Vp8x(0, 16, 16), Chunk("ZZZZ", big), alpha_chunk, lossy_chunk}), true},
      {"an unknown chunk of 2 heads and no image", Riff({Vp8x(0, 16, 16), Chunk("ZZZZ", big)})},
      {"an unknown chunk claiming more than the RIFF holds",
       Riff({Vp8x(0, 16, 16), ChunkClaiming("ZZZZ", 8 * Head, big), lossless_chunk})},
      {"an animation flag, then 2 heads of frames to come",
       Riff({Vp8x(0x02, 16, 16), Chunk("ANIM", Bytes(6)), Chunk("ZZZZ", big)})},
  };

  // A bare lossy bitstream after the RIFF header: libwebp takes all the
  // data for its size, so its first partition, 3 heads long, fits in the
  // whole file of 4 heads and not in the head, nor in a file of 3 heads.
  Bytes bare(lossy_chunk.begin() + 8, lossy_chunk.end());
  const uint32_t partition = 3 * Head;
  const uint32_t tag = ReadLittleEndian(bare.data(), 3);
  const uint32_t retagged = (tag & 0x1F) | partition << 5;
  PutLittleEndian(bare.data(), retagged, 3);
  bare.resize(4 * Head - 12, 0);
  inputs.push_back(
      {"a bare bitstream whose first partition fits in the whole file", Riff({bare}), true});
  bare.resize(3 * Head - 12);
  inputs.push_back({"a bare bitstream whose first partition does not fit", Riff({bare})});

  // A colour profile that ends the image chunk's header (8 bytes) and frame
  // header (10 bytes) at each even offset around the head's end, with a
  // canvas that disagrees with the image: the whole file is refused, and so
  // is a head that holds all 18 bytes.
  for (int offset = -20; offset <= 2; offset += 2) {
    const size_t image_at = Head + offset;
    const Bytes profile = Filler(image_at - 12 - 18 - 8);
    inputs.push_back({"the image chunk at the head's end " + std::to_string(offset),
                      Riff({Vp8x(0x20, 17, 16), Chunk("ICCP", profile), lossy_chunk}),
                      offset > -18});
  }
  // An ALPH chunk that ends at the head's end, or 2 bytes past it, with no
  // alpha flag: only a whole ALPH chunk gives the picture alpha.
  for (int offset : {0, 2}) {
    const Bytes filler = Filler(Head + offset - alpha_chunk.size() - 12 - 18 - 8);
    inputs.push_back({"an ALPH chunk ending at the head's end " + std::to_string(offset),
                      Riff({Vp8x(0, 16, 16), Chunk("ZZZZ", filler), alpha_chunk, lossy_chunk}),
                      offset > 0});
  }
  return inputs;
}

TEST(InformationFromFile, AnswersAsTheSameBytesInMemoryThroughBothEntries) {
  TemporaryDirectory directory;
  const std::string path = directory.Path("picture.webp");
  std::vector<Input> inputs = FixturesAndHostileInputs();
  for (Input& input : HeadersPastTheHead()) inputs.push_back(std::move(input));
  for (const Input& input : inputs) {
    SCOPED_TRACE(testing::Message() << input.name << " (" << input.bytes.size() << " bytes)");
    ASSERT_TRUE(WriteFile(path, input.bytes));
    const Answer in_memory = InfoFromMemory(input.bytes, true);
    EXPECT_EQ(InfoFromMemory(input.bytes, false), in_memory);
    for (bool wide : {true, false}) {
      fault::Arm({});
      EXPECT_EQ(InformationFromFile(path, wide), in_memory) << (wide ? "wide" : "narrow");
      EXPECT_TRUE(fault::Balanced());
    }
    if (input.bytes.size() > Head) {
      const Answer head_alone = InfoFromMemory(Cut(input.bytes, Head), true);
      EXPECT_EQ(!(head_alone == in_memory), input.head_alone_differs)
          << "the head alone answers " << head_alone << ", the whole " << in_memory;
    }
  }
}

// As `webpmux -set icc` makes it: the profile ahead of the image, EXIF
// behind it. The answer needs the image chunk's header beyond the profile:
// the file's position moves past the profile, and a second head-sized read
// holds the header; neither the profile nor the EXIF is read.
TEST(InformationFromFile, AColourProfileOfOverAMegabyteIsSteppedOverToTheImage) {
  TemporaryDirectory directory;
  const std::string path = directory.Path("profiled.webp");
  const Bytes profile = Filler(1500 * 1000 + 1);  // odd: a pad byte follows
  const Bytes exif = Filler(size_t{2} * 1000 * 1000);
  const Bytes still = EncodeLossless(MakePattern(40, 30, true));
  const Bytes file = WithMetadata(WithMetadata(still, "ICCP", profile), "EXIF", exif);
  ASSERT_TRUE(WriteFile(path, file));

  fault::Arm({});
  const Answer answer = InformationFromFile(path, true);
  ASSERT_EQ(answer.result, Success);
  EXPECT_EQ(answer.record.width, 40);
  EXPECT_EQ(answer.record.height, 30);
  EXPECT_EQ(answer.record.colour_depth, 32);
  EXPECT_EQ(answer, InfoFromMemory(file, true));
  EXPECT_EQ(fault::counts().reads, 2);
  EXPECT_EQ(fault::counts().moves, 1);
  EXPECT_EQ(fault::counts().bytes_read, 2 * Head);
  EXPECT_EQ(fault::counts().largest_heap_request, Head + FileTailSize);
  EXPECT_TRUE(fault::Balanced());
}

// Multi-megabyte files whose header is in the head: the information reads
// the head, one read into one buffer, and no more; a picture load of the
// animation reads as far as its frames' headers, and of the still to its
// image chunk's end.
TEST(InformationFromFile, AMultiMegabyteFileIsAnsweredFromItsFirst4KiB) {
  ASSERT_EQ(Head, 4096u);
  TemporaryDirectory directory;
  const std::string path = directory.Path("large.webp");
  const Bytes lossless = EncodeLossless(MakePattern(1500, 1200, true), LosslessEffort::Least);
  const Bytes exif = Filler(size_t{3} * 1000 * 1000);
  const Input files[] = {
      {"lossless 1500 x 1200", lossless},
      {"lossy with 3 MB of EXIF behind the image",
       WithMetadata(EncodeLossy(MakePattern(64, 48, true)), "EXIF", exif)},
      {"animation with 3 MB of frames to come",
       Riff({Vp8x(0x02, 640, 480), Chunk("ANIM", Bytes(6)), Chunk("ANMF", exif)})},
  };
  for (const Input& input : files) {
    SCOPED_TRACE(input.name);
    ASSERT_GT(input.bytes.size(), 2000u * 1000);
    ASSERT_TRUE(WriteFile(path, input.bytes));
    fault::Arm({});
    const Answer answer = InformationFromFile(path, true);
    EXPECT_EQ(answer.result, Success);
    EXPECT_EQ(answer, InfoFromMemory(input.bytes, true));
    EXPECT_EQ(fault::counts().bytes_read, Head)
        << "the first 4 KiB, of " << input.bytes.size() << " bytes";
    EXPECT_EQ(fault::counts().reads, 1);
    EXPECT_EQ(fault::counts().heap_allocated, 1);
    EXPECT_TRUE(fault::Balanced());
  }
  fault::Arm({});
  PictureCall call = CallWithFile(LinkedEntries(), Entry::GetPicture, true, path);
  EXPECT_EQ(call.result, CallWithMemory(LinkedEntries(), Entry::GetPicture, true, files[2].bytes).result);
  EXPECT_EQ(fault::counts().bytes_read, Head) << "an animation is read as far as its headers";
  if (call.result == Success) ReleaseHandles(&call, LocalRelease);

  ASSERT_TRUE(WriteFile(path, lossless));
  const uint64_t image_end = ImageChunkEnd(lossless);
  for (Entry entry : {Entry::GetPicture, Entry::GetPreview}) {
    fault::Arm({});
    PictureCall picture = CallWithFile(LinkedEntries(), entry, true, path);
    ASSERT_EQ(picture.result, Success);
    EXPECT_EQ(fault::counts().bytes_read, image_end) << "to its image chunk's end";
    ReleaseHandles(&picture, LocalRelease);
    EXPECT_TRUE(fault::Balanced());
  }
}

// A host's record need be aligned for 4 bytes only, though the record's type
// asks for 8: written there, from memory or from a file, it holds the bytes
// of an aligned one, and the bytes around it are left alone.
TEST(InformationFromFile, ARecordAlignedForFourBytesGetsTheBytesOfAnAlignedOne) {
  TemporaryDirectory directory;
  const std::string path = directory.Path("picture.webp");
  for (const Bytes& picture :
       {EncodeLossy(MakePattern(33, 17, true)), EncodeLossless(MakePattern(9, 1, false))}) {
    ASSERT_TRUE(WriteFile(path, picture));
    const Answer aligned = InfoFromMemory(picture, true);
    ASSERT_EQ(aligned.result, Success);
    const auto size = static_cast<int32_t>(picture.size());
    for (bool from_file : {false, true}) {
      SCOPED_TRACE(from_file ? "from a file" : "from memory");
      alignas(8) uint8_t buffer[4 + sizeof(PictureInfoRecord) + 4];
      memset(buffer, 0xAB, sizeof buffer);
      auto* record = reinterpret_cast<PictureInfoRecord*>(buffer + 4);
      const int32_t result =
          from_file ? GetPictureInfoW(Utf16(path).c_str(), 0, FileFlag, record)
                    : GetPictureInfoW(reinterpret_cast<const char16_t*>(picture.data()), size,
                                      MemoryFlag, record);
      EXPECT_EQ(result, Success);
      EXPECT_EQ(memcmp(buffer + 4, &aligned.record, sizeof aligned.record), 0);
      EXPECT_EQ(Bytes(buffer, buffer + 4), Bytes(4, 0xAB));
      EXPECT_EQ(Bytes(buffer + 36, buffer + 40), Bytes(4, 0xAB));
    }
  }
}

// The same bytes in memory, the file mapped; the loader's answer, checked
// against libwebp's own reading of the whole mapping (WebPGetFeatures).
Answer InfoFromMapping(const std::string& path) {
  const MappedFile mapped(path);
  const Answer answer = InfoFromMemory(mapped.data(), mapped.size(), true);
  WebPBitstreamFeatures features;
  const bool accepted =
      mapped.size() >= 20 && memcmp(mapped.data(), "RIFF", 4) == 0 &&
      memcmp(mapped.data() + 8, "WEBP", 4) == 0 &&
      WebPGetFeatures(mapped.data(), static_cast<size_t>(mapped.size()), &features) == VP8_STATUS_OK;
  EXPECT_EQ(answer.result, accepted ? Success : BrokenData) << "libwebp's answer";
  if (accepted && answer.result == Success) {
    EXPECT_EQ(answer.record.width, features.width);
    EXPECT_EQ(answer.record.height, features.height);
    EXPECT_EQ(answer.record.colour_depth, features.has_alpha ? 32 : 24);
  }
  return answer;
}

Bytes AnotherVersion(Bytes lossless_bitstream) {
  lossless_bitstream[4] |= 0x20;  // the version bits, above width, height and alpha
  return lossless_bitstream;
}

// Layouts whose answer depends on sizes and a few headers, not on the bytes
// between them, in files of up to 4 GiB - 257 bytes (the most a load takes).
// Each is answered as the mapped file in memory is, with at most the stated
// reads, each of one head into the one buffer: the chunks' contents, the
// alpha data's among them, are stepped over, and what sizes alone decide is
// decided from the first head.
TEST(InformationFromFile, HostileLayoutsCostTheirHeadersAndNotTheirSize) {
  const Bytes lossy = EncodeLossy(MakePattern(37, 23, false));
  const Bytes lossy_chunk = ChunkOf(lossy, "VP8 ");
  const Bytes lossless_chunk = ChunkOf(EncodeLossless(MakePattern(37, 23, true)), "VP8L");
  const Bytes bare_lossy(lossy_chunk.begin() + 8, lossy_chunk.end());
  const Bytes bare_lossless(lossless_chunk.begin() + 8, lossless_chunk.end());
  const auto whole = [](uint64_t size) { return static_cast<uint32_t>(size - 8); };
  const auto at = [](uint64_t offset, const Bytes& bytes) { return Placed{offset, bytes}; };
  const Bytes vp8x_alpha = Vp8x(0x10, 37, 23), vp8x = Vp8x(0, 37, 23);
  const uint32_t big = 0x7FFFFFF0;  // an unknown or alpha chunk of 2 GiB, at offset 30
  const uint64_t behind_big = 30 + 8 + big;
  const struct {
    const char* name;
    uint64_t size;
    std::vector<Placed> pieces;
    int32_t result;
    int reads;
  } layouts[] = {
      {"an EXIF chunk claiming 0xFFFFFF00 bytes, running past the file",
       LargestFile,
       {at(0, Join({RiffHeader(0xFFFFFFF6), vp8x_alpha, ChunkHeader("EXIF", 0xFFFFFF00)}))},
       Success,
       1},
      {"the same in a file of 256 MiB",
       256 << 20,
       {at(0, Join({RiffHeader(0xFFFFFFF6), vp8x_alpha, ChunkHeader("EXIF", 0xFFFFFF00)}))},
       Success,
       1},
      {"a RIFF size of 30, a 5000-byte chunk behind it",
       GiB,
       {at(0, Join({RiffHeader(30), vp8x, ChunkHeader("ZZZZ", 5000)}))},
       BrokenData,
       1},
      {"a chunk size above the format's maximum",
       LargestFile,
       {at(0, Join({RiffHeader(whole(LargestFile)), vp8x, ChunkHeader("ZZZZ", 0xFFFFFFF7)}))},
       BrokenData,
       1},
      {"a bare lossy bitstream straight after the RIFF header",
       LargestFile,
       {at(0, Join({RiffHeader(whole(LargestFile)), bare_lossy}))},
       Success,
       1},
      {"a bare lossless bitstream straight after the RIFF header",
       LargestFile,
       {at(0, Join({RiffHeader(whole(LargestFile)), bare_lossless}))},
       Success,
       1},
      {"the same with a version other than 0: neither lossless nor lossy",
       LargestFile,
       {at(0, Join({RiffHeader(whole(LargestFile)), AnotherVersion(bare_lossless)}))},
       BrokenData,
       1},
      {"an image chunk claiming more than the RIFF size",
       2 * GiB,
       {at(0, Join({RiffHeader(100), ChunkHeader("VP8L", 89)}))},
       BrokenData,
       1},
      {"a 2 GiB ALPH chunk ahead of the image, no alpha flag",
       behind_big + lossy_chunk.size(),
       {at(0, Join({RiffHeader(whole(behind_big + lossy_chunk.size())), vp8x,
                    ChunkHeader("ALPH", big)})),
        at(behind_big, lossy_chunk)},
       Success,
       2},
      {"the same ALPH chunk and no image: the canvas, with alpha",
       behind_big + 4,
       {at(0, Join({RiffHeader(whole(LargestFile)), vp8x, ChunkHeader("ALPH", big)}))},
       Success,
       1},
      {"the same ALPH chunk running 1 byte past the file's end",
       behind_big - 1,
       {at(0, Join({RiffHeader(whole(LargestFile)), vp8x, ChunkHeader("ALPH", big)}))},
       Success,
       1},
      {"a chunk ending 4 bytes short of the file's end",
       behind_big + 4,
       {at(0, Join({RiffHeader(whole(LargestFile)), vp8x, ChunkHeader("ICCP", big)}))},
       Success,
       1},
      {"three unknown chunks of 1 GiB ahead of a lossless image",
       30 + 3 * (GiB + 8) + 100,
       {at(0, Join({RiffHeader(whole(LargestFile)), vp8x, ChunkHeader("ZZZZ", GiB)})),
        at(30 + GiB + 8, ChunkHeader("YYYY", GiB)),
        at(30 + 2 * (GiB + 8), ChunkHeader("XXXX", GiB)), at(30 + 3 * (GiB + 8), lossless_chunk)},
       Success,
       4},
      {"a canvas that disagrees with the image behind 2 GiB",
       behind_big + lossy_chunk.size(),
       {at(0, Join({RiffHeader(whole(LargestFile)), Vp8x(0, 38, 23), ChunkHeader("ICCP", big)})),
        at(behind_big, lossy_chunk)},
       BrokenData,
       2},
      {"an image chunk behind 2 GiB claiming more than the RIFF holds",
       behind_big + 100,
       {at(0, Join({RiffHeader(behind_big + 20), vp8x, ChunkHeader("ICCP", big)})),
        at(behind_big, lossless_chunk)},
       BrokenData,
       2},
  };
  TemporaryDirectory directory;
  const std::string path = directory.Path("hostile.webp");
  for (const auto& layout : layouts) {
    SCOPED_TRACE(testing::Message() << layout.name << " (" << layout.size << " bytes)");
    ASSERT_TRUE(WriteLaidOut(path, layout.size, layout.pieces));
    const Answer in_memory = InfoFromMapping(path);
    EXPECT_EQ(in_memory.result, layout.result);
    fault::Arm({});
    EXPECT_EQ(InformationFromFile(path, true), in_memory);
    EXPECT_LE(fault::counts().reads, layout.reads);
    EXPECT_LE(fault::counts().bytes_read, layout.reads * Head);
    EXPECT_EQ(fault::counts().largest_heap_request, Head + FileTailSize);
    EXPECT_TRUE(fault::Balanced());
  }
}

// The failures of a file read answer as a whole-file read's, whether the
// file is shorter than the head, read in its head only or past a profile; the
// record is left as passed and nothing is held.
TEST(InformationFromFile, EachFailureOfTheReadAnswersItsCode) {
  TemporaryDirectory directory;
  const Input files[] = {
      {"shorter than the head", EncodeLossless(MakePattern(7, 5, true))},
      {"answered from the head", Followed(EncodeLossless(MakePattern(7, 5, true)), 3 * Head)},
      {"read past a profile",
       WithMetadata(EncodeLossless(MakePattern(7, 5, true)), "ICCP", Filler(5 * Head))},
  };
  fault::Plan second_read_fails, move_fails;
  second_read_fails.fail_read_call = 2;
  move_fails.fail_move_call = 1;
  const fault::ReadFault read_on_faults[] = {
      {"the read past the profile fails", second_read_fails, FileError, false},
      {"the move past the profile fails", move_fails, FileError, false},
  };
  for (const Input& file : files) {
    const std::string path = directory.Path("picture.webp");
    ASSERT_TRUE(WriteFile(path, file.bytes));
    std::vector<fault::ReadFault> all = fault::ReadFaults();
    if (file.name == std::string("read past a profile"))
      all.insert(all.end(), std::begin(read_on_faults), std::end(read_on_faults));
    for (const fault::ReadFault& row : all) {
      SCOPED_TRACE(testing::Message() << file.name << ": " << row.name);
      for (bool wide : {true, false}) {
        fault::Arm(row.plan);
        const Answer answer = InformationFromFile(path, wide);
        EXPECT_EQ(answer.result, row.result);
        EXPECT_EQ(answer.record.width, static_cast<int32_t>(0xABABABAB)) << "record untouched";
        EXPECT_TRUE(fault::Balanced()) << "the file closed and every buffer released once";
      }
    }
  }
}

// A file that shrank before its read past a profile ends where that read
// comes up short, or, where it delivers nothing, at the furthest byte read
// before it (the head's end): the walk starts again on the bytes there are,
// and answers as those bytes in memory do (here the canvas, the image chunk
// cut off), for a lossless still and a lossy one (whose frame header is 10
// bytes).
TEST(InformationFromFile, AFileFoundShorterPastTheHeadIsTheBytesItHolds) {
  TemporaryDirectory directory;
  const std::string path = directory.Path("profiled.webp");
  const size_t image_at = 12 + 18 + 8 + 5 * Head;
  for (const Bytes& still :
       {EncodeLossless(MakePattern(7, 5, true)), EncodeLossy(MakePattern(7, 5, false))}) {
    const Bytes file = WithMetadata(still, "ICCP", Filler(5 * Head));
    ASSERT_EQ(memcmp(&file[image_at], "VP8", 3), 0);
    ASSERT_TRUE(WriteFile(path, file));
    for (int delivered : {0, 3, 12, 17}) {
      SCOPED_TRACE(testing::Message() << (file[image_at + 3] == 'L' ? "lossless" : "lossy")
                                      << ": the read past the profile delivers " << delivered);
      fault::Plan shrank;
      shrank.cut_read_call = 2;
      shrank.deliver_at_most = delivered;
      fault::Arm(shrank);
      const size_t found = delivered == 0 ? Head : image_at + delivered;
      EXPECT_EQ(InformationFromFile(path, true), InfoFromMemory(Cut(file, found), true));
      EXPECT_TRUE(fault::Balanced());
    }
  }
  // A first read cut to 15 bytes: the file is too short to be WebP, and is
  // refused with no other read or move.
  ASSERT_TRUE(WriteFile(path, EncodeLossless(MakePattern(7, 5, true))));
  fault::Plan cut;
  cut.cut_read_call = 1;
  cut.deliver_at_most = 15;
  fault::Arm(cut);
  EXPECT_EQ(InformationFromFile(path, true).result, BrokenData);
  EXPECT_EQ(fault::counts().reads, 1);
  EXPECT_EQ(fault::counts().moves, 0);
  EXPECT_TRUE(fault::Balanced());
}

// A file cut to its first 4 KiB once that read has returned: the read at
// the image's header, past an ALPH chunk that runs past 4 KiB, gets nothing,
// and the walk starts again on the 4 KiB the file holds. There the ALPH
// chunk is cut short, and with no alpha flag the picture is opaque, as
// those bytes are in memory; the file had alpha, from its ALPH chunk. The
// picture load answers as those bytes do too.
TEST(InformationFromFile, AFileCutWhileItIsReadIsAnsweredForTheBytesItHeld) {
  TemporaryDirectory directory;
  const std::string path = directory.Path("cut.webp");
  Bytes file = EncodeLossyWithRawAlpha(MakePattern(64, 64, true));
  ASSERT_EQ(ChunkAt(file, "ALPH"), 30u);
  ASSERT_GT(ChunkAt(file, "VP8 "), Head) << "the ALPH chunk runs past the head";
  file[20] &= static_cast<uint8_t>(~0x10);  // no alpha flag
  ASSERT_TRUE(WriteFile(path, file));
  ASSERT_EQ(InfoFromMemory(file, true).record.colour_depth, 32);
  const Answer held = InfoFromMemory(Cut(file, Head), true);
  ASSERT_EQ(held.result, Success);
  ASSERT_EQ(held.record.colour_depth, 24);

  fault::Plan cut;
  cut.cut_read_call = 2;
  cut.deliver_at_most = 0;
  fault::Arm(cut);
  EXPECT_EQ(InformationFromFile(path, true), held);
  EXPECT_TRUE(fault::Balanced());

  fault::Arm(cut);
  PictureCall picture = CallWithFile(LinkedEntries(), Entry::GetPicture, true, path);
  PictureCall from_memory =
      CallWithMemory(LinkedEntries(), Entry::GetPicture, true, Cut(file, Head));
  EXPECT_EQ(picture.result, from_memory.result);
  EXPECT_EQ(picture.result, BrokenData) << "the image chunk lies past what the file holds";
  EXPECT_TRUE(fault::Balanced());
}

// An answer the walk reached on the size a file no longer has is not kept:
// a bare lossy bitstream whose first read ends before its first partition
// does is refused, as those bytes are in memory (libwebp takes no first
// partition as long as the data), though its frame header read well against
// the size queried.
TEST(InformationFromFile, AnAnswerForTheSizeTheFileHadIsNotKept) {
  TemporaryDirectory directory;
  const std::string path = directory.Path("bare.webp");
  const Bytes bare = BareBitstream(EncodeLossy(MakePattern(64, 48, false)));
  ASSERT_TRUE(WriteFile(path, bare));
  // The frame tag's top 19 bits; the bitstream is all the data behind the
  // RIFF header.
  const uint32_t first_partition = ReadLittleEndian(&bare[12], 3) >> 5;
  const size_t cut = 12 + first_partition;
  ASSERT_LT(cut, bare.size());
  const Answer shorter = InfoFromMemory(Cut(bare, cut), true);
  ASSERT_EQ(shorter.result, BrokenData);
  ASSERT_EQ(InfoFromMemory(bare, true).result, Success);
  fault::Plan shrank;
  shrank.cut_read_call = 1;
  shrank.deliver_at_most = static_cast<int64_t>(cut);
  fault::Arm(shrank);
  EXPECT_EQ(InformationFromFile(path, true), shorter);
  EXPECT_TRUE(fault::Balanced());
}

}  // namespace
