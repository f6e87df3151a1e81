// Role changes, live-streaming jobs and media relay of the room manager
// against the local room server on loopback.
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/room/room_manager.h"
#include "tests/fixtures/local_room_environment.h"
#include "tests/unit/room/recording_client_listener.h"

namespace zelvo {
namespace {

using test::LineRecorder;
using test::RecordingListener;

localroom::RoomService& Service() {
  return test::LocalRoomEnvironment::Server().service();
}
localroom::SignalServer& Signal() {
  return test::LocalRoomEnvironment::Server().signal();
}

// Every role, live-streaming and relay callback as one line.
class LiveRecorder : public ZVClientRoleListener,
                     public ZVLiveStreamingListener,
                     public ZVMediaRelayListener,
                     public LineRecorder {
 public:
  void OnClientRoleChanged(ZVClientRole role) override {
    Add("role " + std::to_string(static_cast<int>(role)));
  }
  void OnClientRoleError(int code, const std::string& message) override {
    Add("role error " + std::to_string(code) + " " + message);
  }
  void OnStarted(const std::string& id) override { Add("started " + id); }
  void OnStopped(const std::string& id) override { Add("stopped " + id); }
  void OnTranscodingTracksUpdated(const std::string& id) override {
    Add("updated " + id);
  }
  void OnError(const std::string& id,
               const ZVLiveStreamingErrorInfo& error) override {
    Add("error " + id + " " + std::to_string(error.type) + " " +
        std::to_string(error.code) + " " + error.message);
  }
  void OnMediaRelaySuccess(const std::map<std::string, int>& states) override {
    std::string line = "relay ok";
    for (const auto& entry : states)
      line += " " + entry.first + "=" + std::to_string(entry.second);
    Add(line);
  }
  void OnMediaRelayError(int code, const std::string& message) override {
    Add("relay error " + std::to_string(code) + " " + message);
  }
};

struct Client {
  Client(const std::string& user, ZVClientMode mode) : user(user) {
    room = std::make_unique<RoomManager>(ZVRTCSetting());
    ZVRTCClientConfig config;
    config.mode = mode;
    room->SetClientConfig(config);
    room->SetClientEventListener(&events);
    room->SetLiveStreamingListener(&live);
  }
  ~Client() {
    room->Leave();
    room.reset();
  }
  void Join(const std::string& room_name) {
    room->Join(Service().MakeRoomToken("app", room_name, user), "");
    ASSERT_TRUE(events.WaitForLine("state 2"));
  }
  std::string user;
  RecordingListener events;
  LiveRecorder live;
  std::unique_ptr<RoomManager> room;
};

ZVMediaRelayConfiguration RelayInto(const std::vector<std::string>& tokens) {
  ZVMediaRelayConfiguration config;
  config.src_room.room_name = "relay-source";
  config.src_room.relay_token = "source-token";
  for (size_t i = 0; i < tokens.size(); ++i)
    config.dst_rooms.push_back({"dest" + std::to_string(i), tokens[i]});
  return config;
}

TEST(RoomLiveModeTest, RoleChangesBothWaysThroughTheServer) {
  Client anchor("anchor", ZVClientMode::kLive);
  anchor.Join("role-room");
  const size_t sent = Signal().received().size();
  anchor.room->SetClientRole(ZVClientRole::kAudience, &anchor.live);
  EXPECT_TRUE(anchor.live.WaitForLine("role 1"));
  anchor.room->SetClientRole(ZVClientRole::kBroadcaster, &anchor.live);
  EXPECT_TRUE(anchor.live.WaitForLine("role 0"));
  EXPECT_EQ((std::vector<std::string>{"role 1", "role 0"}),
            anchor.live.Lines());
  EXPECT_TRUE(
      Signal().WaitForCommand("set-privileges", "anchor", 2000, nullptr, sent));
  EXPECT_TRUE(anchor.live.all_on_engine);
}

TEST(RoomLiveModeTest, RoleChangeBeforeSignInIsImmediate) {
  Client early("early", ZVClientMode::kLive);
  early.room->SetClientRole(ZVClientRole::kAudience, &early.live);
  EXPECT_TRUE(early.live.WaitForLine("role 1"));
}

// Every refusal of the live mode, with the listener, code and text it gives.
TEST(RoomLiveModeTest, Refusals) {
  Client rtc("rtc-user", ZVClientMode::kRtc);
  rtc.Join("refusal-room");
  rtc.room->SetClientRole(ZVClientRole::kAudience, &rtc.live);
  rtc.room->StartMediaRelay(RelayInto({}), &rtc.live);
  rtc.room->UpdateMediaRelay(RelayInto({}), &rtc.live);
  rtc.room->StopMediaRelay(&rtc.live);
  EXPECT_EQ(
      (std::vector<std::string>{
          "role error 24006 SetClientRole is not available for current mode: "
          "ZVClientMode::kRtc",
          "relay error 24006 StartMediaRelay is not available for current "
          "mode: ZVClientMode::kRtc",
          "relay error 24006 UpdateMediaRelay is not available for current "
          "mode: ZVClientMode::kRtc",
          "relay error 24006 StopMediaRelay is not available for current "
          "mode: ZVClientMode::kRtc"}),
      rtc.live.WaitFor(4));

  Client audience("audience-user", ZVClientMode::kLive);
  audience.room->SetClientRole(ZVClientRole::kBroadcaster, &audience.live);
  audience.room->SetClientRole(ZVClientRole::kAudience, &audience.live);
  ASSERT_TRUE(audience.live.WaitForLine("role 1"));
  audience.Join("refusal-room");
  ZVDirectLiveStreamingConfig direct;
  direct.stream_id = "d1";
  ZVTranscodingLiveStreamingConfig merged;
  merged.stream_id = "m1";
  audience.room->StartLiveStreaming(direct);
  audience.room->StartLiveStreaming(merged);
  audience.room->StopLiveStreaming(direct);
  audience.room->StopLiveStreaming(merged);
  audience.room->SetTranscodingLiveStreamingTracks("m1", {{"t"}});
  audience.room->RemoveTranscodingLiveStreamingTracks("m1", {{"t"}});
  audience.room->StartMediaRelay(RelayInto({}), &audience.live);
  audience.room->StopMediaRelay(&audience.live);
  const std::vector<std::string> lines = audience.live.WaitFor(11);
  EXPECT_EQ(
      (std::vector<std::string>{
          "role error 24007 the same role with current role", "role 1",
          "error d1 0 10051 Can't start live sreaming when client role is "
          "audience",
          "error m1 0 10051 Can't start live sreaming when client role is "
          "audience",
          "error d1 1 10051 Can't stop live sreaming when client role is "
          "audience",
          "error m1 1 10051 Can't stop live sreaming when client role is "
          "audience",
          "error m1 2 10051 Can't add live streaming when client role is "
          "audience",
          "error m1 2 10051 Can't remove live streaming when client role is "
          "audience",
          "relay error 24007 StartMediaRelay is not available for current "
          "role: ZVClientRole::kAudience",
          "relay error 24007 StopMediaRelay is not available for current "
          "role: ZVClientRole::kAudience"}),
      lines);

  // Not signed in: live streaming says so, relay only logs.
  Client offline("offline-user", ZVClientMode::kLive);
  offline.room->StartLiveStreaming(direct);
  offline.room->StopLiveStreaming(merged);
  offline.room->SetTranscodingLiveStreamingTracks("m1", {});
  offline.room->StartMediaRelay(RelayInto({}), &offline.live);
  EXPECT_EQ(
      (std::vector<std::string>{"error d1 0 21002 Invalid connection state",
                                "error m1 1 21002 Invalid connection state",
                                "error m1 2 21002 Invalid connection state"}),
      offline.live.WaitFor(3));
}

TEST(RoomLiveModeTest, TranscodingJobStartsUpdatesAndStops) {
  Client host("host", ZVClientMode::kLive);
  host.Join("merge-room");
  ZVTranscodingLiveStreamingConfig merged;
  merged.stream_id = "merge-1";
  merged.publish_url = "rtmp://127.0.0.1/live/merge-1";
  merged.width = 640;
  merged.height = 360;
  host.room->StartLiveStreaming(merged);
  // A successful creation answer stays in the session; the connected
  // notice reports the start.
  ASSERT_TRUE(host.live.WaitForLine("started merge-1"));
  ZVTranscodingLiveStreamingTrack left{"video-a", 0, 0, 0, 320, 360};
  ZVTranscodingLiveStreamingTrack right{"video-b", 320, 0, 1, 320, 360};
  host.room->SetTranscodingLiveStreamingTracks("merge-1", {left, right});
  EXPECT_TRUE(host.live.WaitForLine("updated merge-1"));
  host.room->RemoveTranscodingLiveStreamingTracks("merge-1", {right});
  EXPECT_EQ(3u, host.live.WaitFor(3).size());
  host.room->StopLiveStreaming(merged);
  EXPECT_TRUE(host.live.WaitForLine("stopped merge-1"));

  // A forward job without a track is refused by the session itself.
  ZVDirectLiveStreamingConfig direct;
  direct.stream_id = "forward-1";
  host.room->StartLiveStreaming(direct);
  EXPECT_TRUE(
      host.live.WaitForLine("error forward-1 0 10053 Invalid parameter"));
  EXPECT_TRUE(host.live.all_on_engine);
}

TEST(RoomLiveModeTest, RelayFetchesATokenPerDestinationRoom) {
  Client relayer("relayer", ZVClientMode::kLive);
  relayer.Join("relay-source");
  const std::string good = Service().MakeRoomToken("app", "dest0", "relayer");
  relayer.room->StartMediaRelay(RelayInto({good, "unreadable"}), &relayer.live);
  EXPECT_TRUE(relayer.live.WaitForLine("relay ok dest0=2"));
  relayer.room->StopMediaRelay(&relayer.live);
  EXPECT_TRUE(relayer.live.WaitForLine("relay ok"));

  // A destination whose relay-token request the service refuses is left out
  // and reported; with nothing left, no relay command is sent.
  std::string refused = Service().MakeRoomToken("app", "dest0", "relayer");
  refused[0] = refused[0] == 'x' ? 'y' : 'x';  // the signature no longer fits
  const size_t sent = Signal().received().size();
  relayer.room->UpdateMediaRelay(RelayInto({refused}), &relayer.live);
  EXPECT_TRUE(relayer.live.WaitForLine(
      "relay error 21005 Relay token request failed: dest0"));
  EXPECT_FALSE(Signal().WaitForCommand("update-media-relay", "relayer", 500,
                                       nullptr, sent));
}

}  // namespace
}  // namespace zelvo
