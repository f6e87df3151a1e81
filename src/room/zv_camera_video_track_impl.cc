#include "src/room/zv_camera_video_track_impl.h"

#include "src/common/camera_capture_settings.h"
#include "src/common/video_capture_interface.h"
#include "src/room/local_track_builder.h"
#include "src/room/track_api_report.h"
#include "src/sdk/media_factory_interface.h"

namespace zelvo {

ZVCameraVideoTrackImpl* ZVCameraVideoTrackImpl::Create(
    RoomManager* room,
    const std::string& local_id,
    const ZVCameraVideoTrackConfig& config,
    ZVCameraEventListener* listener) {
  return MakeLocalTrack<ZVCameraVideoTrackImpl, ZVCameraVideoTrackInternal>(
      room, [&](ZVTrackInfo* info) {
        FillLocalRecord(local_id, "video", kSourceTypeCamera, true, config.tag,
                        info);
        FillEncoderConfig(config.encoder_config, info);
        info->capture_width = config.capture_config.width;
        info->capture_height = config.capture_config.height;
        info->capture_frame_rate = config.capture_config.frame_rate;
        info->multi_stream = config.multi_profile_enabled;
        if (!BuildLocalVideo(room, false, MediaFactoryInterface::kCaptureCamera,
                             info)) {
          return false;
        }
        CameraCaptureSettings settings;
        settings.device_id = config.id;
        settings.width = config.capture_config.width;
        settings.height = config.capture_config.height;
        settings.max_fps = config.capture_config.frame_rate;
        settings.video_type = 1;
        info->capturer->SetCameraEventListener(listener);
        info->capturer->SetCaptureConfig(settings);
        info->capturer->StartCapture();
        return true;
      });
}

ZVCameraVideoTrackImpl::~ZVCameraVideoTrackImpl() {
  StopCamera();
}

void ZVCameraVideoTrackImpl::WillDetach() {
  StopCamera();
}

void ZVCameraVideoTrackImpl::StopCamera() {
  std::shared_ptr<ZVCameraVideoTrackInternal> track = internal();
  if (track && track->GetTrackInfo()->capturer)
    track->GetTrackInfo()->capturer->StopCapture();
}

std::shared_ptr<ZVCameraVideoTrackInternal> ZVCameraVideoTrackImpl::Record(
    const char* operation,
    Json::Value extra) {
  std::shared_ptr<ZVCameraVideoTrackInternal> track = internal();
  const Json::Value params = WithMembers(
      WithValidTrack(LocalTrackParams(track.get()), !!track), extra);
  ReportTrackApi(std::string("zelvo::ZVCameraVideoTrackImpl::") + operation,
                 params);
  return track;
}

void ZVCameraVideoTrackImpl::StartCapture() {
  if (auto track = Record("StartCapture"))
    track->StartCapture();
}
void ZVCameraVideoTrackImpl::StopCapture() {
  if (auto track = Record("StopCapture"))
    track->StopCapture();
}
void ZVCameraVideoTrackImpl::SetMirror(bool mirror) {
  Json::Value extra;
  extra["mirror"] = mirror;
  if (auto track = Record("SetMirror", extra))
    track->SetMirror(mirror);
}
void ZVCameraVideoTrackImpl::PushImage(const char* file, int type) {
  Json::Value extra;
  extra["type"] = type;
  if (auto track = Record("PushImage", extra))
    track->PushImage(file, type);
}
void ZVCameraVideoTrackImpl::SwitchCamera(
    ZVCameraSwitchResultCallback* callback) {
  if (auto track = Record("SwitchCamera"))
    track->SwitchCamera(callback);
}
int ZVCameraVideoTrackImpl::GetCameraFacing() {
  auto track = Record("GetCameraFacing");
  return track ? track->GetCameraFacing() : 0;
}
void ZVCameraVideoTrackImpl::SetManualFocus(const ZVFocusPoint& point) {
  Json::Value extra;
  extra["x"] = static_cast<double>(point.x);
  extra["y"] = static_cast<double>(point.y);
  extra["width"] = point.width;
  extra["height"] = point.height;
  if (auto track = Record("SetManualFocus", extra))
    track->SetManualFocus(point);
}
ZVFocusPoint ZVCameraVideoTrackImpl::GetManualFocus() {
  auto track = Record("GetManualFocus");
  return track ? track->GetManualFocus() : ZVFocusPoint();
}
void ZVCameraVideoTrackImpl::SetCameraOrientation(int orientation) {
  Json::Value extra;
  extra["camera_orientation"] = orientation;
  if (auto track = Record("SetCameraOrientation", extra))
    track->SetCameraOrientation(orientation);
}
int ZVCameraVideoTrackImpl::GetCameraOrientation() {
  auto track = Record("GetCameraOrientation");
  return track ? track->GetCameraOrientation() : 0;
}
bool ZVCameraVideoTrackImpl::TurnLightOn() {
  auto track = Record("TurnLightOn");
  return track && track->TurnLightOn();
}
bool ZVCameraVideoTrackImpl::TurnLightOff() {
  auto track = Record("TurnLightOff");
  return track && track->TurnLightOff();
}
void ZVCameraVideoTrackImpl::SetAutoFocusEnable(bool enable) {
  Json::Value extra;
  extra["focus_enable"] = enable;
  if (auto track = Record("SetAutoFocusEnable", extra))
    track->SetAutoFocusEnable(enable);
}
bool ZVCameraVideoTrackImpl::IsAutoFocusEnable() {
  auto track = Record("IsAutoFocusEnable");
  return track && track->IsAutoFocusEnable();
}
std::vector<float> ZVCameraVideoTrackImpl::GetSupportZooms() {
  auto track = Record("GetSupportZooms");
  return track ? track->GetSupportZooms() : std::vector<float>();
}
void ZVCameraVideoTrackImpl::SetZoom(float zoom) {
  std::shared_ptr<ZVCameraVideoTrackInternal> track;
  if (zoom_reported_) {
    track = internal();
  } else {
    Json::Value extra;
    extra["zoom"] = static_cast<double>(zoom);
    track = Record("SetZoom", extra);
    zoom_reported_ = true;
  }
  if (track)
    track->SetZoom(zoom);
}
float ZVCameraVideoTrackImpl::GetZoom() {
  auto track = Record("GetZoom");
  return track ? track->GetZoom() : 0.0f;
}
int64_t ZVCameraVideoTrackImpl::GetSupportResolution() {
  auto track = Record("GetSupportResolution");
  return track ? track->GetSupportResolution() : 0;
}
int64_t ZVCameraVideoTrackImpl::GetActiveResolution() {
  auto track = Record("GetActiveResolution");
  return track ? track->GetActiveResolution() : 0;
}
void ZVCameraVideoTrackImpl::SetResolution(int64_t resolution) {
  if (auto track = Record("SetResolution"))
    track->SetResolution(resolution);
}
int64_t ZVCameraVideoTrackImpl::GetCaptureFormat() {
  auto track = Record("GetCaptureFormat");
  return track ? track->GetCaptureFormat() : 0;
}
void ZVCameraVideoTrackImpl::SetCaptureFormat(int64_t format) {
  if (auto track = Record("SetCaptureFormat"))
    track->SetCaptureFormat(format);
}
void ZVCameraVideoTrackImpl::SetFrameRate(int frame_rate) {
  Json::Value extra;
  extra["frame_rate"] = frame_rate;
  if (auto track = Record("SetFrameRate", extra))
    track->SetFrameRate(frame_rate);
}
int ZVCameraVideoTrackImpl::GetFrameRate() {
  auto track = Record("GetFrameRate");
  return track ? track->GetFrameRate() : 0;
}

}  // namespace zelvo
