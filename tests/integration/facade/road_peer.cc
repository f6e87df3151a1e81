// The second user of the whole-road test, a separate process (one engine
// per process): an application on the public interface that joins, publishes
// a custom video and a custom PCM track once connected, subscribes to what
// the other user publishes (automatic subscription) and answers the test's
// custom messages: "report" (what it received), "mute" (mutes its video) and
// "leave".
//
//   zv_road_peer <room service host:port> <room> <user> <test user>
#include <condition_variable>
#include <cstdio>
#include <list>
#include <mutex>
#include <string>

#include "tests/integration/facade/road_media.h"
#include "zvrtc/zvrtc.h"

namespace {

using namespace zelvo;  // NOLINT: a small program of its own

class Peer : public ZVClientEventListener {
 public:
  explicit Peer(std::string test_user) : test_user_(std::move(test_user)) {}

  void OnConnectionStateChanged(ZVConnectionState state,
                                const ZVConnectionDisconnectedInfo*) override {
    if (state == ZVConnectionState::kConnected && !published_) {
      published_ = true;
      client->Publish({video, audio}, nullptr);
    }
  }
  void OnUserJoined(const std::string&, const std::string&) override {}
  void OnUserLeft(const std::string&) override {}
  void OnUserReconnecting(const std::string&) override {}
  void OnUserReconnected(const std::string&) override {}
  void OnUserPublished(const std::string&,
                       const std::list<ZVRemoteTrack*>&) override {}
  void OnUserUnpublished(const std::string&,
                         const std::list<ZVRemoteTrack*>& tracks) override {
    for (ZVRemoteTrack* track : tracks)
      Tell("unpublished " + track->GetTrackID());
  }
  void OnSubscribed(const std::string&,
                    const std::list<ZVRemoteAudioTrack*>& audios,
                    const std::list<ZVRemoteVideoTrack*>& videos) override {
    for (ZVRemoteAudioTrack* track : audios)
      track->SetAudioFrameListener(&counters);
    for (ZVRemoteVideoTrack* track : videos)
      track->SetVideoFrameListener(&counters);
  }
  void OnMessageReceived(const ZVCustomMessage& message) override {
    if (message.content == "report") {
      Tell("got video=" + std::to_string(counters.frames > 0 ? 1 : 0) +
           " audio=" + std::to_string(counters.loud > 0 ? 1 : 0));
    } else if (message.content == "mute") {
      video->SetMuted(true);
      Tell("muted");
    } else if (message.content == "leave") {
      std::lock_guard<std::mutex> lock(mutex_);
      leave_ = true;
      cond_.notify_all();
    }
  }
  void OnMediaRelayStateChanged(const std::string&, int) override {}

  // Until "leave" came, or 90 s passed.
  bool WaitForLeave() {
    std::unique_lock<std::mutex> lock(mutex_);
    return cond_.wait_for(lock, std::chrono::seconds(90),
                          [this] { return leave_; });
  }

  ZVRTCClient* client = nullptr;
  ZVCustomVideoTrack* video = nullptr;
  ZVCustomAudioTrack* audio = nullptr;
  test::RoadCounters counters;

 private:
  void Tell(const std::string& text) {
    client->SendMessage({test_user_}, "peer", text);
  }

  const std::string test_user_;
  bool published_ = false;  // the engine thread
  std::mutex mutex_;
  std::condition_variable cond_;
  bool leave_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s host room user test-user\n", argv[0]);
    return 2;
  }
  std::string token;
  if (GetRoomToken_s("", argv[2], argv[3], argv[1], 3, &token) != 0)
    return 3;
  ZVRTCSetting setting;
  ZVRTC::Init(setting, nullptr);
  Peer peer(argv[4]);
  ZVCustomVideoTrackConfig video_config;
  video_config.encoder_config = {test::kRoadWidth, test::kRoadHeight,
                                 test::kRoadFps, 800};
  video_config.tag = "peer-video";
  peer.video = ZVRTC::CreateCustomVideoTrack(video_config);
  ZVCustomAudioTrackConfig audio_config;
  audio_config.audio_quality = {test::kRoadSampleRate, test::kRoadChannels, 16,
                                32};
  peer.audio = ZVRTC::CreateCustomAudioTrack(audio_config);
  if (!peer.video || !peer.audio)
    return 4;
  peer.client = ZVRTC::CreateClient(&peer);
  int result = 0;
  {
    test::RoadFeeder feeder(peer.video, peer.audio);
    peer.client->Join(token, "peer data");
    result = peer.WaitForLeave() ? 0 : 5;
    peer.client->Leave();
  }
  ZVRTC::DestroyLocalTrack(peer.video);
  ZVRTC::DestroyLocalTrack(peer.audio);
  ZVRTC::DestroyClient(peer.client);
  ZVRTC::DeInint();
  return result;
}
