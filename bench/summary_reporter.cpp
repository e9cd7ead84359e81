// The summary printed after a benchmark run: ratios, per-call times and peaks.
#include "bench/summary_reporter.h"

#include <sched.h>

#include <cstdio>
#include <ostream>

namespace {

// The part of a benchmark's name before its first slash; a name without a slash is its own kind,
// since substr then takes everything.
std::string KindOf(const std::string& name) { return name.substr(0, name.find('/')); }

// Everything after the first slash, later slashes included, so a name of the form
// kind/picture/medium/rate keeps picture/medium/rate as one row label. Empty where there is no
// slash.
std::string PictureOf(const std::string& name) {
  const size_t slash = name.find('/');
  return slash == std::string::npos ? std::string() : name.substr(slash + 1);
}

// The format must take exactly one double, and text beyond 63 characters is cut off. It returns a
// string, so the tables can leave a cell blank where there is no value.
std::string Format(const char* format, double value) {
  char text[64];
  snprintf(text, sizeof text, format, value);
  return text;
}

// The processors this run may use, to show whether it was pinned.
std::string AllowedProcessors() {
  cpu_set_t set;
  // 0 asks about the calling thread. The call also fails where the kernel's processor mask does
  // not fit in cpu_set_t, and the summary then says "unknown".
  if (sched_getaffinity(0, sizeof set, &set) != 0) return "unknown";
  std::string list;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    // The comma goes before every number but the first: processors 2, 3 and 6 give "2,3,6".
    if (CPU_ISSET(cpu, &set)) list += (list.empty() ? "" : ",") + std::to_string(cpu);
  }
  return list;
}

}  // namespace

// Prints the runs as the console reporter does, then stores one result per benchmark in results_
// for the tables that Finalize prints. The order of the checks matters: failed runs and unwanted
// aggregates must be gone before anything is stored.
void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    // A failed run leaves no entry, so Find returns null for it and its cells stay blank; a
    // picture whose bare decode failed gets no row in the load and peak tables.
    if (run.error_occurred) continue;
    // With repetitions, the median stands for the benchmark; without, the run.
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    // Means, deviations and the other aggregates would otherwise overwrite the result under the
    // same name.
    if (run.run_type == Run::RT_Aggregate && !median) continue;
    // The function name lacks the suffixes the library adds for arguments, repetitions and the
    // like, so it is still the plain kind/picture that Find puts together.
    const std::string& name = run.run_name.function_name;
    // The first repetition holds the place until the median replaces it: of 10, 12 and 11 us, 10
    // is stored, 12 and 11 are skipped, and the median, 11, overwrites it.
    if (!median && results_.count(name) != 0) continue;  // a later repetition
    // The adjusted time is per iteration in the run's own unit, and the multiplier is that unit's
    // count per second. 2.5 ms becomes 2.5 * 1e6 / 1e3 = 2500 us, so results in different units
    // can be compared.
    Result result{run.GetAdjustedRealTime() * 1e6 / benchmark::GetTimeUnitMultiplier(run.time_unit),
                  {}};
    for (const auto& [counter, value] : run.counters) result.counters[counter] = value;
    // Only a bare decode adds a picture, and its result is stored in the same pass. Every name in
    // pictures_ therefore has a bare result, which PrintLoads relies on.
    if (KindOf(name) == bench_kind::Bare) pictures_.insert(PictureOf(name));
    results_[name] = result;
  }
}

// Joins the key the way KindOf and PictureOf split it. Null where that benchmark was filtered out
// or failed; otherwise the pointer leads into results_ and holds only while the entry stays there.
const SummaryReporter::Result* SummaryReporter::Find(const std::string& kind,
                                                     const std::string& picture) const {
  const auto found = results_.find(kind + "/" + picture);
  return found == results_.end() ? nullptr : &found->second;
}

