#ifndef DEMO_CORE_DEMO_SDK_H_
#define DEMO_CORE_DEMO_SDK_H_

#include <string>

#include "zvrtc/zvrtc.h"

namespace zvdemo {

// The static entry points of the library that the demo calls, behind an
// interface so that the demo's logic runs against a fake in tests. The real
// one (ZvrtcSdk) forwards each call to zelvo::ZVRTC or GetRoomToken_s.
// Called from the UI thread, except GetRoomToken, which the demo runs on a
// worker thread of its own.
class DemoSdk {
 public:
  virtual ~DemoSdk() = default;

  virtual int SetLogFile(zelvo::ZVLogLevel level,
                         const std::string& directory,
                         const std::string& file_name) = 0;
  virtual void Init(zelvo::ZVRTCSetting& setting,
                    zelvo::ZVRTCEventListener* listener) = 0;
  virtual void DeInit() = 0;
  virtual zelvo::ZVRTCClient* CreateClient(
      zelvo::ZVClientEventListener* listener) = 0;
  virtual void DestroyClient(zelvo::ZVRTCClient* client) = 0;

  virtual zelvo::ZVCameraVideoTrack* CreateCameraVideoTrack(
      zelvo::ZVCameraVideoTrackConfig& config,
      zelvo::ZVCameraEventListener* listener) = 0;
  virtual zelvo::ZVScreenVideoTrack* CreateScreenVideoTrack(
      zelvo::ZVScreenVideoTrackConfig& config) = 0;
  virtual zelvo::ZVCustomVideoTrack* CreateCustomVideoTrack(
      zelvo::ZVCustomVideoTrackConfig& config) = 0;
  virtual zelvo::ZVMicrophoneAudioTrack* CreateMicrophoneAudioTrack(
      zelvo::ZVMicrophoneAudioTrackConfig& config) = 0;
  virtual zelvo::ZVCustomAudioTrack* CreateCustomAudioTrack(
      zelvo::ZVCustomAudioTrackConfig& config) = 0;
  virtual void DestroyLocalTrack(zelvo::ZVLocalTrack* track) = 0;

  virtual int GetCameraCount() = 0;
  virtual zelvo::ZVCameraInfo GetCameraInfo(int index) = 0;
  virtual int GetScreenWindowCount() = 0;
  virtual zelvo::ZVScreenWindowInfo GetScreenWindowInfo(int index) = 0;
  virtual int GetAudioRecordingDeviceCount() = 0;
  virtual zelvo::ZVAudioDeviceInfo GetAudioRecordingDeviceInfo(int index) = 0;
  virtual int GetAudioPlaybackDeviceCount() = 0;
  virtual zelvo::ZVAudioDeviceInfo GetAudioPlaybackDeviceInfo(int index) = 0;
  virtual int SetAudioRecordingDevice(int index) = 0;
  virtual int SetAudioPlaybackDevice(int index) = 0;

  virtual std::string GetVersion() = 0;
  // May block for up to `timeout_s` seconds; safe to call from any thread.
  virtual int GetRoomToken(const std::string& app_id,
                           const std::string& room_name,
                           const std::string& user_id,
                           const std::string& host,
                           int timeout_s,
                           std::string* token) = 0;
};

}  // namespace zvdemo

#endif  // DEMO_CORE_DEMO_SDK_H_
