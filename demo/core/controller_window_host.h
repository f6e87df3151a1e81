/*
 * Adapts DemoController to the DemoWindowHost interface, so that feature windows depend on the
 * interface and not on the controller. Each override maps to a controller call, or to a view call
 * for the preview windows.
 */
#ifndef DEMO_CORE_CONTROLLER_WINDOW_HOST_H_
#define DEMO_CORE_CONTROLLER_WINDOW_HOST_H_

#include <string>

#include "demo/core/demo_controller.h"
#include "demo/core/demo_window_host.h"

namespace zvdemo {

// The main dialog's controller as the feature windows see it. UI thread.
class ControllerWindowHost : public DemoWindowHost {
 public:
  explicit ControllerWindowHost(DemoController* controller);

  zelvo::ZVRTCClient* client() override;
  std::string room_name() override;
  std::string user_id() override;
  zelvo::ZVCameraVideoTrack* camera_track() override;
  zelvo::ZVScreenVideoTrack* screen_track() override;
  zelvo::ZVCustomVideoTrack* custom_video_track() override;
  zelvo::ZVMicrophoneAudioTrack* microphone_track() override;
  zelvo::ZVWindowHandle preview_window(Preview preview) override;
  void SendChat(const std::string& utf8_text) override;
  void SetRemoteRotation(int degrees) override;
  void SetRemoteFillMode(int fill_mode) override;
  void SetRemoteMirror(bool mirror) override;

 private:
  // Borrowed and never checked for null, so the controller must outlive this object.
  DemoController* const controller_;
};

}  // namespace zvdemo

#endif  // DEMO_CORE_CONTROLLER_WINDOW_HOST_H_
