#ifndef MODULES_VIDEO_CAPTURE_VIDEO_CAPTURE_FACTORY_H_
#define MODULES_VIDEO_CAPTURE_VIDEO_CAPTURE_FACTORY_H_

#include "api/scoped_refptr.h"
#include "modules/video_capture/video_capture.h"

namespace webrtc {

// The V4L2 cameras of this machine.
class VideoCaptureFactory {
 public:
  // The camera of this unique id ("/dev/videoN"), or null when it cannot be
  // opened or is no video capture device.
  static rtc::scoped_refptr<VideoCaptureModule> Create(const char* unique_id);
  // The caller deletes it.
  static VideoCaptureModule::DeviceInfo* CreateDeviceInfo();
};

}  // namespace webrtc

#endif  // MODULES_VIDEO_CAPTURE_VIDEO_CAPTURE_FACTORY_H_
