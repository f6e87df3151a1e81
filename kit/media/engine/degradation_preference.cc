/*
 * Settles on one degradation preference: the first test that matches returns, so the order of the
 * tests is their precedence.
 */
#include "media/engine/degradation_preference.h"

#include "system_wrappers/include/field_trial.h"

namespace cricket {

webrtc::DegradationPreference GetDegradationPreference(
    webrtc::DegradationPreference parameters_preference,
    bool cpu_overuse_detection,
    bool is_screencast) {
  using webrtc::DegradationPreference;
  // BALANCED doubles as "no explicit choice" here, so a caller passing it can still get DISABLED
  // or MAINTAIN_FRAMERATE.
  if (parameters_preference != DegradationPreference::BALANCED)
    return parameters_preference;
  if (!cpu_overuse_detection)
    return DegradationPreference::DISABLED;
  if (is_screencast || webrtc::field_trial::IsEnabled(
                           "WebRTC-Video-MaintainResolutionDegradation")) {
    return DegradationPreference::MAINTAIN_RESOLUTION;
  }
  if (webrtc::field_trial::IsEnabled("WebRTC-Video-BalancedDegradation"))
    return DegradationPreference::BALANCED;
  return DegradationPreference::MAINTAIN_FRAMERATE;
}

}  // namespace cricket
