#ifndef DEMO_CORE_DEMO_WINDOW_HOST_H_
#define DEMO_CORE_DEMO_WINDOW_HOST_H_

#include <string>

#include "zvrtc/zv_rtc_client.h"
#include "zvrtc/zv_tracks.h"
#include "zvrtc/zv_types.h"

namespace zvdemo {

// What the demo's secondary windows and their controllers need of the main
// dialog: the client, the room and the local tracks it owns, the preview
// areas and the remote render windows. Lives on the UI thread and is called
// only there.
class DemoWindowHost {
 public:
  // The preview areas of the local video tracks.
  enum class Preview { kCamera, kScreen, kCustomVideo };

  virtual ~DemoWindowHost() = default;

  // Null while the engine has no client.
  virtual zelvo::ZVRTCClient* client() = 0;
  // UTF-8, as typed at the last login.
  virtual std::string room_name() = 0;
  virtual std::string user_id() = 0;

  // The local tracks the main dialog owns; null when absent.
  virtual zelvo::ZVCameraVideoTrack* camera_track() = 0;
  virtual zelvo::ZVScreenVideoTrack* screen_track() = 0;
  virtual zelvo::ZVCustomVideoTrack* custom_video_track() = 0;
  virtual zelvo::ZVMicrophoneAudioTrack* microphone_track() = 0;

  // Native window of a preview area, the one its track plays in.
  virtual zelvo::ZVWindowHandle preview_window(Preview preview) = 0;

  // Sends a chat line to everybody in the room.
  virtual void SendChat(const std::string& utf8_text) = 0;

  // Replays every remote render window with one render value changed and
  // the other two at their start values.
  virtual void SetRemoteRotation(int degrees) = 0;
  virtual void SetRemoteFillMode(int fill_mode) = 0;
  virtual void SetRemoteMirror(bool mirror) = 0;
};

}  // namespace zvdemo

#endif  // DEMO_CORE_DEMO_WINDOW_HOST_H_
