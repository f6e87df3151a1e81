#ifndef MODULES_VIDEO_CODING_JITTER_ESTIMATOR_H_
#define MODULES_VIDEO_CODING_JITTER_ESTIMATOR_H_

#include <cstdint>

#include "absl/types/optional.h"
#include "modules/video_coding/sequence_number_unwrapper.h"

namespace webrtc {
namespace video_coding {

// Estimates how much later than its neighbours a frame may complete: from
// the inter-frame delay variation, (arrival difference) - (RTP timestamp
// difference), of consecutive complete frames, filtered, the estimate is a
// multiple of its deviation; a sample far outside the deviation seen so
// far counts as a few deviations only. Callers leave out frames whose
// arrival says nothing about the path (retransmitted ones, key frames,
// which are paced out over a longer time). One thread.
class JitterEstimator {
 public:
  JitterEstimator();
  ~JitterEstimator();

  void OnFrameComplete(uint32_t rtp_timestamp, int64_t complete_ms);
  // The delay that absorbs the jitter seen so far, in milliseconds.
  int64_t JitterDelayMs() const;
  void Reset();

 private:
  TimestampUnwrapper unwrapper_;
  absl::optional<int64_t> last_timestamp_;  // 90 kHz
  int64_t last_complete_ms_ = 0;
  int samples_ = 0;
  double mean_ms_ = 0;
  double variance_ms2_ = 0;
};

}  // namespace video_coding
}  // namespace webrtc

#endif  // MODULES_VIDEO_CODING_JITTER_ESTIMATOR_H_
