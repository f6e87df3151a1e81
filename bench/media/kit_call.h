#ifndef BENCH_MEDIA_KIT_CALL_H_
#define BENCH_MEDIA_KIT_CALL_H_

#include <string>
#include <vector>

#include "bench/media/playout_figures.h"
#include "bench/media/stage_times.h"

namespace webrtc {

// What a call between two kit peers in this process gave: A sends a
// 1280x720, 30 fps stream of moving content and a tone, B receives and
// decodes them.
// What happened to A's video frames between the camera and the wire over
// the measured window.
struct SendCounts {
  int64_t captured = 0;
  int64_t encoded = 0;
  // The encoder's own rate control skipped them.
  int64_t skipped_by_encoder = 0;
  // Never given to the encoder: it was still busy with an earlier frame,
  // or they came too soon after the last one for the frame rate.
  int64_t dropped_while_busy = 0;
  int64_t dropped_over_rate = 0;
};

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
  // A's encoder, as its "outbound-rtp" statistics name it.
  std::string encoder;
  // B's "inbound-rtp" video counters at the end, as "name=value" pairs.
  std::string receiver_counters;
  SendCounts sent;
  // Where the latency of the measured frames went.
  StageFigures stages;
};

// Connects the peers (with `codec` preferred when given), lets the media
// run for `warm_up_ms`, then measures over `media_ms`.
MediaFigures RunKitPeers(const std::string& codec,
                         int warm_up_ms,
                         int media_ms);

}  // namespace webrtc

#endif  // BENCH_MEDIA_KIT_CALL_H_
