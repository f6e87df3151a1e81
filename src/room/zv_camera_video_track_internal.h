#ifndef SRC_ROOM_ZV_CAMERA_VIDEO_TRACK_INTERNAL_H_
#define SRC_ROOM_ZV_CAMERA_VIDEO_TRACK_INTERNAL_H_

#include <cstdint>
#include <vector>

#include "src/room/zv_local_video_track_internal.h"
#include "zvrtc/zv_listeners.h"
#include "zvrtc/zv_records.h"

namespace zelvo {

// The internal of a camera track: the camera controls, each passed to the
// record's capturer unchanged; without a capturer they do nothing and the
// getters answer their neutral values. The public object records the
// telemetry.
class ZVCameraVideoTrackInternal : public ZVLocalVideoTrackInternal {
 public:
  explicit ZVCameraVideoTrackInternal(RoomManager* room_manager);
  ~ZVCameraVideoTrackInternal() override;

  virtual void StartCapture();
  virtual void StopCapture();
  virtual void SetMirror(bool mirror);
  virtual void PushImage(const char* file, int type);
  virtual void SwitchCamera(ZVCameraSwitchResultCallback* callback);
  virtual int GetCameraFacing();
  virtual void SetManualFocus(const ZVFocusPoint& point);
  virtual ZVFocusPoint GetManualFocus();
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

 private:
  VideoCaptureInterface* capturer();
};

}  // namespace zelvo

#endif  // SRC_ROOM_ZV_CAMERA_VIDEO_TRACK_INTERNAL_H_
