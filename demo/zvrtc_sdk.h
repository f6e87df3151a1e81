/*
 * Declares the DemoSdk implementation that talks to the real library. The class adds no data
 * members: the state sits behind the static ZVRTC operations, so two ZvrtcSdk objects would drive
 * the same engine. Clients and local tracks are handed out as raw pointers and have to be given
 * back through the matching destroy method.
 */
#ifndef DEMO_ZVRTC_SDK_H_
#define DEMO_ZVRTC_SDK_H_

#include "demo/core/demo_sdk.h"

namespace zvdemo {

// DemoSdk over the library itself.
class ZvrtcSdk : public DemoSdk {
 public:
  int SetLogFile(zelvo::ZVLogLevel level,
                 const std::string& directory,
                 const std::string& file_name) override;
  void Init(zelvo::ZVRTCSetting& setting,
            zelvo::ZVRTCEventListener* listener) override;
  void DeInit() override;
  zelvo::ZVRTCClient* CreateClient(
      zelvo::ZVClientEventListener* listener) override;
  void DestroyClient(zelvo::ZVRTCClient* client) override;
  zelvo::ZVCameraVideoTrack* CreateCameraVideoTrack(
      zelvo::ZVCameraVideoTrackConfig& config,
      zelvo::ZVCameraEventListener* listener) override;
  // Takes no listener, unlike the camera variant.
  zelvo::ZVScreenVideoTrack* CreateScreenVideoTrack(
      zelvo::ZVScreenVideoTrackConfig& config) override;
  zelvo::ZVCustomVideoTrack* CreateCustomVideoTrack(
      zelvo::ZVCustomVideoTrackConfig& config) override;
  zelvo::ZVMicrophoneAudioTrack* CreateMicrophoneAudioTrack(
      zelvo::ZVMicrophoneAudioTrackConfig& config) override;
  zelvo::ZVCustomAudioTrack* CreateCustomAudioTrack(
      zelvo::ZVCustomAudioTrackConfig& config) override;
  void DestroyLocalTrack(zelvo::ZVLocalTrack* track) override;
  // Rebuilds the camera table, so call it before GetCameraInfo; the result may be an error code
  // instead of a size, which matters when it bounds a loop.
  int GetCameraCount() override;
  zelvo::ZVCameraInfo GetCameraInfo(int index) override;
  int GetScreenWindowCount() override;
  zelvo::ZVScreenWindowInfo GetScreenWindowInfo(int index) override;
  int GetAudioRecordingDeviceCount() override;
  zelvo::ZVAudioDeviceInfo GetAudioRecordingDeviceInfo(int index) override;
  int GetAudioPlaybackDeviceCount() override;
  zelvo::ZVAudioDeviceInfo GetAudioPlaybackDeviceInfo(int index) override;
  int SetAudioRecordingDevice(int index) override;
  int SetAudioPlaybackDevice(int index) override;
  std::string GetVersion() override;
  // The result is a status and the token itself arrives in `*token`; check for 0 before using it.
  int GetRoomToken(const std::string& app_id,
                   const std::string& room_name,
                   const std::string& user_id,
                   const std::string& host,
                   int timeout_s,
                   std::string* token) override;
};

}  // namespace zvdemo

#endif  // DEMO_ZVRTC_SDK_H_