void SummaryReporter::PrintLoads() const {
  std::ostream& out = GetOutputStream();
  out << "\nGetPictureW against libwebp's bare decode from memory (real time, us per load;"
         " overhead = plug-in - bare; paired = the three loads in turn in one benchmark)\n";
  char line[256];
  // The heading and the rows share this one format, so their columns cannot drift apart. At these
  // widths a line takes about 125 of the 256 characters; a much longer picture name would be cut
  // off together with the newline.
  const char* layout = "%-18s %11s %11s %11s %11s %9s %11s %11s %11s %11s\n";
  snprintf(line, sizeof line, layout, "picture", "bare", "memory", "file", "memory/bare",
           "file/bare", "memory ovh", "file ovh", "paired m/b", "paired f/b");
  out << line;
  for (const std::string& picture : pictures_) {
    // Not checked for null, because ReportRuns adds a picture only along with its bare result.
    const double bare = Find(bench_kind::Bare, picture)->microseconds;
    // Pairs of memory and file: 0 and 1 the times, 2 and 3 the ratios to bare, 4 and 5 the
    // overheads, 6 and 7 the paired ratios. What was not measured stays an empty string and prints
    // as blanks.
    std::string columns[8];
    const char* kinds[] = {bench_kind::FromMemory, bench_kind::FromFile};
    for (int at = 0; at < 2; ++at) {
      const Result* load = Find(kinds[at], picture);
      if (load == nullptr) continue;
      // With a bare decode of 2000 us and a load of 2100 us, the three cells read 2100.0, 1.0500
      // and +100.0.
      columns[at] = Format("%.1f", load->microseconds);
      columns[2 + at] = Format("%.4f", load->microseconds / bare);
      columns[4 + at] = Format("%+.1f", load->microseconds - bare);
    }
    const char* paired_counters[] = {bench_counter::PairedMemoryPerBare,
                                     bench_counter::PairedFilePerBare};
    // These ratios are read from the paired benchmark's counters, not computed from the separate
    // runs above, so they can be there when those columns are blank, and the reverse.
    if (const Result* paired = Find(bench_kind::Paired, picture)) {
      for (int at = 0; at < 2; ++at) {
        const auto found = paired->counters.find(paired_counters[at]);
        if (found != paired->counters.end()) columns[6 + at] = Format("%.4f", found->second);
      }
    }
    // The temporary string from Format lives until the end of this whole call, so its c_str() is
    // still valid while snprintf reads it.
    snprintf(line, sizeof line, layout, picture.c_str(), Format("%.1f", bare).c_str(),
             columns[0].c_str(), columns[1].c_str(), columns[2].c_str(), columns[3].c_str(),
             columns[4].c_str(), columns[5].c_str(), columns[6].c_str(), columns[7].c_str());
    out << line;
  }
}

void SummaryReporter::PrintOtherEntries() const {
  std::ostream& out = GetOutputStream();
  out << "\nOther entries (real time, us per call)\n";
  for (const auto& [name, result] : results_) {
    const std::string kind = KindOf(name);
    // The kinds that have a table of their own. A new kind given its own table must be added here
    // too, or its entries are listed twice.
    if (kind == bench_kind::Bare || kind == bench_kind::FromMemory ||
        kind == bench_kind::FromFile || kind == bench_kind::Paired ||
        kind == bench_kind::InfoPaired || kind == bench_kind::PicturePaired ||
        kind == bench_kind::Throttled || kind == bench_kind::Animation ||
        kind == bench_kind::ThrottledAnimation) {
      continue;
    }
    char line[256];
    snprintf(line, sizeof line, "%-40s %12.3f\n", name.c_str(), result.microseconds);
    out << line;
  }
}

