// The loader's input acquisition, gate, information answer and single
// ending, with failures injected at every step.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "loader/file/file_reader.h"
#include "loader/load_picture.h"
#include "loader/source_data.h"
#include "tests/support/fault_injection.h"
#include "tests/support/laid_out_file.h"
#include "tests/unit/linked_entries.h"

namespace {

// The table the shared host-call helpers call through; tests that need an odd flag, no callback or
// a chosen progress answer call the entries directly. Those that inject or count follow one order:
// fault::Arm sets the plan and starts the counts again, the load runs, its result, reports and
// out-parameters are compared, returned handles are released, and only then can fault::Balanced
// hold.
const PluginEntries plugin = LinkedEntries();

// Takes the size apart from the text because the headers hold zero bytes, at which a conversion by
// string length would stop.
Bytes Crafted(const char* text, size_t size) { return Bytes(text, text + size); }

// Data that the gate must refuse, each for its own reason.
struct Refused {
  const char* name;
  Bytes data;
};

std::vector<Refused> RefusedData() {
  // Cutting this file at 22 bytes leaves the 12-byte RIFF header, the 8-byte chunk header and two
  // bytes of the lossless header's five, so the signature is there but the size fields are not
  // complete. In the crafted rows the RIFF size agrees with the length (0x0b is 19 - 8, 0x0c is 20
  // - 8), so that it is not what gets them refused.
  const Bytes lossless = EncodeLossless(MakePattern(8, 8, false));
  return {
      {"empty", {}},
      {"nineteen bytes with the signature", Crafted("RIFF\x0b\0\0\0WEBPVP8L\x01\0\0", 19)},
      {"WEBX instead of WEBP", Crafted("RIFF\x0c\0\0\0WEBXVP8L\0\0\0\0", 20)},
      {"no RIFF", Crafted("RIFX\x0c\0\0\0WEBPVP8L\0\0\0\0", 20)},
      {"a lossy chunk header with no frame", Crafted("RIFF\x0c\0\0\0WEBPVP8 \x00\0\0\0", 20)},
      {"a lossless file whose header is cut", Bytes(lossless.begin(), lossless.begin() + 22)},
  };
}

TEST(Gate, RefusesDataThatIsNotWebpWithBothReports) {
  for (const Refused& refused : RefusedData()) {
    SCOPED_TRACE(refused.name);
    PictureInfoRecord record;
    // A fill that no answer would produce, so that any field the refused load writes shows up in
    // the comparison with the copy taken here.
    memset(&record, 0xAB, sizeof record);
    const PictureInfoRecord before = record;
    EXPECT_EQ(
        plugin.GetPictureInfoW(reinterpret_cast<const char16_t*>(refused.data.data()),
                               static_cast<int32_t>(refused.data.size()), MemoryFlag, &record),
        BrokenData);
    EXPECT_EQ(memcmp(&record, &before, sizeof record), 0) << "the record must stay as passed";

    fault::Arm({});
    PictureCall call = CallWithMemory(plugin, Entry::GetPicture, true, refused.data);
    EXPECT_EQ(call.result, BrokenData);
    // Refused data still gets both reports, since the input was in hand when the gate turned it
    // down. Loads that never get their input, such as one of a missing file, make none.
    EXPECT_EQ(call.progress, BothReports(&call));
    EXPECT_EQ(call.header, StaleHeader) << "out-parameters untouched";
    EXPECT_EQ(call.bits, StaleBits);
    // The gate comes before the first LocalAlloc, which is also why the stale out-parameters
    // survive: they are cleared only once handles are being made.
    EXPECT_EQ(fault::counts().local_allocated, 0);
  }
}

struct InfoCase {
  const char* name;
  Bytes data;
  int32_t width;
  int32_t height;
  // 24 for an opaque picture, 32 for one with alpha.
  int16_t depth;
};

TEST(PictureInfo, AnswersSizeAndDepthFromTheHeaderFeatures) {
  const Bytes opaque_frame = EncodeLossy(MakePattern(100, 50, false));
  const Bytes alpha_frame = EncodeLossless(MakePattern(20, 20, true));
  // The last row can be worked out by hand. After the signature byte 0x2f, the bytes 02 c0 00 00
  // read as the little-endian number 0xC002. Its low 14 bits are 2, the width less one, so 3; the
  // next 14 bits are 3, the height less one, so 4; the alpha bit above them is clear, so the depth
  // is 24. In the animation row the frames are smaller than the canvas and the first is opaque, so
  // an answer taken from the first frame would differ in both size and depth.
  const InfoCase cases[] = {
      {"lossy opaque", EncodeLossy(MakePattern(33, 17, false)), 33, 17, 24},
      {"lossy with alpha", EncodeLossy(MakePattern(33, 17, true)), 33, 17, 32},
      {"lossless opaque", EncodeLossless(MakePattern(1, 9, false)), 1, 9, 24},
      {"lossless with alpha", EncodeLossless(MakePattern(9, 1, true)), 9, 1, 32},
      {"animation: the canvas, and alpha from the file's flag",
       MuxAnimation(200, 200, {{opaque_frame, 10, 20}, {alpha_frame, 0, 0}}), 200, 200, 32},
      {"the 20-byte minimum: a bare lossless header for 3 x 4",
       Crafted("RIFF\x0c\0\0\0WEBP\x2f\x02\xc0\0\0\0\0\0", 20), 3, 4, 24},
  };
  for (const InfoCase& info : cases) {
    SCOPED_TRACE(info.name);
    PictureInfoRecord record;
    memset(&record, 0xAB, sizeof record);
    ASSERT_EQ(plugin.GetPictureInfoW(reinterpret_cast<const char16_t*>(info.data.data()),
                                     static_cast<int32_t>(info.data.size()), MemoryFlag, &record),
              Success);
    EXPECT_EQ(record.left, 0);
    EXPECT_EQ(record.top, 0);
    EXPECT_EQ(record.width, info.width);
    EXPECT_EQ(record.height, info.height);
    EXPECT_EQ(record.x_density, 96);
    EXPECT_EQ(record.y_density, 96);
    EXPECT_EQ(record.colour_depth, info.depth);
    EXPECT_EQ(record.info, nullptr);
    // The fields up to colour_depth end at byte 21 and info starts at byte 24, so bytes 22 and 23
    // belong to no field. They keep the fill only if the loader writes field by field; clearing or
    // copying the record as a whole would fail here.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    EXPECT_EQ(bytes[22], 0xAB) << "the alignment gap is not written";
    EXPECT_EQ(bytes[23], 0xAB);
  }
}

TEST(Progress, IsReportedTwiceAndCannotStopTheLoad) {
  const Bytes still = EncodeLossless(MakePattern(4, 4, false));
  PictureCall call;
  call.progress_answer = 1;  // a host that asks to stop
  call.result = GetPictureW(reinterpret_cast<const char16_t*>(still.data()),
                            static_cast<int32_t>(still.size()), MemoryFlag, &call.header,
                            &call.bits, RecordProgress, ProgressOpaque(&call));
  EXPECT_EQ(call.result, Success);
  EXPECT_EQ(call.progress, BothReports(&call));
  // A successful load leaves both handles with the caller, who has to free them.
  ReleaseHandles(&call, LocalRelease);

  // Without a callback the load is the same.
  HLOCAL header = nullptr, bits = nullptr;
  EXPECT_EQ(GetPictureW(reinterpret_cast<const char16_t*>(still.data()),
                        static_cast<int32_t>(still.size()), MemoryFlag, &header, &bits, nullptr, 0),
            Success);
  LocalFree(header);
  LocalFree(bits);
}

TEST(InputKind, OnlyTheLowThreeBitsCountAndKindsTwoToSevenAreRefused) {
  TemporaryDirectory directory;
  const std::string path = directory.Path("picture.webp");
  ASSERT_TRUE(WriteFile(path, EncodeLossless(MakePattern(5, 3, true))));
  const std::u16string wide = Utf16(path);
  PictureInfoRecord record{};
  // The kind is the flag's low three bits: 0x10 & 7 is 0, a file.
  EXPECT_EQ(GetPictureInfoW(wide.c_str(), 0, 0x10, &record), Success) << "0x10 is file input";
  EXPECT_EQ(record.width, 5);
  // The narrow entries mask the flag too, so the path is widened first.
  for (uint32_t flag : {0x10u, 0xFFFFFFF8u}) {
    SCOPED_TRACE(flag);
    record = {};
    EXPECT_EQ(GetPictureInfo(path.c_str(), 0, flag, &record), Success);
    EXPECT_EQ(record.width, 5);
    fault::Arm({});
    HLOCAL header = nullptr, bits = nullptr;
    const int32_t result = GetPicture(path.c_str(), 0, flag, &header, &bits, nullptr, 0);
    EXPECT_EQ(result, Success);
    // The handles are the caller's only after a success. They have to be freed before the balance
    // is checked, as a handle still held would count against it.
    if (result == Success) {
      LocalFree(header);
      LocalFree(bits);
    }
    EXPECT_TRUE(fault::Balanced());
  }

  // 0xFA & 7 is 2, so the high bits do not rescue a refused kind any more than they spoil a good
  // one.
  for (uint32_t flag : {2u, 3u, 7u, 0xFAu}) {
    SCOPED_TRACE(flag);
    fault::Arm({});
    PictureCall call;
    call.header = StaleHeader;
    call.bits = StaleBits;
    call.result = GetPictureW(wide.c_str(), 0, flag, &call.header, &call.bits, RecordProgress,
                              ProgressOpaque(&call));
    EXPECT_EQ(call.result, NotImplemented);
    // The kind is judged before any input is fetched, so not even the first report is made.
    EXPECT_TRUE(call.progress.empty());
    EXPECT_EQ(call.header, StaleHeader);
    EXPECT_EQ(call.bits, StaleBits);
    // Neither count can be negative, so a sum of zero means both are. The path names a good
    // picture, so a loader that went on to open it would be caught here.
    EXPECT_EQ(fault::counts().files_opened + fault::counts().heap_allocated, 0);
    memset(&record, 0xAB, sizeof record);
    EXPECT_EQ(GetPictureInfoW(wide.c_str(), 0, flag, &record), NotImplemented);
    EXPECT_EQ(record.width, static_cast<int32_t>(0xABABABAB));
  }
}

TEST(MemoryInput, IsDecodedWhereTheHostHoldsIt) {
  const Bytes still = EncodeLossless(MakePattern(6, 2, false));
  fault::Arm({});
  PictureCall call = CallWithMemory(plugin, Entry::GetPicture, true, still);
  ASSERT_EQ(call.result, Success);
  // The two returned handles come from LocalAlloc, which is counted apart, so this stays at zero
  // although the load allocates them.
  EXPECT_EQ(fault::counts().heap_allocated, 0) << "no copy of the host's bytes";
  EXPECT_EQ(fault::counts().files_opened, 0);
  ReleaseHandles(&call, LocalRelease);
  EXPECT_TRUE(fault::Balanced());
}

TEST(MemoryInput, OutParametersAfterAHandleFailure) {
  const Bytes still = EncodeLossless(MakePattern(7, 5, false));
  struct Row {
    const char* name;
    fault::Plan plan;
    HLOCAL bits_after;  // the header is always null
  };
  // The numbers say which call fails, counted from fault::Arm: the header's handle is made first
  // and the bits' second. Each out-parameter is cleared only when its own handle is due, so a
  // failure at the first leaves the bits stale, while a failure at the second finds both null. A
  // handle already made is released and its out-parameter is null again, so the host is never left
  // with one to free.
  fault::Plan header_fails, bits_fails, lock_fails;
  header_fails.fail_local_alloc = 1;
  bits_fails.fail_local_alloc = 2;
  lock_fails.fail_local_lock = 2;
  for (const Row& row : {Row{"header", header_fails, StaleBits}, Row{"bits", bits_fails, nullptr},
                         Row{"lock", lock_fails, nullptr}}) {
    SCOPED_TRACE(row.name);
    fault::Arm(row.plan);
    PictureCall call = CallWithMemory(plugin, Entry::GetPicture, true, still);
    EXPECT_EQ(call.result, OutOfMemory);
    EXPECT_EQ(call.header, nullptr);
    EXPECT_EQ(call.bits, row.bits_after);
    EXPECT_TRUE(fault::Balanced());
  }
}

// A size of 2 GiB is a count, not a negative number. The mapping reserves no
// memory and only the header at its start is written and read.
TEST(MemoryInput, ASizeWithTheTopBitSetIsUnsigned) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t length = 0x80000000u + page;
  void* mapping = mmap(nullptr, length, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mapping == MAP_FAILED) GTEST_SKIP() << "no 2 GiB mapping: " << strerror(errno);
  const Bytes still = EncodeLossless(MakePattern(7, 3, false));
  memcpy(mapping, still.data(), still.size());
  PictureInfoRecord record{};
  // As an int32_t this size is -2147483648. Compared as a signed number it would fall below the
  // smallest header and be refused as broken data. The zeros behind the still do no harm, as the
  // picture's own header gives the answer.
  EXPECT_EQ(GetPictureInfoW(static_cast<const char16_t*>(mapping),
                            static_cast<int32_t>(0x80000000u), MemoryFlag, &record),
            Success);
  EXPECT_EQ(record.width, 7);
  munmap(mapping, length);
}

