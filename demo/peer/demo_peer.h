#ifndef DEMO_PEER_DEMO_PEER_H_
#define DEMO_PEER_DEMO_PEER_H_

#include <cstdio>
#include <string>

#include "demo/core/demo_sdk.h"
#include "demo/core/file_feeder.h"
#include "demo/core/ui_poster.h"
#include "zvrtc/zvrtc.h"

namespace zvdemo {

// The headless second client of `make demo` and the smoke tests: joins a
// room and publishes the demo's generated clip and PCM through a custom
// video and a custom audio track, and reports on `out`, one line each:
//   peer: joined / peer: published / peer: left
//   peer: message <sender> <content>
//   peer: error <text>
// Lives on the thread that runs its UiPoster; the library's callbacks post
// there, as the dialog demo's do.
class DemoPeer : public zelvo::ZVClientEventListener,
                 public zelvo::ZVPublishResultCallback {
 public:
  struct Options {
    std::string app_server = "127.0.0.1:8443";
    std::string app_id;
    std::string room;
    std::string user = "peer";
    std::string media_dir = ".";
  };

  DemoPeer(DemoSdk* sdk, UiPoster* poster, FILE* out, const Options& options);
  ~DemoPeer() override;

  // Fetches a room token and joins; false when the token request fails.
  bool Start();
  // Leaves, destroys the tracks and the client and ends the engine.
  void Stop();

  void OnConnectionStateChanged(
      zelvo::ZVConnectionState state,
      const zelvo::ZVConnectionDisconnectedInfo* info) override;
  void OnUserJoined(const std::string&, const std::string&) override {}
  void OnUserLeft(const std::string&) override {}
  void OnUserReconnecting(const std::string&) override {}
  void OnUserReconnected(const std::string&) override {}
  void OnUserPublished(const std::string&,
                       const std::list<zelvo::ZVRemoteTrack*>&) override {}
  void OnUserUnpublished(const std::string&,
                         const std::list<zelvo::ZVRemoteTrack*>&) override {}
  void OnSubscribed(const std::string&,
                    const std::list<zelvo::ZVRemoteAudioTrack*>&,
                    const std::list<zelvo::ZVRemoteVideoTrack*>&) override {}
  void OnMessageReceived(const zelvo::ZVCustomMessage& message) override;
  void OnMediaRelayStateChanged(const std::string&, int) override {}
  void OnPublished() override;
  void OnPublishError(int error_code, const std::string& message) override;

 private:
  void PostTask(std::function<void()> task);
  void Report(const std::string& line);
  void PublishTracks();
  void StartFeeders();

  DemoSdk* const sdk_;
  UiPoster* const poster_;
  FILE* const out_;
  const Options options_;
  zelvo::ZVRTCClient* client_ = nullptr;
  zelvo::ZVCustomVideoTrack* video_ = nullptr;
  zelvo::ZVCustomAudioTrack* audio_ = nullptr;
  FileFeeder yuv_feeder_{FileFeeder::Kind::kYuv};
  FileFeeder pcm_feeder_{FileFeeder::Kind::kPcm};
  bool stopped_ = false;
};

}  // namespace zvdemo

#endif  // DEMO_PEER_DEMO_PEER_H_