// One row for each stored result of this kind, one cell for each column, read from the benchmark's
// counters; the benchmark's own time is not shown. The title and the headings are printed even
// when no result matches. Each column's format must suit one double.
void SummaryReporter::PrintCounters(const char* title, const char* kind,
                                    const char* first_header, int first_width,
                                    const std::vector<CounterColumn>& columns) const {
  std::ostream& out = GetOutputStream();
  out << title;
  char cell[128];
  // The star takes the width from the arguments, so the caller sets how much room the row labels
  // get.
  snprintf(cell, sizeof cell, "%-*s", first_width, first_header);
  std::string line = cell;
  for (const CounterColumn& column : columns) {
    snprintf(cell, sizeof cell, " %*s", column.width, column.header);
    line += cell;
  }
  out << line << "\n";
  for (const auto& [name, result] : results_) {
    if (KindOf(name) != kind) continue;
    snprintf(cell, sizeof cell, "%-*s", first_width, PictureOf(name).c_str());
    line = cell;
    for (const CounterColumn& column : columns) {
      const auto found = result.counters.find(column.counter);
      // A missing counter gives an empty string, still padded to the column's width, so the cells
      // after it stay under their headings.
      const std::string value =
          found == result.counters.end() ? std::string() : Format(column.format, found->second);
      snprintf(cell, sizeof cell, " %*s", column.width, value.c_str());
      line += cell;
    }
    out << line << "\n";
  }
}

void SummaryReporter::PrintPeaks() const {
  std::ostream& out = GetOutputStream();
  out << "\nPeak heap during one load, as a multiple of the bitmap (height x stride)\n";
  char line[256];
  snprintf(line, sizeof line, "%-18s %10s %10s %10s %22s\n", "picture", "bare", "memory", "file",
           "file/(bitmap+input)");
  out << line;
  for (const std::string& picture : pictures_) {
    std::string columns[4];
    const char* kinds[] = {bench_kind::Bare, bench_kind::FromMemory, bench_kind::FromFile};
    // Stays false when none of the three loads recorded a peak, and the picture then gets no row
    // at all rather than a blank one.
    bool measured = false;
    for (int at = 0; at < 3; ++at) {
      const Result* load = Find(kinds[at], picture);
      if (load == nullptr || load->counters.count(bench_counter::PeakPerBitmap) == 0) continue;
      measured = true;
      columns[at] = Format("%.3f", load->counters.at(bench_counter::PeakPerBitmap));
      // The file load comes last in kinds, so where several loads carry this counter its value is
      // the one that stays, as the heading says.
      if (load->counters.count(bench_counter::PeakPerBitmapAndInput) != 0) {
        columns[3] = Format("%.3f", load->counters.at(bench_counter::PeakPerBitmapAndInput));
      }
    }
    if (!measured) continue;
    snprintf(line, sizeof line, "%-18s %10s %10s %10s %22s\n", picture.c_str(), columns[0].c_str(),
             columns[1].c_str(), columns[2].c_str(), columns[3].c_str());
    out << line;
  }
}