// A file input under each fault: the picture's result, the reports, the
// information's result, and what is left.
struct FileFault {
  const char* name;
  fault::Plan plan;
  int32_t result;
  bool reports;         // whether both progress reports are made
  int32_t info_result;  // GetPictureInfoW, which allocates no handle
};

TEST(FileInput, EachFailureAnswersItsCodeAndReleasesEverything) {
  TemporaryDirectory directory;
  const std::string path = directory.Path("picture.webp");
  const Bytes still = EncodeLossless(MakePattern(7, 5, true));
  ASSERT_TRUE(WriteFile(path, still));
  std::vector<FileFault> faults;
  // The read faults come from a shared table. They strike both kinds of load alike, so the
  // information's expected result is the picture's, and the reports are expected just where the
  // input was held in spite of the fault.
  for (const fault::ReadFault& read : fault::ReadFaults()) {
    faults.push_back({read.name, read.plan, read.result, read.input_held, read.result});
  }
  // These strike after the input is held, so both reports are still due. The information load
  // makes no handle and never meets them, hence Success in its column.
  fault::Plan header_fails, bits_fails, header_lock_fails, bits_lock_fails;
  header_fails.fail_local_alloc = 1;
  bits_fails.fail_local_alloc = 2;
  header_lock_fails.fail_local_lock = 1;
  bits_lock_fails.fail_local_lock = 2;
  faults.insert(
      faults.end(),
      {
          {"the header handle cannot be had", header_fails, OutOfMemory, true, Success},
          {"the bits handle cannot be had", bits_fails, OutOfMemory, true, Success},
          {"the header handle cannot be locked", header_lock_fails, OutOfMemory, true, Success},
          {"the bits handle cannot be locked", bits_lock_fails, OutOfMemory, true, Success},
      });
  for (const FileFault& row : faults) {
    SCOPED_TRACE(row.name);
    for (Entry entry : {Entry::GetPicture, Entry::GetPreview}) {
      // Armed anew for each call, because the plan counts calls from here: without it the second
      // entry's allocations would be numbered on from the first's and miss the fault.
      fault::Arm(row.plan);
      PictureCall call = CallWithFile(plugin, entry, true, path);
      EXPECT_EQ(call.result, row.result);
      EXPECT_EQ(call.progress, row.reports ? BothReports(&call) : std::vector<ProgressReport>{});
      EXPECT_TRUE(fault::Balanced()) << "every file closed and every block released once";
    }
    fault::Arm(row.plan);
    PictureInfoRecord record;
    memset(&record, 0xAB, sizeof record);
    EXPECT_EQ(GetPictureInfoW(Utf16(path).c_str(), 0, FileFlag, &record), row.info_result);
    EXPECT_EQ(record.width, row.info_result == Success ? 7 : static_cast<int32_t>(0xABABABAB))
        << "the width on success, else the record as passed";
    EXPECT_TRUE(fault::Balanced());
  }
}

