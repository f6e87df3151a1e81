#ifndef SRC_COMMON_CAMERA_CAPTURE_SETTINGS_H_
#define SRC_COMMON_CAMERA_CAPTURE_SETTINGS_H_

#include <cstdint>
#include <string>

namespace zelvo {

// What a camera capturer opens at its next StartCapture.
struct CameraCaptureSettings {
  std::string device_id;  // ZVCameraInfo::device_id
  int32_t width = 0;
  int32_t height = 0;
  int32_t max_fps = 0;
  int32_t video_type = 1;  // capture video type, 1 I420
};

}  // namespace zelvo

#endif  // SRC_COMMON_CAMERA_CAPTURE_SETTINGS_H_
