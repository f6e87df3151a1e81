#ifndef MEDIA_ENGINE_DEGRADATION_PREFERENCE_H_
#define MEDIA_ENGINE_DEGRADATION_PREFERENCE_H_

#include "api/rtp_parameters.h"

namespace cricket {

// How a video send stream gives way, in this order: an explicit
// non-balanced preference of its RTP parameters; DISABLED without CPU-overuse
// detection; MAINTAIN_RESOLUTION for screen content or while
// "WebRTC-Video-MaintainResolutionDegradation" is on; BALANCED while
// "WebRTC-Video-BalancedDegradation" is on; else MAINTAIN_FRAMERATE.
// Switches are read at each call.
webrtc::DegradationPreference GetDegradationPreference(
    webrtc::DegradationPreference parameters_preference,
    bool cpu_overuse_detection,
    bool is_screencast);

}  // namespace cricket

#endif  // MEDIA_ENGINE_DEGRADATION_PREFERENCE_H_