TEST(FileInput, MissingAndEmptyFiles) {
  TemporaryDirectory directory;
  fault::Arm({});
  PictureCall missing = CallWithFile(plugin, Entry::GetPicture, true, directory.Path("none.webp"));
  EXPECT_EQ(missing.result, FileError);
  EXPECT_TRUE(missing.progress.empty());
  EXPECT_TRUE(fault::Balanced());

  const std::string empty = directory.Path("empty.webp");
  ASSERT_TRUE(WriteFile(empty, {}));
  fault::Arm({});
  // Opening an empty file succeeds, so unlike the missing one it reaches the gate, which refuses
  // it as data and not as a file error.
  PictureCall call = CallWithFile(plugin, Entry::GetPicture, true, empty);
  EXPECT_EQ(call.result, BrokenData);
  EXPECT_EQ(call.progress, BothReports(&call));
  EXPECT_EQ(fault::counts().heap_allocated, 1) << "the zero tail alone is allocated";
  EXPECT_TRUE(fault::Balanced());

  fault::Arm({});
  // A directory in place of a file fails as a missing file does.
  PictureCall directory_call = CallWithFile(plugin, Entry::GetPicture, true, directory.Path(""));
  EXPECT_EQ(directory_call.result, FileError);
}

// Sparse files: the size is answered without reading any data, by the
// picture and the information loads alike, though the information would
// read only a head.
TEST(FileInput, FilesWhoseBufferWouldNotFitIn32BitsAreRefusedUnread) {
  TemporaryDirectory directory;
  const std::string path = directory.Path("huge.webp");
  // Either side of where a 32-bit size goes wrong: the first size just past the bound; 4 GiB - 1,
  // which fits by itself but not with the zero tail; 4 GiB, which cut to 32 bits would be 0 and
  // pass for an empty file; and 5 GiB, which would be cut to 1 GiB and pass for a smaller one.
  for (uint64_t size : {LargestFile + 1, 4 * GiB - 1, 4 * GiB, 5 * GiB}) {
    SCOPED_TRACE(size);
    ASSERT_TRUE(WriteSparseFile(path, size));
    fault::Arm({});
    PictureCall call = CallWithFile(plugin, Entry::GetPicture, true, path);
    EXPECT_EQ(call.result, OutOfMemory);
    // The size is refused before the input is held, so there is nothing to report.
    EXPECT_TRUE(call.progress.empty());
    EXPECT_EQ(fault::counts().reads, 0);
    EXPECT_EQ(fault::counts().heap_allocated, 0);
    EXPECT_TRUE(fault::Balanced());

    fault::Arm({});
    PictureInfoRecord record;
    EXPECT_EQ(GetPictureInfoW(Utf16(path).c_str(), 0, FileFlag, &record), OutOfMemory);
    EXPECT_EQ(fault::counts().reads, 0);
    EXPECT_EQ(fault::counts().heap_allocated, 0);
    EXPECT_TRUE(fault::Balanced());
  }
}

