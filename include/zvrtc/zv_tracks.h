#ifndef ZVRTC_ZV_TRACKS_H_
#define ZVRTC_ZV_TRACKS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "zvrtc/zv_export.h"
#include "zvrtc/zv_listeners.h"
#include "zvrtc/zv_records.h"
#include "zvrtc/zv_types.h"

namespace zelvo {

// Track interfaces. Objects are made by the library only: local tracks by the
// ZVRTC create operations (and given back to ZVRTC::DestroyLocalTrack), remote
// tracks by the room, which also frees them. The order of the virtual
// operations is part of the interface.

class ZVRTC_API ZVTrack {
 public:
  virtual const std::string& GetTrackID() = 0;
  virtual const std::string& GetUserID() = 0;
  virtual const std::string& GetTag() = 0;
  virtual bool IsAudio() = 0;
  virtual bool IsVideo() = 0;
  virtual bool IsMuted() = 0;

 protected:
  virtual ~ZVTrack() = default;
};

class ZVRTC_API ZVLocalTrack : public virtual ZVTrack {
 public:
  virtual void SetMuted(bool muted) = 0;

 protected:
  ~ZVLocalTrack() override = default;
};

class ZVRTC_API ZVLocalVideoTrack : public virtual ZVLocalTrack {
 public:
  virtual void SetVideoFrameListener(ZVVideoFrameListener* listener) = 0;
  virtual void Play(const ZVVideoRenderSetting& setting) = 0;
  // `repeat_count`: -1 every frame, n > 0 the next n frames, 0 stops.
  virtual void SendSEI(const std::string& content,
                       const std::string& uuid,
                       int repeat_count) = 0;
  virtual void StartCrop(int x, int y, int width, int height) = 0;
  virtual void StopCrop() = 0;
  virtual void StartScale(int width, int height) = 0;
  virtual void StopScale() = 0;

 protected:
  ~ZVLocalVideoTrack() override = default;
};

class ZVRTC_API ZVLocalAudioTrack : public virtual ZVLocalTrack {
 public:
  virtual void SetAudioFrameListener(ZVAudioFrameListener* listener) = 0;
  virtual void SetVolume(double volume) = 0;
  virtual float GetVolumeLevel() = 0;
  virtual void MixAudioWithSoundCard(bool enable, float volume_scale_ratio) = 0;

 protected:
  ~ZVLocalAudioTrack() override = default;
};

// The camera controls from SwitchCamera to GetFrameRate have no effect on
// desktop cameras and return their neutral values.
class ZVRTC_API ZVCameraVideoTrack : public virtual ZVLocalVideoTrack {
 public:
  virtual void StartCapture() = 0;
  virtual void StopCapture() = 0;
  virtual void SetMirror(bool mirror) = 0;
  // Replaces the camera frames by the decoded JPEG picture until called with
  // a null file.
  virtual void PushImage(const char* file, int type) = 0;
  virtual void SwitchCamera(ZVCameraSwitchResultCallback* callback) = 0;
  virtual int GetCameraFacing() = 0;
  virtual void SetManualFocus(const ZVFocusPoint& point) = 0;
  virtual ZVFocusPoint GetManualFocus() = 0;
  virtual void SetCameraOrientation(int orientation) = 0;
  virtual int GetCameraOrientation() = 0;
  virtual bool TurnLightOn() = 0;
  virtual bool TurnLightOff() = 0;
  virtual void SetAutoFocusEnable(bool enable) = 0;
  virtual bool IsAutoFocusEnable() = 0;
  virtual std::vector<float> GetSupportZooms() = 0;
  virtual void SetZoom(float zoom) = 0;
  virtual float GetZoom() = 0;
  virtual int64_t GetSupportResolution() = 0;
  virtual int64_t GetActiveResolution() = 0;
  virtual void SetResolution(int64_t resolution) = 0;
  virtual int64_t GetCaptureFormat() = 0;
  virtual void SetCaptureFormat(int64_t format) = 0;
  virtual void SetFrameRate(int frame_rate) = 0;
  virtual int GetFrameRate() = 0;

 protected:
  ~ZVCameraVideoTrack() override = default;
};

class ZVRTC_API ZVScreenVideoTrack : public virtual ZVLocalVideoTrack {
 public:
  virtual bool IsScreenCaptureSupported() = 0;

 protected:
  ~ZVScreenVideoTrack() override = default;
};

class ZVRTC_API ZVCustomVideoTrack : public virtual ZVLocalVideoTrack {
 public:
  // `video_type`: ZVVideoType (1 I420, 3 RGB24, 9 YUY2). May be called from
  // any thread.
  virtual int PushVideoFrame(const uint8_t* data,
                             uint32_t size,
                             uint32_t width,
                             uint32_t height,
                             uint64_t timestamp_us,
                             int video_type,
                             int rotation,
                             bool mirror) = 0;

 protected:
  ~ZVCustomVideoTrack() override = default;
};

class ZVRTC_API ZVMicrophoneAudioTrack : public virtual ZVLocalAudioTrack {
 protected:
  ~ZVMicrophoneAudioTrack() override = default;
};

class ZVRTC_API ZVCustomAudioTrack : public virtual ZVLocalAudioTrack {
 public:
  // May be called from any thread.
  virtual int PushAudioFrame(const uint8_t* data,
                             uint32_t size,
                             uint32_t bits_per_sample,
                             uint32_t sample_rate,
                             uint32_t channels) = 0;

 protected:
  ~ZVCustomAudioTrack() override = default;
};

class ZVRTC_API ZVRemoteTrack : public virtual ZVTrack {
 public:
  virtual void SetTrackInfoChangedListener(
      ZVTrackInfoChangedListener* listener) = 0;
  virtual bool IsSubscribed() = 0;

 protected:
  ~ZVRemoteTrack() override = default;
};

class ZVRTC_API ZVRemoteVideoTrack : public virtual ZVRemoteTrack {
 public:
  virtual void SetVideoFrameListener(ZVVideoFrameListener* listener) = 0;
  virtual void Play(const ZVVideoRenderSetting& setting) = 0;
  virtual bool IsMultiProfileEnabled() = 0;
  virtual void SetProfile(ZVTrackProfile profile) = 0;

 protected:
  ~ZVRemoteVideoTrack() override = default;
};

class ZVRTC_API ZVRemoteAudioTrack : public virtual ZVRemoteTrack {
 public:
  virtual void SetAudioFrameListener(ZVAudioFrameListener* listener) = 0;
  virtual void SetVolume(double volume) = 0;
  virtual float GetVolumeLevel() = 0;

 protected:
  ~ZVRemoteAudioTrack() override = default;
};

}  // namespace zelvo

#endif  // ZVRTC_ZV_TRACKS_H_
