#ifndef SRC_COMMON_SCREEN_CAPTURE_SETTINGS_H_
#define SRC_COMMON_SCREEN_CAPTURE_SETTINGS_H_

#include <cstdint>

namespace zelvo {

// What a screen or window capturer captures.
struct ScreenCaptureSettings {
  int64_t source_id = 0;  // screen index or window id
  int32_t frame_rate = 0;
  bool is_screen = true;
};

}  // namespace zelvo

#endif  // SRC_COMMON_SCREEN_CAPTURE_SETTINGS_H_
