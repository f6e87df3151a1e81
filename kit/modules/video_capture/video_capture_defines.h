#ifndef MODULES_VIDEO_CAPTURE_VIDEO_CAPTURE_DEFINES_H_
#define MODULES_VIDEO_CAPTURE_VIDEO_CAPTURE_DEFINES_H_

#include <cstdint>

namespace webrtc {

// Pixel formats of captured video, in the capture module's numbering.
enum class VideoType {
  kUnknown = 0,
  kI420 = 1,
  kIYUV = 2,
  kRGB24 = 3,
  kABGR = 4,
  kARGB = 5,
  kARGB4444 = 6,
  kRGB565 = 7,
  kARGB1555 = 8,
  kYUY2 = 9,
  kYV12 = 10,
  kUYVY = 11,
  kMJPEG = 12,
  kNV21 = 13,
  kNV12 = 14,
  kBGRA = 15,
};

// What a capture device delivers, or is asked to deliver.
struct VideoCaptureCapability {
  int32_t width = 0;
  int32_t height = 0;
  int32_t maxFPS = 0;
  VideoType videoType = VideoType::kUnknown;
  bool interlaced = false;

  bool operator==(const VideoCaptureCapability& other) const {
    return width == other.width && height == other.height &&
           maxFPS == other.maxFPS && videoType == other.videoType &&
           interlaced == other.interlaced;
  }
};

}  // namespace webrtc

#endif  // MODULES_VIDEO_CAPTURE_VIDEO_CAPTURE_DEFINES_H_
