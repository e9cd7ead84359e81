// Speed and peak memory of the shipped webp.spha, loaded the way a host loads
// it, against libwebp's bare decode of the same bytes in memory, in one run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

#include "bench/bench_pictures.h"
#include "bench/counting_allocator.h"
#include "bench/decode_progress.h"
#include "bench/decoder_start.h"
#include "bench/summary_reporter.h"
#include "bench/throttled_read.h"
#include "loader/webp_container.h"
#include "protocol/host_types.h"
#include "tests/support/crafted_container.h"
#include "tests/support/laid_out_file.h"
#include "tools/plugin_library.h"
#include "tools/text.h"

namespace {

// Loads of bitmaps at least this large also measure their peak memory.
constexpr size_t PeakMeasuredFrom = 1 << 20;

// One picture as the benchmarks use it.
struct Subject {
  BenchPicture picture;
  std::u16string wide_path;
  size_t bitmap_size;    // height x stride of the bitmap the plug-in returns
  uint64_t start_bytes;  // what libwebp's decode waits for (DecoderStartBytes)
  // How its decode spreads over its bytes, timed when first asked (ProgressOf).
  std::optional<std::vector<DecodeProgress>> progress = {};
};

// libwebp alone decoding what the plug-in decodes: the whole still, or an
// animation's first frame, into BGRA when it has alpha, else BGR. The pixels
// are released with WebPFree.
uint8_t* BareDecode(const Bytes& bytes, int* width, int* height, int* bytes_per_pixel) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) return nullptr;
  if (!features.has_animation) {
    *bytes_per_pixel = features.has_alpha ? 4 : 3;
    return features.has_alpha ? WebPDecodeBGRA(bytes.data(), bytes.size(), width, height)
                              : WebPDecodeBGR(bytes.data(), bytes.size(), width, height);
  }
  const WebPData whole = {bytes.data(), bytes.size()};
  WebPDemuxer* demuxer = WebPDemux(&whole);
  WebPIterator frame;
  uint8_t* pixels = nullptr;
  if (demuxer != nullptr && WebPDemuxGetFrame(demuxer, 1, &frame)) {
    *bytes_per_pixel = frame.has_alpha ? 4 : 3;
    pixels = frame.has_alpha
                 ? WebPDecodeBGRA(frame.fragment.bytes, frame.fragment.size, width, height)
                 : WebPDecodeBGR(frame.fragment.bytes, frame.fragment.size, width, height);
    WebPDemuxReleaseIterator(&frame);
  }
  WebPDemuxDelete(demuxer);
  return pixels;
}

bool BareLoad(const Subject& subject) {
  int width = 0, height = 0, bytes_per_pixel = 0;
  uint8_t* pixels = BareDecode(subject.picture.bytes, &width, &height, &bytes_per_pixel);
  WebPFree(pixels);
  return pixels != nullptr;
}

size_t BitmapSizeOf(const Bytes& bytes) {
  int width = 0, height = 0, bytes_per_pixel = 0;
  uint8_t* pixels = BareDecode(bytes, &width, &height, &bytes_per_pixel);
  WebPFree(pixels);
  const size_t stride = (static_cast<size_t>(width) * bytes_per_pixel + 3) & ~size_t{3};
  return pixels == nullptr ? 0 : stride * height;
}

// A picture load through the plug-in, from the file at a path (length 0,
// FileFlag) or from bytes in memory (their length, MemoryFlag), its handles
// released as the host does.
bool PictureLoad(const PluginEntries& plugin, const char16_t* source, int32_t length,
                 int32_t flags) {
  HLOCAL header = nullptr, bits = nullptr;
  if (plugin.GetPictureW(source, length, flags, &header, &bits, nullptr, 0) != Success) {
    return false;
  }
  ReleaseHostHandle(header);
  ReleaseHostHandle(bits);
  return true;
}

bool PluginLoad(const PluginEntries& plugin, const Subject& subject, bool from_file) {
  return from_file
             ? PictureLoad(plugin, subject.wide_path.c_str(), 0, FileFlag)
             : PictureLoad(plugin, reinterpret_cast<const char16_t*>(subject.picture.bytes.data()),
                           static_cast<int32_t>(subject.picture.bytes.size()), MemoryFlag);
}

