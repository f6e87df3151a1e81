/*
 * Forwards every call of a feature window to the controller or its view, with no state, check or
 * thread hop of its own. The getters ask anew each time, so a client or track pointer is null
 * until the controller has created the object and should be fetched again rather than kept.
 */
#include "demo/core/controller_window_host.h"

#include "demo/core/main_view.h"

namespace zvdemo {

ControllerWindowHost::ControllerWindowHost(DemoController* controller)
    : controller_(controller) {}

zelvo::ZVRTCClient* ControllerWindowHost::client() {
  return controller_->client();
}

std::string ControllerWindowHost::room_name() {
  return controller_->room_name();
}

std::string ControllerWindowHost::user_id() {
  return controller_->user_id();
}

zelvo::ZVCameraVideoTrack* ControllerWindowHost::camera_track() {
  return controller_->camera_track();
}

zelvo::ZVScreenVideoTrack* ControllerWindowHost::screen_track() {
  return controller_->screen_track();
}

zelvo::ZVCustomVideoTrack* ControllerWindowHost::custom_video_track() {
  return controller_->custom_video_track();
}

zelvo::ZVMicrophoneAudioTrack* ControllerWindowHost::microphone_track() {
  return controller_->microphone_track();
}

// Takes the handle from the view, since the controller itself holds no preview windows.
zelvo::ZVWindowHandle ControllerWindowHost::preview_window(Preview preview) {
  switch (preview) {
    case Preview::kCamera:
      return controller_->view()->PreviewWindow(kPreviewCamera);
    case Preview::kScreen:
      return controller_->view()->PreviewWindow(kPreviewScreen);
    case Preview::kCustomVideo:
      return controller_->view()->PreviewWindow(kPreviewCustomVideo);
  }
  // Reached by a value that no case names; the caller then gets 0 as the handle.
  return 0;
}

void ControllerWindowHost::SendChat(const std::string& utf8_text) {
  controller_->SendChat(utf8_text);
}

void ControllerWindowHost::SetRemoteRotation(int degrees) {
  controller_->SetRemoteRotation(degrees);
}

void ControllerWindowHost::SetRemoteFillMode(int fill_mode) {
  controller_->SetRemoteFillMode(fill_mode);
}

void ControllerWindowHost::SetRemoteMirror(bool mirror) {
  controller_->SetRemoteMirror(mirror);
}

}  // namespace zvdemo
