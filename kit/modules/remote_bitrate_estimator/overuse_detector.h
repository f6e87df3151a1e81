#ifndef MODULES_REMOTE_BITRATE_ESTIMATOR_OVERUSE_DETECTOR_H_
#define MODULES_REMOTE_BITRATE_ESTIMATOR_OVERUSE_DETECTOR_H_

#include <stdint.h>

namespace webrtc {

enum class BandwidthUsage { kNormal, kUnderusing, kOverusing };

// Compares the delay trend with a threshold that adapts to it (quickly up
// when the trend stays above, slowly down), so that the noise of a path
// does not read as congestion: over-use once the trend has stayed above
// for 10 ms and more than one sample and is not falling. Used from one
// thread.
class OveruseDetector {
 public:
  static constexpr double kInitialThreshold = 12.5;

  BandwidthUsage Detect(double modified_trend,
                        double send_delta_ms,
                        int num_of_deltas,
                        int64_t now_ms);
  BandwidthUsage State() const { return state_; }
  double threshold() const { return threshold_; }

 private:
  void UpdateThreshold(double modified_trend, int64_t now_ms);

  double threshold_ = kInitialThreshold;
  double previous_trend_ = 0;
  double time_over_using_ms_ = -1;
  int overuse_counter_ = 0;
  int64_t last_update_ms_ = -1;
  BandwidthUsage state_ = BandwidthUsage::kNormal;
};

}  // namespace webrtc

#endif  // MODULES_REMOTE_BITRATE_ESTIMATOR_OVERUSE_DETECTOR_H_
