/*
 * Passes the calls of a ZvrtcSdk on to the static operations of ZVRTC, and token requests to the
 * free function GetRoomToken_s. Result codes and track or client pointers come back as the library
 * gave them, so a null track or an error code reaches the caller unhandled. A few methods reshape
 * the call: device, camera and window records are returned as copies, the version as a value, and
 * screen tracks are made without an error listener.
 */
#include "demo/zvrtc_sdk.h"

namespace zvdemo {

using zelvo::ZVRTC;

int ZvrtcSdk::SetLogFile(zelvo::ZVLogLevel level,
                         const std::string& directory,
                         const std::string& file_name) {
  return ZVRTC::SetLogFile(level, directory, file_name);
}

void ZvrtcSdk::Init(zelvo::ZVRTCSetting& setting,
                    zelvo::ZVRTCEventListener* listener) {
  ZVRTC::Init(setting, listener);
}

void ZvrtcSdk::DeInit() {
  ZVRTC::DeInint();
}

zelvo::ZVRTCClient* ZvrtcSdk::CreateClient(
    zelvo::ZVClientEventListener* listener) {
  // Picks the overload that takes no ZVRTCClientConfig, so callers have no say here in the
  // client's mode or role.
  return ZVRTC::CreateClient(listener);
}

void ZvrtcSdk::DestroyClient(zelvo::ZVRTCClient* client) {
  ZVRTC::DestroyClient(client);
}

zelvo::ZVCameraVideoTrack* ZvrtcSdk::CreateCameraVideoTrack(
    zelvo::ZVCameraVideoTrackConfig& config,
    zelvo::ZVCameraEventListener* listener) {
  return ZVRTC::CreateCameraVideoTrack(config, listener);
}

zelvo::ZVScreenVideoTrack* ZvrtcSdk::CreateScreenVideoTrack(
    zelvo::ZVScreenVideoTrackConfig& config) {
  // With a null listener, screen capture errors have no callback to arrive through.
  return ZVRTC::CreateScreenVideoTrack(config, nullptr);
}

zelvo::ZVCustomVideoTrack* ZvrtcSdk::CreateCustomVideoTrack(
    zelvo::ZVCustomVideoTrackConfig& config) {
  return ZVRTC::CreateCustomVideoTrack(config);
}

zelvo::ZVMicrophoneAudioTrack* ZvrtcSdk::CreateMicrophoneAudioTrack(
    zelvo::ZVMicrophoneAudioTrackConfig& config) {
  return ZVRTC::CreateMicrophoneAudioTrack(config);
}

zelvo::ZVCustomAudioTrack* ZvrtcSdk::CreateCustomAudioTrack(
    zelvo::ZVCustomAudioTrackConfig& config) {
  return ZVRTC::CreateCustomAudioTrack(config);
}

void ZvrtcSdk::DestroyLocalTrack(zelvo::ZVLocalTrack* track) {
  ZVRTC::DestroyLocalTrack(track);
}

int ZvrtcSdk::GetCameraCount() {
  return ZVRTC::GetCameraCount();
}

zelvo::ZVCameraInfo ZvrtcSdk::GetCameraInfo(int index) {
  // The library returns a reference that lasts only until the next camera count; returning by
  // value gives the caller a copy that outlives a rebuilt table.
  return ZVRTC::GetCameraInfo(index);
}

int ZvrtcSdk::GetScreenWindowCount() {
  return ZVRTC::GetScreenWindowCount();
}

zelvo::ZVScreenWindowInfo ZvrtcSdk::GetScreenWindowInfo(int index) {
  return ZVRTC::GetScreenWindowInfo(index);
}

int ZvrtcSdk::GetAudioRecordingDeviceCount() {
  return ZVRTC::GetAudioRecordingDeviceCount();
}

zelvo::ZVAudioDeviceInfo ZvrtcSdk::GetAudioRecordingDeviceInfo(int index) {
  return ZVRTC::GetAudioRecordingDeviceInfo(index);
}

int ZvrtcSdk::GetAudioPlaybackDeviceCount() {
  return ZVRTC::GetAudioPlaybackDeviceCount();
}

zelvo::ZVAudioDeviceInfo ZvrtcSdk::GetAudioPlaybackDeviceInfo(int index) {
  return ZVRTC::GetAudioPlaybackDeviceInfo(index);
}

int ZvrtcSdk::SetAudioRecordingDevice(int index) {
  return ZVRTC::SetAudioRecordingDevice(index);
}

int ZvrtcSdk::SetAudioPlaybackDevice(int index) {
  return ZVRTC::SetAudioPlaybackDevice(index);
}

std::string ZvrtcSdk::GetVersion() {
  std::string version;
  // The library writes into an out parameter, so a local string turns that into a return value.
  ZVRTC::GetVersion(version);
  return version;
}

int ZvrtcSdk::GetRoomToken(const std::string& app_id,
                           const std::string& room_name,
                           const std::string& user_id,
                           const std::string& host,
                           int timeout_s,
                           std::string* token) {
  // Holds up the calling thread until the request ends, so a call from a user interface thread
  // would freeze it meanwhile.
  return zelvo::GetRoomToken_s(app_id, room_name, user_id, host, timeout_s,
                               token);
}

}  // namespace zvdemo
