#include "modules/video_capture/video_capture_factory.h"

#include "modules/video_capture/linux/device_info_v4l2.h"
#include "modules/video_capture/linux/video_capture_v4l2.h"
#include "rtc_base/logging.h"
#include "rtc_base/ref_counted_object.h"

namespace webrtc {

rtc::scoped_refptr<VideoCaptureModule> VideoCaptureFactory::Create(
    const char* unique_id) {
  if (!unique_id)
    return nullptr;
  std::unique_ptr<V4l2Device> device = OpenV4l2DeviceNode(unique_id);
  if (!device ||
      !DeviceInfoV4L2::IsCaptureDevice(device.get(), nullptr, nullptr)) {
    RTC_LOG(LS_WARNING) << "VideoCaptureFactory: " << unique_id
                        << " is no camera we can open";
    return nullptr;
  }
  return new rtc::RefCountedObject<VideoCaptureModuleV4L2>(unique_id,
                                                           std::move(device));
}

VideoCaptureModule::DeviceInfo* VideoCaptureFactory::CreateDeviceInfo() {
  return new DeviceInfoV4L2();
}

}  // namespace webrtc