// The most heap one load holds beyond what was in use before it.
template <typename Load>
size_t PeakOf(const Load& load) {
  const size_t before = CountedLiveBytes();
  RestartCountedPeak();
  load();
  return CountedPeakBytes() - before;
}

// Times the load; for a large bitmap one more load measures the peak memory.
// input_owned: the load reads the file into a buffer of its own.
template <typename Load>
void Measure(benchmark::State& state, const Subject& subject, bool input_owned, const Load& load) {
  for (auto _ : state) {
    if (!load()) {
      state.SkipWithError("the load failed");
      return;
    }
  }
  if (subject.bitmap_size < PeakMeasuredFrom) return;
  const size_t peak = PeakOf(load);
  if (peak < subject.bitmap_size) {
    state.SkipWithError("the counting allocator did not see the bitmap being allocated");
    return;
  }
  state.counters[bench_counter::PeakPerBitmap] = static_cast<double>(peak) / subject.bitmap_size;
  if (input_owned) {
    state.counters[bench_counter::PeakPerBitmapAndInput] =
        static_cast<double>(peak) / (subject.bitmap_size + subject.picture.bytes.size());
  }
}

// Runs the calls 0 to Count - 1 in turn in every iteration, the first of them
// rotating, each timed on its own, and gives each one's summed seconds: paired
// samples, so that a change in the machine's load falls on all alike. False,
// the benchmark skipped, when a call fails.
template <int Count, typename Call>
bool TimeInTurn(benchmark::State& state, const Call& call, double (&seconds)[Count]) {
  using Clock = std::chrono::steady_clock;
  Clock::duration spent[Count] = {};
  int first = 0;
  for (auto _ : state) {
    for (int step = 0; step < Count; ++step) {
      const int which = (first + step) % Count;
      const Clock::time_point start = Clock::now();
      if (!call(which)) {
        state.SkipWithError("a call failed");
        return false;
      }
      spent[which] += Clock::now() - start;
    }
    first = (first + 1) % Count;
  }
  for (int at = 0; at < Count; ++at) {
    seconds[at] = std::chrono::duration<double>(spent[at]).count();
  }
  return true;
}

// The bare decode and the two plug-in loads of one picture in turn: the
// ratios of their summed times.
void MeasurePaired(benchmark::State& state, const PluginEntries& plugin, const Subject& subject) {
  double seconds[3];  // bare, from memory, from file
  const auto load = [&](int which) {
    return which == 0 ? BareLoad(subject) : PluginLoad(plugin, subject, which == 2);
  };
  if (!TimeInTurn(state, load, seconds)) return;
  state.counters[bench_counter::PairedMemoryPerBare] = seconds[1] / seconds[0];
  state.counters[bench_counter::PairedFilePerBare] = seconds[2] / seconds[0];
}

