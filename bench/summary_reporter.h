// The console output of Google Benchmark, followed by a summary: each
// picture's plug-in loads against libwebp's bare decode of the same bytes in
// memory, the other entries' times, and the peak memory of the large loads.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <set>
#include <string>
#include <vector>

// Benchmark names are "<kind>/<picture>"; the summary pairs them by picture.
namespace bench_kind {
constexpr const char* Bare = "bare_decode";
constexpr const char* FromMemory = "GetPictureW_memory";
constexpr const char* FromFile = "GetPictureW_file";
// The three loads above in turn, in one benchmark.
constexpr const char* Paired = "paired";
// GetPictureInfoW from a file on a large picture and the small one in turn.
constexpr const char* InfoPaired = "paired_info";
// GetPictureW from a file on a hostile layout of the small picture and the
// small one in turn.
constexpr const char* PicturePaired = "paired_picture";
// A load from a file read at a throttled rate, the load from memory and the
// throttled read alone, in turn: "throttled/<picture>/<medium>/<MB/s>".
constexpr const char* Throttled = "throttled";
// GetPictureW on an animation from its file and from memory, in turn:
// "animation/<animation>".
constexpr const char* Animation = "animation";
// The load from the file read on a medium that pays for each move, at a
// rate: "throttled_animation/<animation>/<medium>/<MB/s>".
constexpr const char* ThrottledAnimation = "throttled_animation";
}  // namespace bench_kind

namespace bench_counter {
// Of the loads whose peak memory is measured.
constexpr const char* PeakPerBitmap = "peak/bitmap";
constexpr const char* PeakPerBitmapAndInput = "peak/(bitmap+input)";
// Of the paired benchmark: the loads' summed times over the bare decode's.
constexpr const char* PairedMemoryPerBare = "memory/bare";
constexpr const char* PairedFilePerBare = "file/bare";
// Of the paired information and picture benchmarks: us per call, and their
// ratio.
constexpr const char* LargeMicroseconds = "large_us";
constexpr const char* SmallMicroseconds = "small_us";
constexpr const char* LargePerSmall = "large/small";
constexpr const char* LargeReadKibibytes = "read_KiB";  // by one call on the large file
constexpr const char* LargeHeldKibibytes = "held_KiB";  // the heap's peak during it
// Of the throttled benchmark: ms per load; when the bytes libwebp's decode
// waits for have arrived at the rate; the file load over the longer of the
// read alone and the load from memory, and the least that ratio can be when
// the decode starts then; how far that ratio lies above the higher of the
// two floors, taken in each repetition, so that the median pairs the ratio
// with the floor of its own loads; per file load, its reads, those that waited,
// how long they waited, and how much of that their waits overran.
constexpr const char* ThrottledFileMilliseconds = "file_ms";
constexpr const char* ThrottledMemoryMilliseconds = "memory_ms";
constexpr const char* ThrottledReadMilliseconds = "read_ms";
constexpr const char* ThrottledStartMilliseconds = "start_ms";
constexpr const char* ThrottledFilePerLonger = "file/longer";
constexpr const char* ThrottledAfterLastByteMilliseconds = "after_last_ms";
constexpr const char* ThrottledFloor = "floor";
constexpr const char* ThrottledArrivalFloor = "arrival_floor";
constexpr const char* ThrottledOverFloor = "over_floor";
constexpr const char* ThrottledReads = "reads";
constexpr const char* ThrottledWaits = "waits";
constexpr const char* ThrottledWaitedMilliseconds = "waited_ms";
constexpr const char* ThrottledOverrunMicroseconds = "overrun_us";
// Of the animation benchmark: ms per load from the file and from memory, and
// their ratio; of one more load from the file, the MiB its reads delivered,
// its read and lseek calls and its peak heap in MiB, and the memory load's.
constexpr const char* AnimationFileMilliseconds = "file_ms";
constexpr const char* AnimationMemoryMilliseconds = "memory_ms";
constexpr const char* AnimationFilePerMemory = "file/memory";
constexpr const char* AnimationReadMebibytes = "read_MiB";
constexpr const char* AnimationReads = "reads";
constexpr const char* AnimationMoves = "moves";
constexpr const char* AnimationFileHeldMebibytes = "held_MiB";
constexpr const char* AnimationMemoryHeldMebibytes = "memory_held_MiB";
// Of the throttled animation benchmark: ms per load; the ms the device takes
// to stream the whole file at its rate, and one move's; per load, the MiB its
// reads delivered, its read and lseek calls, how often the device moved, and
// the reads that waited and how long.
constexpr const char* MovingFileMilliseconds = "file_ms";
constexpr const char* MovingStreamedMilliseconds = "whole_file_ms";
constexpr const char* MovingMoveMilliseconds = "move_ms";
constexpr const char* MovingReadMebibytes = "read_MiB";
constexpr const char* MovingReads = "reads";
constexpr const char* MovingMoves = "moves";
constexpr const char* MovingDeviceMoves = "device_moves";
constexpr const char* MovingWaits = "waits";
constexpr const char* MovingWaitedMilliseconds = "waited_ms";
}  // namespace bench_counter

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;
  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

 private:
  struct Result {
    double microseconds;  // real time per call
    std::map<std::string, double> counters;
  };
  const Result* Find(const std::string& kind, const std::string& picture) const;
  void PrintLoads() const;
  void PrintOtherEntries() const;
  // One row per benchmark of a kind: its picture, then the counters.
  struct CounterColumn {
    const char* header;
    const char* counter;
    const char* format;
    int width;
  };
  void PrintCounters(const char* title, const char* kind, const char* first_header, int first_width,
                     const std::vector<CounterColumn>& columns) const;
  void PrintPeaks() const;

  // By benchmark name, so that the summary keeps one order however the runs
  // were shuffled: the median, or the only run.
  std::map<std::string, Result> results_;
  std::set<std::string> pictures_;  // those with a bare decode
};
