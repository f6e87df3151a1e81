#ifndef SRC_COMMON_FIELD_TRIAL_SWITCHES_H_
#define SRC_COMMON_FIELD_TRIAL_SWITCHES_H_

#include <string>

namespace zelvo {

// The library's behaviour switches in the kit's process-wide field-trial
// text ("Name/Value/" entries); the room manager's switch setters and the
// signalling managers set them here. Every rewrite runs under one process-wide
// lock and installs a whole new text, so the kit, which may look a switch up
// on any of its threads, never sees a text being changed.
class FieldTrialSwitches {
 public:
  static constexpr char kAec3[] = "ZVRTC-EnableAEC";
  static constexpr char kMaintainResolution[] =
      "WebRTC-Video-MaintainResolutionDegradation";
  static constexpr char kAudioRed[] = "WebRTC-AudioRedEnabled";
  static constexpr char kRsFec[] = "WebRTC-RSFEC-01";
  static constexpr char kRsFecAdvertised[] = "WebRTC-RSFEC-01-Advertised";
  static constexpr char kD3dCapturer[] = "ZVRTC-EnableD3dCapturer";
  static constexpr char kApmMultiBand[] = "ZVRTC-DisableApmMultiBand";
  static constexpr char kForceLowSamplerate[] =
      "ZVRTC-EnableForceLowSamplerate";

  // Sets `name` to "Enabled" or "Disabled" and installs the text in the kit.
  static void Set(const std::string& name, bool enabled);

  // The text that the last Set installed; empty before the first.
  static std::string Text();

  // The rewrite rule on its own: the first occurrence of `name` (a plain
  // substring search) gets `value` between the first "/" behind it and the
  // next one; an absent name is appended as a new entry.
  static std::string Rewrite(const std::string& text,
                             const std::string& name,
                             const std::string& value);
};

}  // namespace zelvo

#endif  // SRC_COMMON_FIELD_TRIAL_SWITCHES_H_
