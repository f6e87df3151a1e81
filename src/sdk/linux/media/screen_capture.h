#ifndef SRC_SDK_LINUX_MEDIA_SCREEN_CAPTURE_H_
#define SRC_SDK_LINUX_MEDIA_SCREEN_CAPTURE_H_

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "api/video/i420_buffer.h"
#include "modules/desktop_capture/desktop_capturer.h"
#include "rtc_base/ref_counted_object.h"
#include "src/common/video_capture_interface.h"

namespace zelvo {

// The capturer behind a screen video track: one whole screen, or one
// top-level window, captured through the kit's desktop capture at the
// configured frame rate (25 when none) on a work thread of its own, with the
// cursor drawn in (not by the change-reporting window capturer that the
// switch "ZVRTC-EnableD3dCapturer" selects), converted to I420, cropped and
// scaled, and delivered on the work thread. StartCapture and StopCapture run
// on the application's thread, never on the work thread.
class ScreenCapture : public VideoCaptureInterface,
                      public webrtc::DesktopCapturer::Callback {
 public:
  explicit ScreenCapture(const std::string& id);
  ~ScreenCapture() override;

  // Stores the settings; a source id that names a screen of the screen list
  // makes this a screen capture, one that names a window a window capture.
  void SetCaptureConfig(const ScreenCaptureSettings& settings) override;
  void StartCapture() override;
  void StopCapture() override;

  // Milliseconds between captures for a frame rate (25 frames a second for
  // 0 or less).
  static int CaptureIntervalMs(int frame_rate);

 private:
  void OnCaptureResult(webrtc::DesktopCapturer::Result result,
                       std::unique_ptr<webrtc::DesktopFrame> frame) override;
  void WorkThread(int interval_ms);
  void JoinWorkThread();

  // Touched by the application's thread only while no work thread runs.
  std::unique_ptr<webrtc::DesktopCapturer> capturer_;
  ScreenCaptureSettings settings_;
  // The picture of the last capture, reused while its size stays and no one
  // else (an encoder queue) still holds it; used on the work thread only.
  rtc::scoped_refptr<rtc::RefCountedObject<webrtc::I420Buffer>> frame_buffer_;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;  // guarded by mutex_
  std::thread work_thread_;
};

}  // namespace zelvo

#endif  // SRC_SDK_LINUX_MEDIA_SCREEN_CAPTURE_H_