// The tables wait until here because a row combines results of several benchmarks, which are all
// in only after the last one has run.
void SummaryReporter::Finalize() {
  ConsoleReporter::Finalize();
  GetOutputStream() << "\nRan on processors " << AllowedProcessors() << "\n";
  PrintLoads();
  PrintOtherEntries();
  // Shared by the next two tables, whose benchmarks report under the same counter names. Each
  // width exceeds its heading's length, here and in the tables below.
  const std::vector<CounterColumn> large_and_small = {
      {"large", bench_counter::LargeMicroseconds, "%.2f", 11},
      {"small", bench_counter::SmallMicroseconds, "%.2f", 11},
      {"large/small", bench_counter::LargePerSmall, "%.2f", 12},
      {"read KiB", bench_counter::LargeReadKibibytes, "%.2f", 9},
      {"held KiB", bench_counter::LargeHeldKibibytes, "%.2f", 9}};
  PrintCounters("\nGetPictureInfoW from a file, each large picture in turn with the 64 x 64 one"
                " (real time, us per call)\n",
                bench_kind::InfoPaired, "picture", 18, large_and_small);
  PrintCounters("\nGetPictureW from a file, the 64 x 64 picture laid out behind 1 GiB in turn with"
                " the 64 x 64 one (real time, us per call)\n",
                bench_kind::PicturePaired, "picture", 18, large_and_small);
  // The row label holds three parts, picture, medium and rate, hence the wider first column. The
  // "over" column prints its sign, so a load below the arrival floor shows as negative.
  PrintCounters("\nGetPictureW from a file read at a throttled rate, against the load from memory"
                " and the read alone, in turn (real time, ms per load; start: when the bytes"
                " libwebp's decode waits for have arrived; after last: from the arrival of the last"
                " byte a file load reads to its end; floor: the least file/longer can be"
                " when the decode starts then; arrival: the least it can be when, besides, what"
                " remains of the decode after each of 64 pieces needs bytes beyond it; over:"
                " file/longer less arrival, in each repetition; per file load, its reads, those"
                " that waited, the"
                " ms they waited and the us of that by which their waits overran)\n",
                bench_kind::Throttled, "picture/medium/MB per s", 34,
                {{"file", bench_counter::ThrottledFileMilliseconds, "%.1f", 8},
                 {"memory", bench_counter::ThrottledMemoryMilliseconds, "%.1f", 8},
                 {"read", bench_counter::ThrottledReadMilliseconds, "%.1f", 8},
                 {"start", bench_counter::ThrottledStartMilliseconds, "%.1f", 7},
                 {"file/longer", bench_counter::ThrottledFilePerLonger, "%.3f", 12},
                 {"after last", bench_counter::ThrottledAfterLastByteMilliseconds, "%.1f", 11},
                 {"floor", bench_counter::ThrottledFloor, "%.3f", 6},
                 {"arrival", bench_counter::ThrottledArrivalFloor, "%.3f", 8},
                 {"over", bench_counter::ThrottledOverFloor, "%+.3f", 7},
                 {"reads", bench_counter::ThrottledReads, "%.0f", 6},
                 {"waits", bench_counter::ThrottledWaits, "%.0f", 6},
                 {"waited", bench_counter::ThrottledWaitedMilliseconds, "%.1f", 7},
                 {"overrun", bench_counter::ThrottledOverrunMicroseconds, "%.0f", 8}});
  PrintPeaks();
  // The times here are counters already in milliseconds, so they are printed as they come, without
  // the conversion to microseconds made in ReportRuns.
  PrintCounters("\nGetPictureW on an animation from its file and from memory (the file mapped),"
                " in turn, from the page cache (real time, ms per load; of one more load each:"
                " the MiB its reads delivered, its read and lseek calls, the peak heap in MiB)\n",
                bench_kind::Animation, "animation", 18,
                {{"file", bench_counter::AnimationFileMilliseconds, "%.2f", 9},
                 {"memory", bench_counter::AnimationMemoryMilliseconds, "%.2f", 9},
                 {"file/memory", bench_counter::AnimationFilePerMemory, "%.3f", 12},
                 {"read MiB", bench_counter::AnimationReadMebibytes, "%.3f", 10},
                 {"reads", bench_counter::AnimationReads, "%.0f", 7},
                 {"moves", bench_counter::AnimationMoves, "%.0f", 7},
                 {"held MiB", bench_counter::AnimationFileHeldMebibytes, "%.3f", 10},
                 {"memory held", bench_counter::AnimationMemoryHeldMebibytes, "%.3f", 12}});
  PrintCounters("\nGetPictureW on an animation from its file on a medium that pays for each move"
                " (real time, ms per load; whole file: the time to stream it all at the rate;"
                " move: one move's cost; per load: the MiB its reads delivered, its read and lseek"
                " calls, the device's moves, the reads that waited and the ms they waited)\n",
                bench_kind::ThrottledAnimation, "animation/medium/MB per s", 30,
                {{"file", bench_counter::MovingFileMilliseconds, "%.1f", 9},
                 {"whole file", bench_counter::MovingStreamedMilliseconds, "%.1f", 11},
                 {"move", bench_counter::MovingMoveMilliseconds, "%.2f", 6},
                 {"read MiB", bench_counter::MovingReadMebibytes, "%.3f", 10},
                 {"reads", bench_counter::MovingReads, "%.0f", 7},
                 {"moves", bench_counter::MovingMoves, "%.0f", 7},
                 {"dev moves", bench_counter::MovingDeviceMoves, "%.0f", 10},
                 {"waits", bench_counter::MovingWaits, "%.0f", 7},
                 {"waited", bench_counter::MovingWaitedMilliseconds, "%.1f", 9}});
}
