#ifndef BENCH_MEDIA_PLAYOUT_FIGURES_H_
#define BENCH_MEDIA_PLAYOUT_FIGURES_H_

#include <cstddef>
#include <vector>

namespace webrtc {

struct LatencyFigures {
  double mean_ms = 0;
  double p95_ms = 0;
  size_t frames = 0;
};

LatencyFigures Summarize(std::vector<double> latencies_ms);

// How smoothly frames reached the screen over a window: a gap counts as a
// freeze when it is longer than three average frame intervals and than one
// interval plus 150 ms (the average taken over the 30 gaps before it, as
// the statistics of a browser count freezes). The longest freeze is how
// long the worst repair took.
struct FreezeFigures {
  size_t frames = 0;
  double frames_per_second = 0;
  int freeze_count = 0;
  double total_freeze_ms = 0;
  double longest_freeze_ms = 0;
};

// `frame_times_ms`: when each frame was shown, in order; `window_ms`: the
// time they cover (a silent end counts as a freeze too).
FreezeFigures CountFreezes(const std::vector<double>& frame_times_ms,
                           double window_start_ms,
                           double window_ms);

}  // namespace webrtc

#endif  // BENCH_MEDIA_PLAYOUT_FIGURES_H_
