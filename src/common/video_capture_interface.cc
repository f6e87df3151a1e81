/*
 * Keeps the settings and frame targets that concrete capturers share, and passes their finished
 * frames on. Setters store a value under lock_, capturers read it back through the getters, and
 * DeliverFrame reads the same members under the same lock. It sends a frame to the listener first,
 * then to the preview renderer, then to the track source. Operations that depend on a device or on
 * pushed input have empty or fixed-answer bodies here, so a capturer overrides those it supports.
 */
#include "src/common/video_capture_interface.h"

#include "api/video/video_frame.h"
#include "api/video/video_frame_buffer.h"
#include "src/common/video_frame_callback.h"

namespace zelvo {

// id_ is const and set here once, which is why id() can read it without the lock.
VideoCaptureInterface::VideoCaptureInterface(const std::string& id) : id_(id) {}

VideoCaptureInterface::~VideoCaptureInterface() = default;

void VideoCaptureInterface::SetMirror(bool mirror) {
  rtc::CritScope scope(&lock_);
  processing_.mirror = mirror;
}

void VideoCaptureInterface::SetWindowGraphicsCaptureEnabled(bool enabled) {
  rtc::CritScope scope(&lock_);
  window_graphics_capture_ = enabled;
}

// The ids and the listener change under one lock, so DeliverFrame can't pair a new listener with
// the previous user or track id. A null listener ends delivery to it and also skips the I420
// conversion.
void VideoCaptureInterface::SetVideoFrameListener(
    const std::string& user_id,
    const std::string& track_id,
    ZVVideoFrameListener* listener) {
  rtc::CritScope scope(&lock_);
  user_id_ = user_id;
  track_id_ = track_id;
  frame_listener_ = listener;
}

// The two slots are independent: setting or clearing one leaves the other as it was, and null
// clears a slot. The call waits while DeliverFrame is busy with a frame, because both take lock_.
void VideoCaptureInterface::SetVideoFrameCallback(VideoFrameCallback* target,
                                                  int kind) {
  rtc::CritScope scope(&lock_);
  if (kind == kFrameTargetTrackSource)
    track_source_ = target;
  else if (kind == kFrameTargetPreview)
    preview_renderer_ = target;
}

// Without an override the pushed data is not read, nothing reaches DeliverFrame, and the result is
// 0.
int VideoCaptureInterface::PushVideoFrame(const uint8_t* data,
                                          uint32_t size,
                                          uint32_t width,
                                          uint32_t height,
                                          uint64_t timestamp_us,
                                          int type,
                                          int rotation,
                                          bool mirror) {
  return 0;
}

void VideoCaptureInterface::PushImage(const char* image_file, int type) {}

// The rectangle and its switch are stored together, so GetFrameProcessing can't return a
// half-changed crop. Values are kept as given, with no range check: StartCrop(10, 20, 640, 360)
// reads back as exactly those four numbers with crop_on true.
void VideoCaptureInterface::StartCrop(int x, int y, int width, int height) {
  rtc::CritScope scope(&lock_);
  processing_.crop_x = x;
  processing_.crop_y = y;
  processing_.crop_width = width;
  processing_.crop_height = height;
  processing_.crop_on = true;
}

// Zeroes the rectangle as well as the switch, so a later snapshot shows the same crop fields as a
// new capturer. Scale and mirror stay as set.
void VideoCaptureInterface::StopCrop() {
  rtc::CritScope scope(&lock_);
  processing_.crop_on = false;
  processing_.crop_x = 0;
  processing_.crop_y = 0;
  processing_.crop_width = 0;
  processing_.crop_height = 0;
}

void VideoCaptureInterface::StartScale(int width, int height) {
  rtc::CritScope scope(&lock_);
  processing_.scale_width = width;
  processing_.scale_height = height;
  processing_.scale_on = true;
}

void VideoCaptureInterface::StopScale() {
  rtc::CritScope scope(&lock_);
  processing_.scale_on = false;
  processing_.scale_width = 0;
  processing_.scale_height = 0;
}

// Both overloads do nothing here. A subclass that overrides one hides the other for calls made
// through the subclass type; calls through this base type still reach both.
void VideoCaptureInterface::SetCaptureConfig(
    const CameraCaptureSettings& settings) {}

void VideoCaptureInterface::SetCaptureConfig(
    const ScreenCaptureSettings& settings) {}

void VideoCaptureInterface::SetCameraEventListener(
    ZVCameraEventListener* listener) {
  rtc::CritScope scope(&lock_);
  camera_event_listener_ = listener;
}

void VideoCaptureInterface::SwitchCamera(
    ZVCameraSwitchResultCallback* callback) {}

int VideoCaptureInterface::GetCameraFacing() {
  return 0;
}

void VideoCaptureInterface::SetManualFocus(const ZVFocusPoint& point) {}

ZVFocusPoint VideoCaptureInterface::GetManualFocus() {
  return ZVFocusPoint();
}

bool VideoCaptureInterface::IsScreenCaptureSupported() {
  return false;
}

void VideoCaptureInterface::SetScreenEventListener(
    ZVScreenEventListener* listener) {
  rtc::CritScope scope(&lock_);
  screen_event_listener_ = listener;
}

void VideoCaptureInterface::SetCameraOrientation(int orientation) {}

int VideoCaptureInterface::GetCameraOrientation() {
  return 0;
}

bool VideoCaptureInterface::TurnLightOn() {
  return false;
}

bool VideoCaptureInterface::TurnLightOff() {
  return false;
}

void VideoCaptureInterface::SetAutoFocusEnable(bool enable) {}

// A fixed answer: SetAutoFocusEnable above stores nothing, so this default stays true even after
// it was called with false.
bool VideoCaptureInterface::IsAutoFocusEnable() {
  return true;
}

std::vector<float> VideoCaptureInterface::GetSupportZooms() {
  return std::vector<float>();
}

void VideoCaptureInterface::SetZoom(float zoom) {}

float VideoCaptureInterface::GetZoom() {
  return 0.0f;
}

int64_t VideoCaptureInterface::GetSupportResolution() {
  return 0;
}

int64_t VideoCaptureInterface::GetActiveResolution() {
  return 0;
}

void VideoCaptureInterface::SetResolution(int64_t resolution) {}

int64_t VideoCaptureInterface::GetCaptureFormat() {
  return 0;
}

void VideoCaptureInterface::SetCaptureFormat(int64_t format) {}

void VideoCaptureInterface::SetFrameRate(int frame_rate) {}

int VideoCaptureInterface::GetFrameRate() {
  return 0;
}

bool VideoCaptureInterface::window_graphics_capture_enabled() const {
  rtc::CritScope scope(&lock_);
  return window_graphics_capture_;
}

// Returns a copy, so a capturer can work on one frame with one consistent set of values and
// without holding lock_. A setter that runs meanwhile shows up in the next snapshot.
VideoCaptureInterface::FrameProcessing
VideoCaptureInterface::GetFrameProcessing() const {
  rtc::CritScope scope(&lock_);
  return processing_;
}

// The lock covers reading the pointer, not its later use. DeliverFrame therefore calls the member
// while still holding lock_ instead of going through this getter.
ZVVideoFrameListener* VideoCaptureInterface::frame_listener() const {
  rtc::CritScope scope(&lock_);
  return frame_listener_;
}

VideoFrameCallback* VideoCaptureInterface::track_source() const {
  rtc::CritScope scope(&lock_);
  return track_source_;
}

VideoFrameCallback* VideoCaptureInterface::preview_renderer() const {
  rtc::CritScope scope(&lock_);
  return preview_renderer_;
}

ZVCameraEventListener* VideoCaptureInterface::camera_event_listener() const {
  rtc::CritScope scope(&lock_);
  return camera_event_listener_;
}

ZVScreenEventListener* VideoCaptureInterface::screen_event_listener() const {
  rtc::CritScope scope(&lock_);
  return screen_event_listener_;
}

// rtc::CriticalSection is reentrant, so a target may call this object's setters and getters from
// inside its callback on the same thread. A slow target delays the targets after it and blocks
// setters on other threads.
void VideoCaptureInterface::DeliverFrame(const webrtc::VideoFrame& frame) {
  rtc::CritScope scope(&lock_);
  if (frame_listener_) {
    rtc::scoped_refptr<webrtc::I420BufferInterface> i420 =
        frame.video_frame_buffer()->ToI420();
    // A failed conversion or an empty packed block skips just the listener; the two targets below
    // still get the frame.
    if (i420) {
      rtc::ArrayView<const uint8_t> packed = packer_.Pack(
          i420->DataY(), i420->StrideY(), i420->DataU(), i420->StrideU(),
          i420->DataV(), i420->StrideV(), i420->width(), i420->height());
      if (!packed.empty()) {
        frame_listener_->OnVideoFrame(
            user_id_, track_id_, packed.data(), static_cast<int>(packed.size()),
            i420->width(), i420->height(), kZVVideoFormatI420);
      }
    }
  }
  // The preview gets the frame without being asked through AdaptFrame, so a track source that
  // declines frames does not thin out the preview.
  if (preview_renderer_)
    preview_renderer_->OnVideoFrame(id_, frame);
  if (track_source_) {
    int adapted_width = 0;
    int adapted_height = 0;
    int crop_width = 0;
    int crop_height = 0;
    int crop_x = 0;
    int crop_y = 0;
    // Only the yes or no counts here. The sizes and crop written to the locals are not read, and
    // an accepted frame goes on unchanged: a 1280x720 frame is passed as 1280x720.
    if (track_source_->AdaptFrame(id_, frame.width(), frame.height(),
                                  frame.timestamp_us(), &adapted_width,
                                  &adapted_height, &crop_width, &crop_height,
                                  &crop_x, &crop_y)) {
      track_source_->OnVideoFrame(id_, frame);
    }
  }
}

}  // namespace zelvo
