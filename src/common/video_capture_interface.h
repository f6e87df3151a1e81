#ifndef SRC_COMMON_VIDEO_CAPTURE_INTERFACE_H_
#define SRC_COMMON_VIDEO_CAPTURE_INTERFACE_H_

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "rtc_base/critical_section.h"
#include "rtc_base/ref_count.h"
#include "src/common/camera_capture_settings.h"
#include "src/common/i420_frame_packer.h"
#include "src/common/screen_capture_settings.h"
#include "zvrtc/zv_listeners.h"
#include "zvrtc/zv_records.h"

namespace webrtc {
class VideoFrame;
}  // namespace webrtc

namespace zelvo {

class VideoFrameCallback;

// Kinds of frame target of SetVideoFrameCallback.
enum VideoFrameTargetKind {
  kFrameTargetPreview = 0,
  kFrameTargetTrackSource = 1,
};

// A reference-counted video capture source: camera, screen or window, or
// frames pushed by the application. Concrete capturers are
// rtc::RefCountedObject instances; they implement the capture itself and hand
// each processed I420 frame to DeliverFrame on their delivery thread.
//
// The setters run on the application's thread while frames are delivered on
// the capturer's thread: every stored value is guarded by one lock, which
// DeliverFrame holds while it calls the targets, so a listener or target
// replaced or cleared by a setter is not called once the setter has returned.
class VideoCaptureInterface : public rtc::RefCountInterface {
 public:
  // Crop, scale and mirror that the capturer applies to each frame, in this
  // order.
  struct FrameProcessing {
    bool crop_on = false;
    int crop_x = 0;
    int crop_y = 0;
    int crop_width = 0;
    int crop_height = 0;
    bool scale_on = false;
    int scale_width = 0;
    int scale_height = 0;
    bool mirror = false;
  };

  void SetMirror(bool mirror);
  void SetWindowGraphicsCaptureEnabled(bool enabled);

  virtual void SetVideoFrameListener(const std::string& user_id,
                                     const std::string& track_id,
                                     ZVVideoFrameListener* listener);
  // `kind` is a VideoFrameTargetKind; any other kind is ignored.
  virtual void SetVideoFrameCallback(VideoFrameCallback* target, int kind);
  virtual int PushVideoFrame(const uint8_t* data,
                             uint32_t size,
                             uint32_t width,
                             uint32_t height,
                             uint64_t timestamp_us,
                             int type,
                             int rotation,
                             bool mirror);
  virtual void PushImage(const char* image_file, int type);
  virtual void StartCrop(int x, int y, int width, int height);
  virtual void StopCrop();
  virtual void StartScale(int width, int height);
  virtual void StopScale();
  // Each capturer takes the settings of its own kind and ignores the other.
  virtual void SetCaptureConfig(const CameraCaptureSettings& settings);
  virtual void SetCaptureConfig(const ScreenCaptureSettings& settings);
  virtual void StartCapture() = 0;
  virtual void StopCapture() = 0;
  virtual void SetCameraEventListener(ZVCameraEventListener* listener);
  virtual void SwitchCamera(ZVCameraSwitchResultCallback* callback);
  virtual int GetCameraFacing();
  virtual void SetManualFocus(const ZVFocusPoint& point);
  virtual ZVFocusPoint GetManualFocus();
  virtual bool IsScreenCaptureSupported();
  virtual void SetScreenEventListener(ZVScreenEventListener* listener);
  virtual void SetCameraOrientation(int orientation);
  virtual int GetCameraOrientation();
  virtual bool TurnLightOn();
  virtual bool TurnLightOff();
  virtual void SetAutoFocusEnable(bool enable);
  virtual bool IsAutoFocusEnable();
  virtual std::vector<float> GetSupportZooms();
  virtual void SetZoom(float zoom);
  virtual float GetZoom();
  virtual int64_t GetSupportResolution();
  virtual int64_t GetActiveResolution();
  virtual void SetResolution(int64_t resolution);
  virtual int64_t GetCaptureFormat();
  virtual void SetCaptureFormat(int64_t format);
  virtual void SetFrameRate(int frame_rate);
  virtual int GetFrameRate();

  const std::string& id() const { return id_; }
  bool running() const { return running_.load(); }
  bool window_graphics_capture_enabled() const;
  FrameProcessing GetFrameProcessing() const;
  ZVVideoFrameListener* frame_listener() const;
  VideoFrameCallback* track_source() const;
  VideoFrameCallback* preview_renderer() const;
  ZVCameraEventListener* camera_event_listener() const;
  ZVScreenEventListener* screen_event_listener() const;

 protected:
  explicit VideoCaptureInterface(const std::string& id);
  ~VideoCaptureInterface() override;

  void set_running(bool running) { running_.store(running); }

  // Hands a processed I420 frame to the frame listener (as one packed block),
  // the preview renderer and, when it accepts the frame, the track source.
  void DeliverFrame(const webrtc::VideoFrame& frame);

 private:
  const std::string id_;
  std::atomic<bool> running_{false};

  rtc::CriticalSection lock_;
  ZVVideoFrameListener* frame_listener_ = nullptr;
  VideoFrameCallback* track_source_ = nullptr;
  VideoFrameCallback* preview_renderer_ = nullptr;
  ZVScreenEventListener* screen_event_listener_ = nullptr;
  ZVCameraEventListener* camera_event_listener_ = nullptr;
  bool window_graphics_capture_ = false;
  std::string user_id_;
  std::string track_id_;
  FrameProcessing processing_;
  // Used by DeliverFrame only, under the lock.
  I420FramePacker packer_;
};

}  // namespace zelvo

#endif  // SRC_COMMON_VIDEO_CAPTURE_INTERFACE_H_
