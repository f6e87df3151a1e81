/*
 * Condenses lists of times into summary figures: latencies into a mean and a 95th percentile, and
 * frame times into a frame rate and freezes. The functions keep no state between calls.
 */
#include "bench/media/playout_figures.h"

#include <algorithm>
#include <deque>
#include <numeric>

namespace webrtc {
namespace {

constexpr size_t kAverageOver = 30;
constexpr double kFreezeExtraMs = 150;
// Until the first gaps are seen: 30 frames a second.
constexpr double kDefaultIntervalMs = 1000.0 / 30;

}  // namespace

// Takes a copy because it sorts. With 100 values p95 is the one at index 95; an empty list leaves
// all figures 0.
LatencyFigures Summarize(std::vector<double> latencies_ms) {
  LatencyFigures figures;
  figures.frames = latencies_ms.size();
  if (latencies_ms.empty())
    return figures;
  std::sort(latencies_ms.begin(), latencies_ms.end());
  figures.mean_ms =
      std::accumulate(latencies_ms.begin(), latencies_ms.end(), 0.0) /
      latencies_ms.size();
  figures.p95_ms = latencies_ms[std::min(latencies_ms.size() - 1,
                                         latencies_ms.size() * 95 / 100)];
  return figures;
}

FreezeFigures CountFreezes(const std::vector<double>& frame_times_ms,
                           double window_start_ms,
                           double window_ms) {
  FreezeFigures figures;
  figures.frames = frame_times_ms.size();
  figures.frames_per_second = figures.frames * 1000.0 / window_ms;
  std::deque<double> recent;
  double last = window_start_ms;
  auto gap = [&](double interval) {
    const double average =
        recent.empty() ? kDefaultIntervalMs
                       : std::accumulate(recent.begin(), recent.end(), 0.0) /
                             recent.size();
    // At an average of 33.3 ms the limit is 183.3 ms; above 75 ms the threefold average decides. A
    // freeze counts with its whole length and stays out of `recent`, so it cannot raise the limit
    // for later gaps.
    if (interval > std::max(3 * average, average + kFreezeExtraMs)) {
      ++figures.freeze_count;
      figures.total_freeze_ms += interval;
      figures.longest_freeze_ms = std::max(figures.longest_freeze_ms, interval);
      return;
    }
    recent.push_back(interval);
    if (recent.size() > kAverageOver)
      recent.pop_front();
  };
  for (double time : frame_times_ms) {
    gap(time - last);
    last = time;
  }
  gap(window_start_ms + window_ms - last);
  return figures;
}

}  // namespace webrtc
