#ifndef SRC_SDK_CAMERA_LIST_H_
#define SRC_SDK_CAMERA_LIST_H_

#include <memory>
#include <vector>

#include "modules/video_capture/video_capture.h"
#include "zvrtc/zv_records.h"

namespace zelvo {

// What the camera table and the device monitor read the cameras from.
using CameraDeviceInfo = webrtc::VideoCaptureModule::DeviceInfo;

// The capture module's device information; null when it offers none.
std::unique_ptr<CameraDeviceInfo> CreateCameraDeviceInfo();

// The cameras of `info` with the table's rules: a device whose name query
// fails is skipped; with `with_capabilities` a device without capabilities
// is not listed and failing capabilities are left out; a name that names of
// earlier cameras begin with gets "_" and their count plus one. `log_prefix`
// starts each log line.
std::vector<ZVCameraInfo> ListCameras(CameraDeviceInfo* info,
                                      bool with_capabilities,
                                      const char* log_prefix);

}  // namespace zelvo

#endif  // SRC_SDK_CAMERA_LIST_H_