// The file read whole in pieces of 1 MiB, as a reader with nothing else to do
// reads it.
bool ReadAlone(const Subject& subject) {
  const int file = open(subject.picture.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  std::vector<uint8_t> piece(1 << 20);
  ssize_t got;
  while ((got = read(file, piece.data(), piece.size())) > 0) {
  }
  close(file);
  return got == 0;
}

// How finely and how often each throttled picture's decode is timed
// piece by piece for its arrival floor.
constexpr int ProgressPieces = 64, ProgressRounds = 5;

// The picture's decode progress, timed the first time a throttled case asks
// for it, so that a run without those cases does not spend the time.
const std::vector<DecodeProgress>& ProgressOf(Subject& subject) {
  if (!subject.progress) {
    subject.progress = MeasureDecodeProgress(subject.picture.bytes, subject.start_bytes,
                                             ProgressPieces, ProgressRounds);
  }
  return *subject.progress;
}

// A medium, as the throttled benchmarks name it.
struct Medium {
  const char* name;
  ReadAhead read_ahead;
};
constexpr Medium Media[] = {{"unbounded", ReadAheadUnbounded}, {"bounded", ReadAheadTwiceLastRead}};

// Adds to *total what the throttled reads counted from before to after.
void AddThrottled(const ThrottledReads& before, const ThrottledReads& after,
                  ThrottledReads* total) {
  total->reads += after.reads - before.reads;
  total->waits += after.waits - before.waits;
  total->waited_seconds += after.waited_seconds - before.waited_seconds;
  total->overrun_seconds += after.overrun_seconds - before.overrun_seconds;
  total->device_moves += after.device_moves - before.device_moves;
}

// A load from a file whose bytes arrive at the rate, the load from memory and
// the read alone at the rate, in turn, the first of them rotating: what the
// file load costs against the longer of its two parts, against the floor
// that libwebp sets, where its decode can start only once the first
// start_bytes are in, and against the one the bytes' arrival sets, where
// progress says what of the decode waits for which bytes.
void MeasureThrottled(benchmark::State& state, const PluginEntries& plugin, const Subject& subject,
                      const std::vector<DecodeProgress>& progress, ReadAhead read_ahead,
                      double megabytes_per_second) {
  const double rate = megabytes_per_second * 1e6;
  double seconds[3];               // from the file, from memory, the read alone
  ThrottledReads file_reads = {};  // those of the file loads
  double after_last_byte = 0;      // seconds, in all, from their last byte's arrival to their end
  const auto load = [&](int which) {
    ThrottleReads(which == 1 ? 0 : rate, read_ahead);
    const ThrottledReads before = ThrottledReadsSoFar();
    const bool done = which == 2 ? ReadAlone(subject) : PluginLoad(plugin, subject, which == 0);
    const ThrottledReads after = ThrottledReadsSoFar();
    ThrottleReads(0, read_ahead);
    if (which == 0) {
      after_last_byte += SecondsSinceLastByte();
      AddThrottled(before, after, &file_reads);
    }
    return done;
  };
  if (!TimeInTurn(state, load, seconds)) return;
  const double loads = static_cast<double>(state.iterations());
  const double file = seconds[0] / loads, memory = seconds[1] / loads, read = seconds[2] / loads;
  const double longer = std::max(memory, read);
  state.counters[bench_counter::ThrottledFileMilliseconds] = file * 1e3;
  state.counters[bench_counter::ThrottledMemoryMilliseconds] = memory * 1e3;
  state.counters[bench_counter::ThrottledReadMilliseconds] = read * 1e3;
  state.counters[bench_counter::ThrottledFilePerLonger] = file / longer;
  state.counters[bench_counter::ThrottledAfterLastByteMilliseconds] = after_last_byte * 1e3 / loads;
  if (subject.start_bytes != 0) {
    const double start = static_cast<double>(subject.start_bytes) / rate;
    state.counters[bench_counter::ThrottledStartMilliseconds] = start * 1e3;
    state.counters[bench_counter::ThrottledFloor] = std::max(read, start + memory) / longer;
  }
  if (!progress.empty()) {
    const double arrival =
        std::max(read, ArrivalFloorSeconds(progress, subject.start_bytes, rate, memory));
    state.counters[bench_counter::ThrottledArrivalFloor] = arrival / longer;
    state.counters[bench_counter::ThrottledOverFloor] = (file - arrival) / longer;
  }
  state.counters[bench_counter::ThrottledReads] = static_cast<double>(file_reads.reads) / loads;
  state.counters[bench_counter::ThrottledWaits] = static_cast<double>(file_reads.waits) / loads;
  state.counters[bench_counter::ThrottledWaitedMilliseconds] =
      file_reads.waited_seconds * 1e3 / loads;
  state.counters[bench_counter::ThrottledOverrunMicroseconds] =
      file_reads.overrun_seconds * 1e6 / loads;
}

bool InformationFromFile(const PluginEntries& plugin, const Subject& subject) {
  PictureInfoRecord record;
  const bool answered =
      plugin.GetPictureInfoW(subject.wide_path.c_str(), 0, FileFlag, &record) == Success;
  benchmark::DoNotOptimize(record);
  return answered;
}

// One entry from a file on a large file and on the small one in turn, the
// first of them alternating, each timed on its own: what the large file's
// answer costs against the small one's, whatever the machine's load does.
// call(subject) makes the entry's call, true where it succeeds.
template <typename Call>
void MeasureFilesPaired(benchmark::State& state, const Subject& large, const Subject& small,
                        const Call& call) {
  double seconds[2];  // large, small
  const Subject* subjects[2] = {&large, &small};
  if (!TimeInTurn(state, [&](int which) { return call(*subjects[which]); }, seconds)) return;
  const double per_call = 1e6 / static_cast<double>(state.iterations());
  state.counters[bench_counter::LargeMicroseconds] = seconds[0] * per_call;
  state.counters[bench_counter::SmallMicroseconds] = seconds[1] * per_call;
  state.counters[bench_counter::LargePerSmall] = seconds[0] / seconds[1];
  // What one more call on the large file reads and holds.
  const unsigned long long read_before = BytesRead();
  const size_t live_before = CountedLiveBytes();
  RestartCountedPeak();
  call(large);
  state.counters[bench_counter::LargeReadKibibytes] =
      static_cast<double>(BytesRead() - read_before) / 1024;
  state.counters[bench_counter::LargeHeldKibibytes] =
      static_cast<double>(CountedPeakBytes() - live_before) / 1024;
}

// Every benchmark reports wall time, which is what a person opening a picture
// waits for, in microseconds.
template <typename Body>
benchmark::internal::Benchmark* Register(const std::string& name, Body body) {
  return benchmark::RegisterBenchmark(name.c_str(), body)
      ->Unit(benchmark::kMicrosecond)
      ->UseRealTime();
}

void RegisterLoads(const PluginEntries& plugin, const Subject& subject) {
  const std::string& name = subject.picture.name;
  Register(std::string(bench_kind::Bare) + "/" + name, [&subject](benchmark::State& state) {
    Measure(state, subject, false, [&] { return BareLoad(subject); });
  });
  Register(std::string(bench_kind::FromMemory) + "/" + name,
           [&plugin, &subject](benchmark::State& state) {
             Measure(state, subject, false, [&] { return PluginLoad(plugin, subject, false); });
           });
  Register(std::string(bench_kind::FromFile) + "/" + name,
           [&plugin, &subject](benchmark::State& state) {
             Measure(state, subject, true, [&] { return PluginLoad(plugin, subject, true); });
           });
  const auto paired = [&plugin, &subject](benchmark::State& state) {
    MeasurePaired(state, plugin, subject);
  };
  // Long enough for several rounds of three 12-MP loads in each repetition.
  Register(std::string(bench_kind::Paired) + "/" + name, paired)->MinTime(3);
  Register("GetPictureInfoW_file/" + name, [&plugin, &subject](benchmark::State& state) {
    for (auto _ : state) {
      if (!InformationFromFile(plugin, subject)) {
        state.SkipWithError("the information entry failed");
        return;
      }
    }
  });
}

// The 12-megapixel stills, from a network share (110 MB/s, about a gigabit)
// and a slow card (20 MB/s), on both media.
void RegisterThrottled(const PluginEntries& plugin, Subject& subject) {
  if (subject.start_bytes == 0) {
    fprintf(stderr, "webp-bench: libwebp's decoder does not start where %s's chunks say;"
            " its throttled loads give no floor\n", subject.picture.name.c_str());
  }
  for (const Medium& medium : Media) {
    for (const int megabytes_per_second : {20, 110}) {
      Register(std::string(bench_kind::Throttled) + "/" + subject.picture.name + "/" + medium.name +
                   "/" + std::to_string(megabytes_per_second),
               [&plugin, &subject, medium, megabytes_per_second](benchmark::State& state) {
                 MeasureThrottled(state, plugin, subject, ProgressOf(subject), medium.read_ahead,
                                  megabytes_per_second);
               })
          ->Iterations(3);
    }
  }
}

void RegisterInfoPaired(const PluginEntries& plugin, const Subject& large, const Subject& small) {
  Register(std::string(bench_kind::InfoPaired) + "/" + large.picture.name,
           [&plugin, &large, &small](benchmark::State& state) {
             MeasureFilesPaired(state, large, small, [&plugin](const Subject& subject) {
               return InformationFromFile(plugin, subject);
             });
           });
}

void RegisterPicturePaired(const PluginEntries& plugin, const Subject& large,
                           const Subject& small) {
  Register(std::string(bench_kind::PicturePaired) + "/" + large.picture.name,
           [&plugin, &large, &small](benchmark::State& state) {
             MeasureFilesPaired(state, large, small, [&plugin](const Subject& subject) {
               return PluginLoad(plugin, subject, true);
             });
           });
}

// Both detection entries, accepting by the signature at the head pointer and,
// for a head without it, by the name's extension.
void RegisterDetection(const PluginEntries& plugin, const Bytes& webp_head) {
  static const uint8_t png_head[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto head = reinterpret_cast<uintptr_t>(webp_head.data());
  const auto other_head = reinterpret_cast<uintptr_t>(png_head);
  struct Case {
    const char* name;
    bool wide;
    uintptr_t head;
  };
  for (const Case& detection :
       {Case{"IsSupportedW/head", true, head}, Case{"IsSupportedW/name", true, other_head},
        Case{"IsSupported/head", false, head}, Case{"IsSupported/name", false, other_head}}) {
    Register(detection.name, [&plugin, detection](benchmark::State& state) {
      for (auto _ : state) {
        const int32_t supported = detection.wide
                                      ? plugin.IsSupportedW(u"photo.webp", detection.head)
                                      : plugin.IsSupported("photo.webp", detection.head);
        if (supported != 1) {
          state.SkipWithError("the detection entry said no");
          return;
        }
      }
    });
  }
}

// A sparse file of size bytes, zeros but for the pieces, written beside the
// pictures.
Subject LaidOutSubject(const std::string& folder, const char* name, uint64_t size,
                       const std::vector<Placed>& pieces, size_t bitmap_size) {
  const std::string path = folder + "/" + name + ".webp";
  if (!WriteLaidOut(path, size, pieces)) {
    fprintf(stderr, "webp-bench: cannot write %s\n", path.c_str());
  }
  return Subject{BenchPicture{name, path, pieces.front().bytes}, Utf16(path), bitmap_size, 0};
}

// For the information alone: 256 MiB whose only chunk behind the VP8X claims
// 4 GiB; its answer is the canvas, from the first 38 bytes.
Subject HostileSubject(const std::string& folder) {
  const Bytes head =
      Join({RiffHeader(0xFFFFFFF6), Vp8x(0x10, 37, 23), ChunkHeader("EXIF", 0xFFFFFF00)});
  return LaidOutSubject(folder, "hostile_256mib", uint64_t{256} << 20, {{0, head}}, 0);
}

// The small picture's image chunk in an extended file, behind an unknown
// chunk of 1 GiB: its picture costs the head, a peek at the image chunk's
// header and the chunk, whatever lies ahead.
Subject StillBehindAGibibyte(const std::string& folder, const Subject& small) {
  const Bytes image = ChunkOf(small.picture.bytes, "VP8 ");
  const uint64_t size = RiffHeaderSize + Vp8xChunkSize + ChunkHeaderSize + GiB + image.size();
  const Bytes head = Join({RiffHeader(static_cast<uint32_t>(size - ChunkHeaderSize)),
                           Vp8x(0, 64, 64), ChunkHeader("ZZZZ", static_cast<uint32_t>(GiB))});
  return LaidOutSubject(folder, "small_behind_1gib", size,
                        {{0, head}, {size - image.size(), image}}, small.bitmap_size);
}

// An animation as its rows load it: from its file, and from memory, the
// file mapped so that the memory load holds no heap for its bytes.
struct AnimationSubject {
  BenchAnimation animation;
  std::u16string wide_path;
  MappedFile mapped;
};

bool AnimationLoad(const PluginEntries& plugin, const AnimationSubject& subject, bool from_file) {
  return from_file ? PictureLoad(plugin, subject.wide_path.c_str(), 0, FileFlag)
                   : PictureLoad(plugin, reinterpret_cast<const char16_t*>(subject.mapped.data()),
                                 static_cast<int32_t>(subject.mapped.size()), MemoryFlag);
}

// What one load read and held: the bytes its reads delivered, its read and
// lseek calls, and the most heap it held beyond what was in use before it.
struct LoadCounts {
  unsigned long long bytes_read;
  unsigned long long reads;
  unsigned long long moves;
  size_t peak;
};

template <typename Load>
bool CountLoad(const Load& load, LoadCounts* counts) {
  const unsigned long long bytes = BytesRead(), reads = ReadCalls(), moves = PositionCalls();
  bool loaded = false;
  counts->peak = PeakOf([&] { loaded = load(); });
  counts->bytes_read = BytesRead() - bytes;
  counts->reads = ReadCalls() - reads;
  counts->moves = PositionCalls() - moves;
  return loaded;
}

constexpr double MiB = 1 << 20;

// The load from the file and the load from memory in turn, from the page
// cache: their times, and what one more load of each reads and holds.
void MeasureAnimation(benchmark::State& state, const PluginEntries& plugin,
                      const AnimationSubject& subject) {
  double seconds[2];  // from the file, from memory
  const auto load = [&](int which) { return AnimationLoad(plugin, subject, which == 0); };
  if (!TimeInTurn(state, load, seconds)) return;
  LoadCounts file, memory;
  if (!CountLoad([&] { return load(0); }, &file) || !CountLoad([&] { return load(1); }, &memory)) {
    state.SkipWithError("a counted load failed");
    return;
  }
  const double loads = static_cast<double>(state.iterations());
  state.counters[bench_counter::AnimationFileMilliseconds] = seconds[0] * 1e3 / loads;
  state.counters[bench_counter::AnimationMemoryMilliseconds] = seconds[1] * 1e3 / loads;
  state.counters[bench_counter::AnimationFilePerMemory] = seconds[0] / seconds[1];
  state.counters[bench_counter::AnimationReadMebibytes] =
      static_cast<double>(file.bytes_read) / MiB;
  state.counters[bench_counter::AnimationReads] = static_cast<double>(file.reads);
  state.counters[bench_counter::AnimationMoves] = static_cast<double>(file.moves);
  state.counters[bench_counter::AnimationFileHeldMebibytes] = static_cast<double>(file.peak) / MiB;
  state.counters[bench_counter::AnimationMemoryHeldMebibytes] =
      static_cast<double>(memory.peak) / MiB;
}

// A medium that moves: a disk, whose move costs what streaming 1 MB does at
// its rate (9.1 ms at 110 MB/s, 50 ms at 20 MB/s), so that a gap shorter than
// 1 MB is cheaper read than moved over; a network share, whose move costs a
// request's round trip, 0.5 ms, whatever the rate. Both read ahead by twice
// the last read.
struct MovingMedium {
  const char* name;
  double move_bytes;    // streamed in the time of one move
  double move_seconds;  // and a fixed part
};
constexpr MovingMedium MovingMedia[] = {{"disk", 1e6, 0}, {"share", 0, 0.5e-3}};

// The load from the file read on the moving medium at the rate: its time,
// reads and moves, the device's moves and its waits.
void MeasureThrottledAnimation(benchmark::State& state, const PluginEntries& plugin,
                               const AnimationSubject& subject, const MovingMedium& medium,
                               double megabytes_per_second) {
  const double rate = megabytes_per_second * 1e6;
  const double move_seconds = medium.move_bytes / rate + medium.move_seconds;
  double seconds[1];
  ThrottledReads reads = {};
  LoadCounts counts = {};
  const auto load = [&](int) {
    LoadCounts these;
    ThrottleMovingReads(rate, move_seconds);
    const ThrottledReads before = ThrottledReadsSoFar();
    const bool done = CountLoad([&] { return AnimationLoad(plugin, subject, true); }, &these);
    const ThrottledReads after = ThrottledReadsSoFar();
    ThrottleReads(0, ReadAheadUnbounded);
    counts.bytes_read += these.bytes_read;
    counts.reads += these.reads;
    counts.moves += these.moves;
    AddThrottled(before, after, &reads);
    return done;
  };
  if (!TimeInTurn(state, load, seconds)) return;
  const double loads = static_cast<double>(state.iterations());
  state.counters[bench_counter::MovingFileMilliseconds] = seconds[0] * 1e3 / loads;
  state.counters[bench_counter::MovingStreamedMilliseconds] =
      static_cast<double>(subject.animation.size) / rate * 1e3;
  state.counters[bench_counter::MovingMoveMilliseconds] = move_seconds * 1e3;
  state.counters[bench_counter::MovingReadMebibytes] =
      static_cast<double>(counts.bytes_read) / MiB / loads;
  state.counters[bench_counter::MovingReads] = static_cast<double>(counts.reads) / loads;
  state.counters[bench_counter::MovingMoves] = static_cast<double>(counts.moves) / loads;
  state.counters[bench_counter::MovingDeviceMoves] =
      static_cast<double>(reads.device_moves) / loads;
  state.counters[bench_counter::MovingWaits] = static_cast<double>(reads.waits) / loads;
  state.counters[bench_counter::MovingWaitedMilliseconds] = reads.waited_seconds * 1e3 / loads;
}

// Each animation from the page cache, then on both moving media at a slow
// card's and a gigabit share's rates; a load of the 256 MiB one takes 13 s at
// 20 MB/s while it reads the whole file, so each throttled row makes one load
// a repetition.
void RegisterAnimations(const PluginEntries& plugin, const AnimationSubject& subject) {
  const std::string& name = subject.animation.name;
  Register(
      std::string(bench_kind::Animation) + "/" + name,
      [&plugin, &subject](benchmark::State& state) { MeasureAnimation(state, plugin, subject); });
  for (const MovingMedium& medium : MovingMedia) {
    for (const int megabytes_per_second : {20, 110}) {
      Register(std::string(bench_kind::ThrottledAnimation) + "/" + name + "/" + medium.name + "/" +
                   std::to_string(megabytes_per_second),
               [&plugin, &subject, &medium, megabytes_per_second](benchmark::State& state) {
                 MeasureThrottledAnimation(state, plugin, subject, medium, megabytes_per_second);
               })
          ->Iterations(1);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const PluginLibrary library(DefaultPluginPath());
  if (!library.ok()) {
    fprintf(stderr, "webp-bench: %s\n", library.error().c_str());
    return 1;
  }
  std::vector<std::unique_ptr<Subject>> subjects;
  for (BenchPicture& picture : LoadBenchPictures(WEBP_BENCH_PICTURES)) {
    const size_t bitmap_size = BitmapSizeOf(picture.bytes);
    const uint64_t start_bytes = DecoderStartBytes(picture.bytes);
    const std::u16string wide_path = Utf16(picture.path);
    subjects.push_back(std::make_unique<Subject>(
        Subject{std::move(picture), wide_path, bitmap_size, start_bytes}));
  }
  for (const auto& subject : subjects) RegisterLoads(library.entries(), *subject);
  for (const auto& subject : subjects) {
    if (subject->picture.name.find("_12mp") != std::string::npos) {
      RegisterThrottled(library.entries(), *subject);
    }
  }
  const Subject& small = *subjects.back();  // the 64 x 64 one
  for (const auto& subject : subjects) {
    if (subject.get() != &small) RegisterInfoPaired(library.entries(), *subject, small);
  }
  const Subject hostile = HostileSubject(WEBP_BENCH_PICTURES);
  RegisterInfoPaired(library.entries(), hostile, small);
  const Subject behind = StillBehindAGibibyte(WEBP_BENCH_PICTURES, small);
  RegisterPicturePaired(library.entries(), behind, small);
  RegisterDetection(library.entries(), small.picture.bytes);
  std::vector<std::unique_ptr<AnimationSubject>> animations;
  for (BenchAnimation& animation : LoadBenchAnimations(WEBP_BENCH_PICTURES)) {
    const std::u16string wide_path = Utf16(animation.path);
    const std::string path = animation.path;
    animations.push_back(std::unique_ptr<AnimationSubject>(
        new AnimationSubject{std::move(animation), wide_path, MappedFile(path)}));
  }
  for (const auto& animation : animations) RegisterAnimations(library.entries(), *animation);

  SummaryReporter reporter(isatty(STDOUT_FILENO) ? SummaryReporter::OO_ColorTabular
                                                 : SummaryReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
