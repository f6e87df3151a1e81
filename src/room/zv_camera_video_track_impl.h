#ifndef SRC_ROOM_ZV_CAMERA_VIDEO_TRACK_IMPL_H_
#define SRC_ROOM_ZV_CAMERA_VIDEO_TRACK_IMPL_H_

#include <json/value.h>

#include <cstdint>
#include <string>
#include <vector>

#include "src/room/zv_camera_video_track_internal.h"
#include "src/room/zv_local_video_track_impl.h"
#include "zvrtc/zv_tracks.h"

namespace zelvo {

class RoomManager;

// The public camera track. Each camera control records its telemetry item
// ("valid_track" telling whether the object still has its internal), then
// goes to the internal, which hands it to the camera capturer. Destroying
// the object stops the camera.
class ZVCameraVideoTrackImpl
    : public ZVLocalVideoTrackImpl<ZVCameraVideoTrack,
                                   ZVCameraVideoTrackInternal> {
 public:
  // The track over a camera capturer of `config.id`, already capturing, or
  // null when `room` lacks a media or peer-connection factory.
  static ZVCameraVideoTrackImpl* Create(RoomManager* room,
                                        const std::string& local_id,
                                        const ZVCameraVideoTrackConfig& config,
                                        ZVCameraEventListener* listener);

  ZVCameraVideoTrackImpl() = default;
  ~ZVCameraVideoTrackImpl() override;

  void StartCapture() override;
  void StopCapture() override;
  void SetMirror(bool mirror) override;
  void PushImage(const char* file, int type) override;
  void SwitchCamera(ZVCameraSwitchResultCallback* callback) override;
  int GetCameraFacing() override;
  void SetManualFocus(const ZVFocusPoint& point) override;
  ZVFocusPoint GetManualFocus() override;
  void SetCameraOrientation(int orientation) override;
  int GetCameraOrientation() override;
  bool TurnLightOn() override;
  bool TurnLightOff() override;
  void SetAutoFocusEnable(bool enable) override;
  bool IsAutoFocusEnable() override;
  std::vector<float> GetSupportZooms() override;
  // Reported on the first call only.
  void SetZoom(float zoom) override;
  float GetZoom() override;
  int64_t GetSupportResolution() override;
  int64_t GetActiveResolution() override;
  void SetResolution(int64_t resolution) override;
  int64_t GetCaptureFormat() override;
  void SetCaptureFormat(int64_t format) override;
  void SetFrameRate(int frame_rate) override;
  int GetFrameRate() override;

 private:
  void WillDetach() override;
  void StopCamera();
  // Records "zelvo::ZVCameraVideoTrackImpl::" `operation` with "local_id",
  // "valid_track" and the members of `extra`, and returns the internal.
  std::shared_ptr<ZVCameraVideoTrackInternal> Record(
      const char* operation,
      Json::Value extra = Json::Value(Json::objectValue));

  bool zoom_reported_ = false;
};

}  // namespace zelvo

#endif  // SRC_ROOM_ZV_CAMERA_VIDEO_TRACK_IMPL_H_
