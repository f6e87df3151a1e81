/*
 * Answers a DemoWindowHost's questions from plain public fields and turns its commands into
 * entries of two vectors. Each getter reads its field anew, so a test can swap a track or remove
 * the client between two calls and the code under test sees it at its next question. The pointers
 * are borrowed, so the test has to keep the client and the tracks alive.
 */
#ifndef TESTS_DEMO_FAKE_WINDOW_HOST_H_
#define TESTS_DEMO_FAKE_WINDOW_HOST_H_

#include <map>
#include <string>
#include <vector>

#include "demo/core/demo_window_host.h"

namespace zvdemo_test {

// The main dialog as the windows see it: what a test sets, and a record of
// the chat lines sent and the remote render replays asked for.
class FakeWindowHost : public zvdemo::DemoWindowHost {
 public:
  // One type covers all three render calls, so a single list keeps their order across kinds.
  struct RemoteRender {
    enum Kind { kRotation, kFillMode, kMirror } kind;
    int value;
    // gMock's ElementsAre compares records with this operator.
    bool operator==(const RemoteRender& other) const {
      return kind == other.kind && value == other.value;
    }
  };

  zelvo::ZVRTCClient* client_ptr = nullptr;
  std::string room = "room1";
  std::string user = "alice";
  zelvo::ZVCameraVideoTrack* camera = nullptr;
  zelvo::ZVScreenVideoTrack* screen = nullptr;
  zelvo::ZVCustomVideoTrack* custom_video = nullptr;
  zelvo::ZVMicrophoneAudioTrack* microphone = nullptr;
  // Plain numbers that differ from one another, so a test can tell which preview was passed on; no
  // window is created for them.
  std::map<Preview, zelvo::ZVWindowHandle> previews = {
      {Preview::kCamera, 1003},
      {Preview::kScreen, 1007},
      {Preview::kCustomVideo, 1004}};

  std::vector<std::string> sent_chat;
  std::vector<RemoteRender> remote_renders;

  zelvo::ZVRTCClient* client() override { return client_ptr; }
  std::string room_name() override { return room; }
  std::string user_id() override { return user; }
  zelvo::ZVCameraVideoTrack* camera_track() override { return camera; }
  zelvo::ZVScreenVideoTrack* screen_track() override { return screen; }
  zelvo::ZVCustomVideoTrack* custom_video_track() override {
    return custom_video;
  }
  zelvo::ZVMicrophoneAudioTrack* microphone_track() override {
    return microphone;
  }
  zelvo::ZVWindowHandle preview_window(Preview preview) override {
    // A preview missing from the map is inserted with handle 0, and that 0 is returned.
    return previews[preview];
  }
  void SendChat(const std::string& utf8_text) override {
    sent_chat.push_back(utf8_text);
  }
  void SetRemoteRotation(int degrees) override {
    remote_renders.push_back({RemoteRender::kRotation, degrees});
  }
  void SetRemoteFillMode(int fill_mode) override {
    remote_renders.push_back({RemoteRender::kFillMode, fill_mode});
  }
  void SetRemoteMirror(bool mirror) override {
    // Stored as 1 or 0 to fit the int shared with degrees and fill modes.
    remote_renders.push_back({RemoteRender::kMirror, mirror ? 1 : 0});
  }
};

}  // namespace zvdemo_test

#endif  // TESTS_DEMO_FAKE_WINDOW_HOST_H_
