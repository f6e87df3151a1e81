#include "src/room/zv_camera_video_track_internal.h"

#include "src/common/video_capture_interface.h"

namespace zelvo {

ZVCameraVideoTrackInternal::ZVCameraVideoTrackInternal(
    RoomManager* room_manager)
    : ZVLocalVideoTrackInternal(room_manager) {}

ZVCameraVideoTrackInternal::~ZVCameraVideoTrackInternal() = default;

VideoCaptureInterface* ZVCameraVideoTrackInternal::capturer() {
  return GetTrackInfo()->capturer.get();
}

void ZVCameraVideoTrackInternal::StartCapture() {
  if (VideoCaptureInterface* camera = capturer())
    camera->StartCapture();
}
void ZVCameraVideoTrackInternal::StopCapture() {
  if (VideoCaptureInterface* camera = capturer())
    camera->StopCapture();
}
void ZVCameraVideoTrackInternal::SetMirror(bool mirror) {
  if (VideoCaptureInterface* camera = capturer())
    camera->SetMirror(mirror);
}
void ZVCameraVideoTrackInternal::PushImage(const char* file, int type) {
  if (VideoCaptureInterface* camera = capturer())
    camera->PushImage(file, type);
}
void ZVCameraVideoTrackInternal::SwitchCamera(
    ZVCameraSwitchResultCallback* callback) {
  if (VideoCaptureInterface* camera = capturer())
    camera->SwitchCamera(callback);
}
int ZVCameraVideoTrackInternal::GetCameraFacing() {
  VideoCaptureInterface* camera = capturer();
  return camera ? camera->GetCameraFacing() : 0;
}
void ZVCameraVideoTrackInternal::SetManualFocus(const ZVFocusPoint& point) {
  if (VideoCaptureInterface* camera = capturer())
    camera->SetManualFocus(point);
}
ZVFocusPoint ZVCameraVideoTrackInternal::GetManualFocus() {
  VideoCaptureInterface* camera = capturer();
  return camera ? camera->GetManualFocus() : ZVFocusPoint();
}
void ZVCameraVideoTrackInternal::SetCameraOrientation(int orientation) {
  if (VideoCaptureInterface* camera = capturer())
    camera->SetCameraOrientation(orientation);
}
int ZVCameraVideoTrackInternal::GetCameraOrientation() {
  VideoCaptureInterface* camera = capturer();
  return camera ? camera->GetCameraOrientation() : 0;
}
bool ZVCameraVideoTrackInternal::TurnLightOn() {
  VideoCaptureInterface* camera = capturer();
  return camera && camera->TurnLightOn();
}
bool ZVCameraVideoTrackInternal::TurnLightOff() {
  VideoCaptureInterface* camera = capturer();
  return camera && camera->TurnLightOff();
}
void ZVCameraVideoTrackInternal::SetAutoFocusEnable(bool enable) {
  if (VideoCaptureInterface* camera = capturer())
    camera->SetAutoFocusEnable(enable);
}
bool ZVCameraVideoTrackInternal::IsAutoFocusEnable() {
  VideoCaptureInterface* camera = capturer();
  return camera && camera->IsAutoFocusEnable();
}
std::vector<float> ZVCameraVideoTrackInternal::GetSupportZooms() {
  VideoCaptureInterface* camera = capturer();
  return camera ? camera->GetSupportZooms() : std::vector<float>();
}
void ZVCameraVideoTrackInternal::SetZoom(float zoom) {
  if (VideoCaptureInterface* camera = capturer())
    camera->SetZoom(zoom);
}
float ZVCameraVideoTrackInternal::GetZoom() {
  VideoCaptureInterface* camera = capturer();
  return camera ? camera->GetZoom() : 0.0f;
}
int64_t ZVCameraVideoTrackInternal::GetSupportResolution() {
  VideoCaptureInterface* camera = capturer();
  return camera ? camera->GetSupportResolution() : 0;
}
int64_t ZVCameraVideoTrackInternal::GetActiveResolution() {
  VideoCaptureInterface* camera = capturer();
  return camera ? camera->GetActiveResolution() : 0;
}
void ZVCameraVideoTrackInternal::SetResolution(int64_t resolution) {
  if (VideoCaptureInterface* camera = capturer())
    camera->SetResolution(resolution);
}
int64_t ZVCameraVideoTrackInternal::GetCaptureFormat() {
  VideoCaptureInterface* camera = capturer();
  return camera ? camera->GetCaptureFormat() : 0;
}
void ZVCameraVideoTrackInternal::SetCaptureFormat(int64_t format) {
  if (VideoCaptureInterface* camera = capturer())
    camera->SetCaptureFormat(format);
}
void ZVCameraVideoTrackInternal::SetFrameRate(int frame_rate) {
  if (VideoCaptureInterface* camera = capturer())
    camera->SetFrameRate(frame_rate);
}
int ZVCameraVideoTrackInternal::GetFrameRate() {
  VideoCaptureInterface* camera = capturer();
  return camera ? camera->GetFrameRate() : 0;
}

}  // namespace zelvo
