#ifndef BENCH_MEDIA_KIT_CALL_H_
#define BENCH_MEDIA_KIT_CALL_H_

#include <string>
#include <vector>

#include "bench/media/playout_figures.h"

namespace webrtc {

// What a call between two kit peers in this process gave: A sends a
// 1280x720, 30 fps stream of moving content and a tone, B receives and
// decodes them.
struct MediaFigures {
  // The call ran and the media flowed smoothly.
  bool ok = false;
  std::string error;
  // The call ran and was measured, however the media flowed.
  bool measured = false;
  double cpu_per_media_s = 0;
  // Capture at A to B's sink.
  LatencyFigures latency;
  // When each frame reached B's sink, from `window_start_ms` on
  // (rtc::TimeMicros in milliseconds).
  std::vector<double> frame_times_ms;
  double window_start_ms = 0;
  int received_width = 0;
  std::string codec;
  // B's "inbound-rtp" video counters at the end, as "name=value" pairs.
  std::string receiver_counters;
};

// Connects the peers (with `codec` preferred when given), lets the media
// run for `warm_up_ms`, then measures over `media_ms`.
MediaFigures RunKitPeers(const std::string& codec,
                         int warm_up_ms,
                         int media_ms);

}  // namespace webrtc

#endif  // BENCH_MEDIA_KIT_CALL_H_