// The largest file whose buffer, with the zero tail, fits in 32 bits is
// allocated and read: the bound is exact. The read is cut to nothing, so the
// test neither reads nor touches 4 GiB.
TEST(FileInput, TheLargestFileWhoseBufferFitsIn32BitsIsRead) {
  TemporaryDirectory directory;
  const std::string path = directory.Path("largest.webp");
  ASSERT_TRUE(WriteSparseFile(path, LargestFile));
  fault::Plan nothing_delivered;
  nothing_delivered.deliver_at_most = 0;
  fault::Arm(nothing_delivered);
  PictureCall call = CallWithFile(plugin, Entry::GetPicture, true, path);
  EXPECT_EQ(call.result, BrokenData) << "read as an empty file";
  EXPECT_EQ(call.progress, BothReports(&call));
  EXPECT_EQ(fault::counts().heap_allocated, 1);
  // A file this long would take several calls if they delivered in full; the first short one ends
  // the reading.
  EXPECT_EQ(fault::counts().reads, 1);
  EXPECT_TRUE(fault::Balanced());

  // The information load reads its head only.
  fault::Arm({});
  PictureInfoRecord record;
  EXPECT_EQ(GetPictureInfo(path.c_str(), 0, FileFlag, &record), BrokenData)
      << "zeros, no signature";
  // The file has far more to give, so the count shows that the information load stops at its head
  // whatever the file's size.
  EXPECT_EQ(fault::counts().bytes_read, HeadReadSize);
  EXPECT_EQ(fault::counts().heap_allocated, 1);
  EXPECT_TRUE(fault::Balanced());
}

