#ifndef SRC_SDK_LINUX_MEDIA_CAMERA_CAPTURE_H_
#define SRC_SDK_LINUX_MEDIA_CAMERA_CAPTURE_H_

#include <functional>
#include <memory>
#include <mutex>

#include "api/video/video_frame.h"
#include "api/video/video_sink_interface.h"
#include "modules/video_capture/video_capture.h"
#include "rtc_base/thread.h"
#include "src/common/video_capture_interface.h"

namespace zelvo {

// The capturer behind a camera video track. It opens one camera through the
// kit's video capture module, making every call into the module on its
// camera thread ("ZVCameraThread"); frames arrive on the module's capture
// thread, where they are replaced by the still picture of PushImage when one
// is set, cropped, scaled and mirrored, and delivered. Start and stop run on
// the application's thread and wait for the camera thread.
class CameraCapture : public VideoCaptureInterface {
 public:
  static constexpr int kCameraBusy = 23002;

  // Where modules and the device list come from: the V4L2 cameras, or what a
  // test provides.
  struct Backend {
    std::function<rtc::scoped_refptr<webrtc::VideoCaptureModule>(
        const char* unique_id)>
        create_module;
    std::function<std::unique_ptr<webrtc::VideoCaptureModule::DeviceInfo>()>
        create_device_info;

    static Backend V4l2();
  };

  explicit CameraCapture(const std::string& id,
                         Backend backend = Backend::V4l2());
  ~CameraCapture() override;

  void SetCaptureConfig(const CameraCaptureSettings& settings) override;
  void StartCapture() override;
  void StopCapture() override;
  // Replaces the camera picture by a JPEG file scaled to the size of the
  // frames flowing now, or switches the replacement off for a null file.
  void PushImage(const char* image_file, int type) override;

 private:
  // The module's sink. It is a member rather than the capturer itself: the
  // capture thread may call it until the destructor's body has stopped the
  // module, and by then the capturer's own virtual table has already been
  // replaced by the destruction of the reference-counting wrapper around it,
  // while a member's stays whole until the body is done.
  class ModuleSink : public rtc::VideoSinkInterface<webrtc::VideoFrame> {
   public:
    explicit ModuleSink(CameraCapture* capture) : capture_(capture) {}
    void OnFrame(const webrtc::VideoFrame& frame) override;

   private:
    CameraCapture* const capture_;
  };

  // A camera frame, on the module's capture thread.
  void OnCameraFrame(const webrtc::VideoFrame& frame);
  void ReportBusy();
  void CloseModule();  // on the camera thread

  const Backend backend_;
  ModuleSink module_sink_{this};
  std::unique_ptr<rtc::Thread> camera_thread_;
  // Used on the camera thread (the application's thread waits meanwhile).
  rtc::scoped_refptr<webrtc::VideoCaptureModule> module_;
  webrtc::VideoCaptureCapability capability_;
  CameraCaptureSettings settings_;  // the application's thread

  std::mutex picture_mutex_;
  rtc::scoped_refptr<webrtc::I420BufferInterface> replacement_;     // guarded
  bool replacement_on_ = false;                                     // guarded
  int last_width_ = 0;                                              // guarded
  int last_height_ = 0;                                             // guarded
  webrtc::VideoRotation last_rotation_ = webrtc::kVideoRotation_0;  // guarded
};

}  // namespace zelvo

#endif  // SRC_SDK_LINUX_MEDIA_CAMERA_CAPTURE_H_
