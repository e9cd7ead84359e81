// Timing libwebp's incremental decode piece by piece from memory.
#include "bench/decode_progress.h"

#include <webp/decode.h>

#include <algorithm>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// One round: the seconds each update took, the deletion's last; empty where
// the decoder does not finish.
std::vector<double> TimeUpdates(const Bytes& file, const std::vector<uint64_t>& ends) {
  // Holds one entry per update made plus one for the deletion, which the length check at the end
  // relies on.
  std::vector<double> seconds;
  // Into the plug-in's colour space, bottom row first, as it decodes.
  WebPDecoderConfig config;
  // WebPInitDecoderConfig fails when the library's ABI does not match the header. WebPGetFeatures
  // fills config.input, and its has_alpha then picks the output layout.
  if (!WebPInitDecoderConfig(&config) ||
      WebPGetFeatures(file.data(), file.size(), &config.input) != VP8_STATUS_OK) {
    return {};
  }
  config.output.colorspace = config.input.has_alpha ? MODE_BGRA : MODE_BGR;
  config.options.flip = 1;
  // Without data this only creates the decoder, so no decoding happens outside the timed updates.
  // The decoder refers to config, which therefore has to outlive it.
  WebPIDecoder* decoder = WebPIDecode(nullptr, 0, &config);
  if (decoder == nullptr) return {};
  VP8StatusCode status = VP8_STATUS_SUSPENDED;
  for (const uint64_t end : ends) {
    const Clock::time_point start = Clock::now();
    // Each update passes the whole prefix from the file's start, not just the new piece; libwebp
    // resumes where it stopped.
    status = WebPIUpdate(decoder, file.data(), end);
    seconds.push_back(SecondsSince(start));
    // Either success or an error ends the loop. A decoder that finishes before the last end leaves
    // too few entries: with 65 ends and success at the 64th, there are 65 times instead of 66, and
    // the round counts as empty.
    if (status != VP8_STATUS_SUSPENDED) break;
  }
  const Clock::time_point start = Clock::now();
  WebPIDelete(decoder);
  WebPFreeDecBuffer(&config.output);
  seconds.push_back(SecondsSince(start));
  if (status != VP8_STATUS_OK || seconds.size() != ends.size() + 1) return {};
  return seconds;
}

}  // namespace

std::vector<DecodeProgress> MeasureDecodeProgress(const Bytes& file, uint64_t start_bytes,
                                                  int pieces, int rounds) {
  // The upper bound keeps the subtraction below from wrapping around.
  if (start_bytes == 0 || start_bytes > file.size() || pieces < 1 || rounds < 1) return {};
  std::vector<uint64_t> ends = {start_bytes};
  const uint64_t rest = file.size() - start_bytes;
  for (int piece = 1; piece <= pieces; ++piece) {
    // Multiplying before dividing makes the last end exactly the file size: 10 remaining bytes in
    // 4 pieces end at 2, 5, 7 and 10.
    ends.push_back(start_bytes +
                   rest * static_cast<uint64_t>(piece) / static_cast<uint64_t>(pieces));
  }
  // Fewer remaining bytes than pieces give repeated ends, which are adjacent because the ends
  // never decrease.
  ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
  // Each step's share of its round, then the median share of each step.
  std::vector<std::vector<double>> shares(ends.size() + 1);
  for (int round = 0; round < rounds; ++round) {
    const std::vector<double> seconds = TimeUpdates(file, ends);
    if (seconds.empty()) return {};
    double total = 0;
    for (const double step : seconds) total += step;
    for (size_t step = 0; step < seconds.size(); ++step) {
      // Dividing by the round's own total keeps a slow round from weighing more than a fast one.
      shares[step].push_back(seconds[step] / total);
    }
  }
  std::vector<double> medians;
  double sum = 0;
  for (std::vector<double>& step : shares) {
    std::nth_element(step.begin(), step.begin() + step.size() / 2, step.end());
    medians.push_back(step[step.size() / 2]);
    // Medians taken from different rounds need not add up to 1, so they are scaled by their sum
    // below.
    sum += medians.back();
  }
  std::vector<DecodeProgress> progress;
  double done = 0;
  for (size_t step = 0; step < ends.size(); ++step) {
    done += medians[step] / sum;
    progress.push_back({ends[step], done});
  }
  return progress;
}

double ArrivalFloorSeconds(const std::vector<DecodeProgress>& progress, uint64_t start_bytes,
                           double rate, double decode) {
  double floor = static_cast<double>(start_bytes) / rate + decode;
  for (const DecodeProgress& point : progress) {
    // With a rate of 100 MB/s, a decode of 0.1 s and a point at 20 MB with half done, this gives
    // 0.2 + 0.05 = 0.25 s. An empty progress leaves just the start's arrival plus the decode.
    floor = std::max(floor, static_cast<double>(point.held) / rate + (1 - point.done) * decode);
  }
  return floor;
}
