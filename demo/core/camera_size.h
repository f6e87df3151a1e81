#ifndef DEMO_CORE_CAMERA_SIZE_H_
#define DEMO_CORE_CAMERA_SIZE_H_

#include <vector>

#include "zvrtc/zv_records.h"

namespace zvdemo {

struct CaptureSize {
  int width = 0;
  int height = 0;
};

// The capture size of a camera: the last 16:9 capability at least 480 wide,
// else the last capability listed, else 0 x 0.
CaptureSize PickCameraCaptureSize(
    const std::vector<zelvo::ZVCameraCapability>& capabilities);

}  // namespace zvdemo

#endif  // DEMO_CORE_CAMERA_SIZE_H_
