#ifndef TESTS_DEMO_MOCK_TRACKS_H_
#define TESTS_DEMO_MOCK_TRACKS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "zvrtc/zv_tracks.h"

namespace zvdemo_test {

// The identity of a track: fixed values, as the library's tracks report
// them. The mocks below add the operations of each track kind.
class FakeTrackIdentity : public virtual zelvo::ZVTrack {
 public:
  FakeTrackIdentity(std::string track_id, bool video, std::string user_id = "")
      : track_id_(std::move(track_id)),
        user_id_(std::move(user_id)),
        video_(video) {}

  const std::string& GetTrackID() override { return track_id_; }
  const std::string& GetUserID() override { return user_id_; }
  const std::string& GetTag() override { return tag_; }
  bool IsAudio() override { return !video_; }
  bool IsVideo() override { return video_; }
  bool IsMuted() override { return false; }

 private:
  std::string track_id_;
  std::string user_id_;
  std::string tag_;
  bool video_;
};

#define ZVDEMO_MOCK_LOCAL_VIDEO_METHODS                                      \
  MOCK_METHOD(void, SetMuted, (bool), (override));                           \
  MOCK_METHOD(void, SetVideoFrameListener, (zelvo::ZVVideoFrameListener*),   \
              (override));                                                   \
  MOCK_METHOD(void, Play, (const zelvo::ZVVideoRenderSetting&), (override)); \
  MOCK_METHOD(void, SendSEI, (const std::string&, const std::string&, int),  \
              (override));                                                   \
  MOCK_METHOD(void, StartCrop, (int, int, int, int), (override));            \
  MOCK_METHOD(void, StopCrop, (), (override));                               \
  MOCK_METHOD(void, StartScale, (int, int), (override));                     \
  MOCK_METHOD(void, StopScale, (), (override))

class MockCameraTrack : public zelvo::ZVCameraVideoTrack,
                        public FakeTrackIdentity {
 public:
  explicit MockCameraTrack(std::string track_id = "camera")
      : FakeTrackIdentity(std::move(track_id), true) {}
  ZVDEMO_MOCK_LOCAL_VIDEO_METHODS;
  MOCK_METHOD(void, StartCapture, (), (override));
  MOCK_METHOD(void, StopCapture, (), (override));
  MOCK_METHOD(void, SetMirror, (bool), (override));
  MOCK_METHOD(void, PushImage, (const char*, int), (override));
  MOCK_METHOD(void,
              SwitchCamera,
              (zelvo::ZVCameraSwitchResultCallback*),
              (override));
  MOCK_METHOD(int, GetCameraFacing, (), (override));
  MOCK_METHOD(void, SetManualFocus, (const zelvo::ZVFocusPoint&), (override));
  MOCK_METHOD(zelvo::ZVFocusPoint, GetManualFocus, (), (override));
  MOCK_METHOD(void, SetCameraOrientation, (int), (override));
  MOCK_METHOD(int, GetCameraOrientation, (), (override));
  MOCK_METHOD(bool, TurnLightOn, (), (override));
  MOCK_METHOD(bool, TurnLightOff, (), (override));
  MOCK_METHOD(void, SetAutoFocusEnable, (bool), (override));
  MOCK_METHOD(bool, IsAutoFocusEnable, (), (override));
  MOCK_METHOD(std::vector<float>, GetSupportZooms, (), (override));
  MOCK_METHOD(void, SetZoom, (float), (override));
  MOCK_METHOD(float, GetZoom, (), (override));
  MOCK_METHOD(int64_t, GetSupportResolution, (), (override));
  MOCK_METHOD(int64_t, GetActiveResolution, (), (override));
  MOCK_METHOD(void, SetResolution, (int64_t), (override));
  MOCK_METHOD(int64_t, GetCaptureFormat, (), (override));
  MOCK_METHOD(void, SetCaptureFormat, (int64_t), (override));
  MOCK_METHOD(void, SetFrameRate, (int), (override));
  MOCK_METHOD(int, GetFrameRate, (), (override));
};

class MockScreenTrack : public zelvo::ZVScreenVideoTrack,
                        public FakeTrackIdentity {
 public:
  explicit MockScreenTrack(std::string track_id = "screen")
      : FakeTrackIdentity(std::move(track_id), true) {}
  ZVDEMO_MOCK_LOCAL_VIDEO_METHODS;
  MOCK_METHOD(bool, IsScreenCaptureSupported, (), (override));
};

class MockCustomVideoTrack : public zelvo::ZVCustomVideoTrack,
                             public FakeTrackIdentity {
 public:
  explicit MockCustomVideoTrack(std::string track_id = "custom_video")
      : FakeTrackIdentity(std::move(track_id), true) {}
  ZVDEMO_MOCK_LOCAL_VIDEO_METHODS;
  MOCK_METHOD(
      int,
      PushVideoFrame,
      (const uint8_t*, uint32_t, uint32_t, uint32_t, uint64_t, int, int, bool),
      (override));
};

#undef ZVDEMO_MOCK_LOCAL_VIDEO_METHODS

class MockMicrophoneTrack : public zelvo::ZVMicrophoneAudioTrack,
                            public FakeTrackIdentity {
 public:
  explicit MockMicrophoneTrack(std::string track_id = "microphone")
      : FakeTrackIdentity(std::move(track_id), false) {}
  MOCK_METHOD(void, SetMuted, (bool), (override));
  MOCK_METHOD(void,
              SetAudioFrameListener,
              (zelvo::ZVAudioFrameListener*),
              (override));
  MOCK_METHOD(void, SetVolume, (double), (override));
  MOCK_METHOD(float, GetVolumeLevel, (), (override));
  MOCK_METHOD(void, MixAudioWithSoundCard, (bool, float), (override));
};

class MockRemoteAudioTrack : public zelvo::ZVRemoteAudioTrack,
                             public FakeTrackIdentity {
 public:
  MockRemoteAudioTrack(std::string track_id, std::string user_id)
      : FakeTrackIdentity(std::move(track_id), false, std::move(user_id)) {}
  MOCK_METHOD(void,
              SetTrackInfoChangedListener,
              (zelvo::ZVTrackInfoChangedListener*),
              (override));
  MOCK_METHOD(bool, IsSubscribed, (), (override));
  MOCK_METHOD(void,
              SetAudioFrameListener,
              (zelvo::ZVAudioFrameListener*),
              (override));
  MOCK_METHOD(void, SetVolume, (double), (override));
  MOCK_METHOD(float, GetVolumeLevel, (), (override));
};

class MockRemoteVideoTrack : public zelvo::ZVRemoteVideoTrack,
                             public FakeTrackIdentity {
 public:
  MockRemoteVideoTrack(std::string track_id, std::string user_id)
      : FakeTrackIdentity(std::move(track_id), true, std::move(user_id)) {}
  MOCK_METHOD(void,
              SetTrackInfoChangedListener,
              (zelvo::ZVTrackInfoChangedListener*),
              (override));
  MOCK_METHOD(bool, IsSubscribed, (), (override));
  MOCK_METHOD(void,
              SetVideoFrameListener,
              (zelvo::ZVVideoFrameListener*),
              (override));
  MOCK_METHOD(void, Play, (const zelvo::ZVVideoRenderSetting&), (override));
  MOCK_METHOD(bool, IsMultiProfileEnabled, (), (override));
  MOCK_METHOD(void, SetProfile, (zelvo::ZVTrackProfile), (override));
};

}  // namespace zvdemo_test

#endif  // TESTS_DEMO_MOCK_TRACKS_H_