// A long read is made of calls of at most MostReadAtOnce, the largest last:
// a medium that reads ahead by what was last asked then reads on furthest
// while the bytes are decoded.
TEST(FileSource, ALongReadIsCutIntoTheMostAtOnceTheLargestLast) {
  TemporaryDirectory directory;
  const std::string path = directory.Path("long.webp");
  // Two full calls and a remainder of 1000 bytes, so the order of the calls shows in what each
  // delivered: the remainder has to come first.
  const uint32_t size = 2 * MostReadAtOnce + 1000;
  ASSERT_TRUE(WriteSparseFile(path, size));
  fault::Arm({});
  {
    // The reader lives only in this block. Its end closes the file and frees the buffer, which the
    // balance checked after the block depends on.
    FileReader reader(Looks::Exactly);
    const std::u16string wide_path = Utf16(path);
    ASSERT_EQ(reader.Open(wide_path.c_str()), Success);
    ASSERT_EQ(reader.ReadOn(size), Success);
    EXPECT_EQ(reader.held().size, size);
  }
  EXPECT_EQ(fault::counts().delivered,
            (std::vector<uint32_t>{1000, MostReadAtOnce, MostReadAtOnce}));
  EXPECT_TRUE(fault::Balanced());
}

TEST(FileSource, AShrunkenFileIsTheBytesDeliveredWithAZeroTail) {
  TemporaryDirectory directory;
  const std::string path = directory.Path("shrinks.webp");
  Bytes content(300);
  // Setting the lowest bit makes each byte odd and so never zero, also where the cast wraps: 256
  // becomes 257 and is stored as 1. No byte of the content can then pass for the zero tail.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i | 1);
  ASSERT_TRUE(WriteFile(path, content));
  fault::Plan shrinks;
  shrinks.deliver_at_most = 7;
  fault::Arm(shrinks);
  {
    FileReader reader(Looks::Exactly);
    const std::u16string wide_path = Utf16(path);
    ASSERT_EQ(reader.Open(wide_path.c_str()), Success);
    // Asks for all 300 bytes and gets 7. That is still a Success, and what changes is the size the
    // reader gives from then on.
    ASSERT_EQ(reader.ReadOn(reader.size()), Success);
    EXPECT_EQ(reader.size(), 7u) << "a short read ends the file";
    EXPECT_TRUE(reader.HoldsAll());
    const SourceData source = reader.held();
    ASSERT_EQ(source.size, 7u);
    EXPECT_EQ(Bytes(source.data, source.data + 7), Bytes(content.begin(), content.begin() + 7));
    // The tail has to follow the last byte delivered, at offset 7, and not the place where the
    // file was first said to end, at 300. Whoever reads a little past the held bytes then meets
    // zeros.
    EXPECT_EQ(Bytes(source.data + 7, source.data + 7 + FileTailSize), Bytes(FileTailSize, 0));
  }
  EXPECT_TRUE(fault::Balanced()) << "closed and released once";
}

}  // namespace
