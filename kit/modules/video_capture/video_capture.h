#ifndef MODULES_VIDEO_CAPTURE_VIDEO_CAPTURE_H_
#define MODULES_VIDEO_CAPTURE_VIDEO_CAPTURE_H_

#include <cstdint>

#include "api/video/video_frame.h"
#include "api/video/video_sink_interface.h"
#include "modules/video_capture/video_capture_defines.h"
#include "rtc_base/ref_count.h"

namespace webrtc {

// One open camera. Frames, converted to I420, go to the registered sink on
// the module's capture thread; the other calls come from one controlling
// thread.
class VideoCaptureModule : public rtc::RefCountInterface {
 public:
  // The cameras of the machine and what each can deliver.
  class DeviceInfo {
   public:
    virtual ~DeviceInfo() = default;
    virtual uint32_t NumberOfDevices() = 0;
    // Name and unique id (the device node, "/dev/videoN") of camera
    // `number`, and its bus position as the product id; 0 on success, -1
    // when there is no such camera or a buffer is too short.
    virtual int32_t GetDeviceName(uint32_t number,
                                  char* name,
                                  uint32_t name_length,
                                  char* unique_id,
                                  uint32_t unique_id_length,
                                  char* product_id = nullptr,
                                  uint32_t product_id_length = 0) = 0;
    // -1 for an unknown device.
    virtual int32_t NumberOfCapabilities(const char* unique_id) = 0;
    // 0 on success, -1 for an unknown device or number.
    virtual int32_t GetCapability(const char* unique_id,
                                  uint32_t number,
                                  VideoCaptureCapability& capability) = 0;
  };

  virtual void RegisterCaptureDataCallback(
      rtc::VideoSinkInterface<VideoFrame>* sink) = 0;
  virtual void DeRegisterCaptureDataCallback() = 0;
  // Opens the stream as close to `capability` as the camera allows; 0 on
  // success.
  virtual int32_t StartCapture(const VideoCaptureCapability& capability) = 0;
  virtual int32_t StopCapture() = 0;
  virtual const char* CurrentDeviceName() const = 0;
  virtual bool CaptureStarted() = 0;
  // What the camera actually delivers since the last StartCapture.
  virtual int32_t CaptureSettings(VideoCaptureCapability& settings) = 0;

 protected:
  ~VideoCaptureModule() override = default;
};

}  // namespace webrtc

#endif  // MODULES_VIDEO_CAPTURE_VIDEO_CAPTURE_H_
