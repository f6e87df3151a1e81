#include "modules/video_coding/jitter_estimator.h"

#include <algorithm>
#include <cmath>

namespace webrtc {
namespace video_coding {
namespace {

constexpr double kRtpTicksPerMs = 90.0;
// The filter settles over about this many frames.
constexpr int kFilterFrames = 30;
// Deviations covered: about 99 % of normally spread delays.
constexpr double kDeviations = 2.33;
// A variation beyond this is a pause or a stall, not jitter.
constexpr double kMaxVariationMs = 1000;
// One sample moves the filter by at most this many deviations (and at
// least by kMinOutlierMs): a single stall of the sender's encoder or of
// the network, and the burst of frames that follows it, would otherwise
// raise the delay of every frame for seconds after. Jitter that stays
// grows the deviation by up to a fifth a frame, so it is learned within
// a second.
constexpr double kOutlierDeviations = 4;
constexpr double kMinOutlierMs = 10;
constexpr int64_t kMaxJitterDelayMs = 500;

}  // namespace

JitterEstimator::JitterEstimator() = default;
JitterEstimator::~JitterEstimator() = default;

void JitterEstimator::OnFrameComplete(uint32_t rtp_timestamp,
                                      int64_t complete_ms) {
  const int64_t timestamp = unwrapper_.Unwrap(rtp_timestamp);
  if (last_timestamp_) {
    const int64_t delta = timestamp - *last_timestamp_;
    if (delta <= 0)
      return;  // Reordered, or a layer of the same picture.
    const double variation =
        (complete_ms - last_complete_ms_) - delta / kRtpTicksPerMs;
    if (std::fabs(variation) <= kMaxVariationMs && samples_++ == 0) {
      mean_ms_ = variation;
    } else if (std::fabs(variation) <= kMaxVariationMs) {
      const double alpha = 1.0 / std::min(samples_, kFilterFrames);
      const double limit = std::max(
          kOutlierDeviations * std::sqrt(variance_ms2_), kMinOutlierMs);
      const double deviation =
          std::min(std::max(variation - mean_ms_, -limit), limit);
      mean_ms_ += alpha * deviation;
      variance_ms2_ += alpha * (deviation * deviation - variance_ms2_);
    }
  }
  last_timestamp_ = timestamp;
  last_complete_ms_ = complete_ms;
}

int64_t JitterEstimator::JitterDelayMs() const {
  if (samples_ == 0)
    return 0;
  const double delay = kDeviations * std::sqrt(variance_ms2_);
  return std::min<int64_t>(std::llround(delay), kMaxJitterDelayMs);
}

void JitterEstimator::Reset() {
  *this = JitterEstimator();
}

}  // namespace video_coding
}  // namespace webrtc
