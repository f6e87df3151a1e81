// The whole road of an application, through the public interface: this
// process and a second one (zv_road_peer) join one room of the local room
// server, each publishes a custom video and a custom PCM track, each
// subscribes to the other's and receives frames and PCM at its listeners;
// custom messages go both ways, a mute reaches the other side, statistics
// fill, a track destroyed while published leaves the room, and the peer's
// leave is heard.
#include <signal.h>
#include <sys/wait.h>

#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/integration/facade/facade_test_environment.h"
#include "tests/integration/facade/local_room_process.h"
#include "tests/integration/facade/road_media.h"
#include "tests/unit/room/recording_client_listener.h"
#include "zvrtc/zvrtc.h"

namespace zelvo {
namespace {

using test::FacadeEnvironment;
using test::SpawnChild;
using test::WaitUntil;

// The second user's process; killed if it is still running at the end.
class PeerProcess {
 public:
  PeerProcess(const std::string& room,
              const std::string& user,
              const std::string& test_user) {
    const std::string host = FacadeEnvironment::ServiceHost();
    pid_ = SpawnChild({ZV_ROAD_PEER, host, room, user, test_user}, -1);
  }
  ~PeerProcess() {
    if (pid_ > 0 && !Exited(0)) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }
  // Whether it ended within `wait_ms`; its exit status in `status`.
  bool Exited(int wait_ms, int* status = nullptr) {
    int local = 0;
    const bool done = WaitUntil(
        [&] { return waitpid(pid_, &local, WNOHANG) == pid_; }, wait_ms);
    if (done) {
      pid_ = -1;
      if (status)
        *status = local;
    }
    return done;
  }

 private:
  pid_t pid_ = -1;
};

// The client listener, which also sets the counters on what it subscribed.
class RoadListener : public test::RecordingListener {
 public:
  void OnSubscribed(const std::string& user_id,
                    const std::list<ZVRemoteAudioTrack*>& audios,
                    const std::list<ZVRemoteVideoTrack*>& videos) override {
    for (ZVRemoteAudioTrack* track : audios)
      track->SetAudioFrameListener(&counters);
    for (ZVRemoteVideoTrack* track : videos)
      track->SetVideoFrameListener(&counters);
    std::lock_guard<std::mutex> lock(tracks_mutex);
    remote_audio.insert(remote_audio.end(), audios.begin(), audios.end());
    remote_video.insert(remote_video.end(), videos.begin(), videos.end());
  }
  test::RoadCounters counters;
  std::mutex tracks_mutex;
  std::vector<ZVRemoteAudioTrack*> remote_audio;
  std::vector<ZVRemoteVideoTrack*> remote_video;
};

TEST(WholeRoadTest, TwoApplicationsMeetInARoom) {
  ZVRTCSetting setting;
  ZVRTC::Init(setting, nullptr);
  RoadListener listener;
  ZVRTCClient* client = ZVRTC::CreateClient(&listener);
  client->Join(FacadeEnvironment::TokenFor("road-room", "alice"), "alice data");
  ASSERT_TRUE(listener.WaitForLine("state 2"));

  ZVCustomVideoTrackConfig video_config;
  video_config.encoder_config = {test::kRoadWidth, test::kRoadHeight,
                                 test::kRoadFps, 800};
  video_config.tag = "camera-like";
  ZVCustomVideoTrack* video = ZVRTC::CreateCustomVideoTrack(video_config);
  ZVCustomAudioTrackConfig audio_config;
  audio_config.audio_quality = {test::kRoadSampleRate, test::kRoadChannels, 16,
                                32};
  ZVCustomAudioTrack* audio = ZVRTC::CreateCustomAudioTrack(audio_config);
  ASSERT_TRUE(video && audio);
  ZVMicrophoneAudioTrackConfig microphone_config;
  EXPECT_EQ(nullptr, ZVRTC::CreateMicrophoneAudioTrack(microphone_config));
  auto feeder = std::make_unique<test::RoadFeeder>(video, audio);
  test::PublishResult published;
  client->Publish({video, audio}, &published);
  ASSERT_EQ(std::vector<std::string>{"published"}, published.Wait(1));
  EXPECT_FALSE(video->GetTrackID().empty());
  EXPECT_EQ(2u, client->GetPublishedTracks().size());

  PeerProcess peer("road-room", "bob", "alice");
  ASSERT_TRUE(peer.started());
  ASSERT_TRUE(listener.WaitForLine("joined bob peer data"));
  const std::list<ZVRemoteUser> users = client->GetRemoteUsers();
  ASSERT_EQ(1u, users.size());
  EXPECT_EQ("bob", users.front().user_id);

  // Media both ways.
  EXPECT_TRUE(WaitUntil([&] { return listener.counters.frames >= 30; }, 20000))
      << listener.counters.frames;
  EXPECT_TRUE(WaitUntil([&] { return listener.counters.loud >= 48000; }, 20000))
      << listener.counters.loud;
  EXPECT_TRUE(WaitUntil(
      [&] {
        client->SendMessage({"bob"}, "q", "report");
        return listener.WaitForLine("message bob got video=1 audio=1");
      },
      20000));

  // Statistics on both sides of this client.
  EXPECT_TRUE(WaitUntil([&] {
    const auto& stats = client->GetLocalVideoTrackStats();
    auto it = stats.find(video->GetTrackID());
    return it != stats.end() && !it->second.empty() &&
           it->second.front().uplink_bitrate_bps > 0;
  }));
  EXPECT_TRUE(WaitUntil([&] {
    for (const auto& entry : client->GetRemoteVideoTrackStats()) {
      if (entry.second.downlink_bitrate_bps > 0)
        return true;
    }
    return false;
  }));
  EXPECT_TRUE(
      WaitUntil([&] { return !client->GetLocalAudioTrackStats().empty(); }));
  EXPECT_TRUE(
      WaitUntil([&] { return !client->GetUserNetworkQuality().empty(); }));

  // A mute of the peer reaches this side's remote track.
  client->SendMessage({"bob"}, "m", "mute");
  ASSERT_TRUE(listener.WaitForLine("message bob muted"));
  ZVRemoteVideoTrack* bob_video = nullptr;
  {
    std::lock_guard<std::mutex> lock(listener.tracks_mutex);
    ASSERT_EQ(1u, listener.remote_video.size());
    bob_video = listener.remote_video.front();
  }
  EXPECT_TRUE(WaitUntil([&] { return bob_video->IsMuted(); }));

  // The video track destroyed while published leaves the room.
  const std::string video_id = video->GetTrackID();
  feeder->DropVideo();
  ZVRTC::DestroyLocalTrack(video);
  EXPECT_TRUE(listener.WaitForLine("message bob unpublished " + video_id));
  EXPECT_EQ(1u, client->GetPublishedTracks().size());

  client->SendMessage({"bob"}, "l", "leave");
  EXPECT_TRUE(listener.WaitForLine("left bob"));
  int status = -1;
  EXPECT_TRUE(peer.Exited(20000, &status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(client->GetRemoteUsers().empty());

  client->Leave();
  EXPECT_TRUE(listener.WaitForLine("state 0 0 0 "));
  feeder.reset();
  ZVRTC::DestroyLocalTrack(audio);
  ZVRTC::DestroyClient(client);
  ZVRTC::DeInint();
}

}  // namespace
}  // namespace zelvo
