// Role changes, live-streaming jobs and media relay of the room manager
// against the local room server on loopback; the relayed and the re-published
// tracks with real media through its forwarder.
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/room/room_manager.h"
#include "tests/fixtures/local_room_environment.h"
#include "tests/integration/room/media_room_client.h"
#include "tests/unit/room/recording_client_listener.h"

namespace zelvo {
namespace {

using test::FrameFeeder;
using test::LineRecorder;
using test::MediaRoomClient;
using test::PublishResults;
using test::RecordingListener;
using test::VideoFrames;
using test::WaitUntil;

// Each access to the server goes through the static LocalRoomEnvironment::Server(), here and in
// the two helpers below, so its command log also holds what other clients sent. Tests therefore
// use their own room names, and searches of the log start from a position noted beforehand.
localroom::RoomService& Service() {
  return test::LocalRoomEnvironment::Server().service();
}
localroom::SignalServer& Signal() {
  return test::LocalRoomEnvironment::Server().signal();
}
test::LocalRoomServer* Server() {
  return &test::LocalRoomEnvironment::Server();
}

// Every role, live-streaming and relay callback as one line.
class LiveRecorder : public ZVClientRoleListener,
                     public ZVLiveStreamingListener,
                     public ZVMediaRelayListener,
                     public LineRecorder {
 public:
  // The numeric enum value goes into the line: the tests below get "role 1" for the audience and
  // "role 0" for the broadcaster.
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
  // The first number after the id tells which operation failed. In the tests below it is 0 for a
  // start, 1 for a stop and 2 for a change of the transcoding tracks, so "error m1 2 10051 ..." is
  // a refused track change of m1.
  void OnError(const std::string& id,
               const ZVLiveStreamingErrorInfo& error) override {
    Add("error " + id + " " + std::to_string(error.type) + " " +
        std::to_string(error.code) + " " + error.message);
  }
  // All rooms of one answer share a line. The map iterates in key order, so the text doesn't
  // depend on the order in which the rooms were requested. One room in state 2 gives "relay ok
  // dest0=2".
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

// A room manager without media of its own, wired to two recorders. `events` takes the general room
// events and `live` the live-streaming ones; tests also pass `live` to the role and relay calls,
// so those answers land in one ordered list.
struct Client {
  // The mode is set before anything else is called on the manager. The live-streaming listener is
  // registered once here, whereas role and relay listeners are handed over with each call.
  Client(const std::string& user, ZVClientMode mode) : user(user) {
    room = std::make_unique<RoomManager>(ZVRTCSetting());
    ZVRTCClientConfig config;
    config.mode = mode;
    room->SetClientConfig(config);
    room->SetClientEventListener(&events);
    room->SetLiveStreamingListener(&live);
  }
  // The manager holds on to callbacks into `events` and `live`, so it is left and destroyed in the
  // body, while both recorders still exist. Members go only after the body has run.
  ~Client() {
    room->Leave();
    room.reset();
  }
  // Returns once the client is signed in, which is "state 2". ASSERT_TRUE needs a function
  // returning void and leaves only this function, not the calling test.
  void Join(const std::string& room_name) {
    room->Join(Service().MakeRoomToken("app", room_name, user), "");
    ASSERT_TRUE(events.WaitForLine("state 2"));
  }
  std::string user;
  RecordingListener events;
  LiveRecorder live;
  std::unique_ptr<RoomManager> room;
};

// A relay of `source` into the rooms of `destinations` (room, token).
ZVMediaRelayConfiguration Relay(
    const std::string& source,
    const std::vector<std::pair<std::string, std::string>>& destinations) {
  ZVMediaRelayConfiguration config;
  // Each relay in this file carries this same source token, including those that succeed; what the
  // tests vary is the source room and the destination tokens.
  config.src_room = {source, "source-token"};
  for (const auto& destination : destinations)
    config.dst_rooms.push_back({destination.first, destination.second});
  return config;
}

// Destinations are named by position: {good, "unreadable"} gives dest0 the first token and dest1
// the second. An empty list gives a configuration with a source only, enough where the call is
// refused anyway. The source is "relay-source", so a relay meant to succeed needs a client that
// has joined that room.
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
  // Position in the server's log before the first role change, so that the search below can't be
  // met by an older command.
  const size_t sent = Signal().received().size();
  anchor.room->SetClientRole(ZVClientRole::kAudience, &anchor.live);
  EXPECT_TRUE(anchor.live.WaitForLine("role 1"));
  anchor.room->SetClientRole(ZVClientRole::kBroadcaster, &anchor.live);
  EXPECT_TRUE(anchor.live.WaitForLine("role 0"));
  // The exact list shows one line for each change and no role error in between.
  EXPECT_EQ((std::vector<std::string>{"role 1", "role 0"}),
            anchor.live.Lines());
  EXPECT_TRUE(
      Signal().WaitForCommand("set-privileges", "anchor", 2000, nullptr, sent));
  EXPECT_TRUE(anchor.live.all_on_engine);
}

// Join is not called here, so the role callback has to come without a signed-in connection.
TEST(RoomLiveModeTest, RoleChangeBeforeSignInIsImmediate) {
  Client early("early", ZVClientMode::kLive);
  early.room->SetClientRole(ZVClientRole::kAudience, &early.live);
  EXPECT_TRUE(early.live.WaitForLine("role 1"));
}

// Every refusal of the live mode, with the listener, code and text it gives.
TEST(RoomLiveModeTest, Refusals) {
  // This client is signed in, so the four refusals below come from the mode and not from the
  // connection state. The comparison also fixes their order, which is that of the calls.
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

  // A new client already has the broadcaster role. Asking for it again is refused with 24007 as no
  // change, and only the second call switches the role.
  Client audience("audience-user", ZVClientMode::kLive);
  audience.room->SetClientRole(ZVClientRole::kBroadcaster, &audience.live);
  audience.room->SetClientRole(ZVClientRole::kAudience, &audience.live);
  // The role must be in place before the calls below, as each of them is expected to be refused
  // because of it.
  ASSERT_TRUE(audience.live.WaitForLine("role 1"));
  audience.Join("refusal-room");
  // Only the stream ids are filled in. They come back in the error lines, which is how the direct
  // job d1 and the transcoding job m1 are told apart.
  ZVDirectLiveStreamingConfig direct;
  direct.stream_id = "d1";
  ZVTranscodingLiveStreamingConfig merged;
  merged.stream_id = "m1";
  audience.room->StartLiveStreaming(direct);
  audience.room->StartLiveStreaming(merged);
  audience.room->StopLiveStreaming(direct);
  audience.room->StopLiveStreaming(merged);
  // No job m1 has been started at this point; the answer still names the role, not an unknown
  // stream.
  audience.room->SetTranscodingLiveStreamingTracks("m1", {{"t"}});
  audience.room->RemoveTranscodingLiveStreamingTracks("m1", {{"t"}});
  audience.room->StartMediaRelay(RelayInto({}), &audience.live);
  audience.room->StopMediaRelay(&audience.live);
  // Ten lines are due: two from the role calls, four from starting and stopping both jobs, two
  // from the track changes and two from the relay calls.
  const std::vector<std::string> lines = audience.live.WaitFor(10);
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

  // Not signed in: live streaming and relay say so.
  Client offline("offline-user", ZVClientMode::kLive);
  // This client has the live mode and the initial broadcaster role, so neither of the earlier
  // refusals applies and the connection state, code 21002, is what remains.
  offline.room->StartLiveStreaming(direct);
  offline.room->StopLiveStreaming(merged);
  offline.room->SetTranscodingLiveStreamingTracks("m1", {});
  offline.room->StartMediaRelay(RelayInto({}), &offline.live);
  EXPECT_EQ(
      (std::vector<std::string>{"error d1 0 21002 Invalid connection state",
                                "error m1 1 21002 Invalid connection state",
                                "error m1 2 21002 Invalid connection state",
                                "relay error 21002 StartMediaRelay is not "
                                "available when the room is not connected"}),
      offline.live.WaitFor(4));
}

TEST(RoomLiveModeTest, TranscodingJobStartsUpdatesAndStops) {
  Client host("host", ZVClientMode::kLive);
  host.Join("merge-room");
  ZVTranscodingLiveStreamingConfig merged;
  merged.stream_id = "merge-1";
  merged.publish_url = "rtmp://127.0.0.1/live/merge-1";
  // The two tracks below fill this picture side by side: each is 320 wide and 360 high, the second
  // begins at 320, and 320 + 320 = 640.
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
  // A removal is reported through the same callback as a change, so waiting for "updated merge-1"
  // again would be met by the line already recorded. The count shows the new callback instead:
  // started, updated and one more make three.
  EXPECT_EQ(3u, host.live.WaitFor(3).size());
  host.room->StopLiveStreaming(merged);
  EXPECT_TRUE(host.live.WaitForLine("stopped merge-1"));

  // A forward job without a track is refused by the session itself.
  ZVDirectLiveStreamingConfig direct;
  // The client is signed in as broadcaster, so this start passes the role and connection checks
  // and fails with 10053 rather than 10051 or 21002.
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
  EXPECT_TRUE(relayer.live.WaitForLine("relay ok dest0=0"));

  // A destination whose relay-token request the service refuses is left out
  // and reported; with nothing left, no relay command is sent.
  std::string refused = Service().MakeRoomToken("app", "dest0", "relayer");
  // The new character differs from the old one in either case: an 'x' becomes 'y', and anything
  // else becomes 'x'.
  refused[0] = refused[0] == 'x' ? 'y' : 'x';  // the signature no longer fits
  // Taken before the update, so that the check for a missing command looks only at what follows
  // it.
  const size_t sent = Signal().received().size();
  relayer.room->UpdateMediaRelay(RelayInto({refused}), &relayer.live);
  EXPECT_TRUE(relayer.live.WaitForLine(
      "relay error 21005 Relay token request failed: dest0"));
  // The expected result is that nothing arrives, so a pass uses up the whole wait. It comes after
  // the error line, when the client has already given its answer.
  EXPECT_FALSE(Signal().WaitForCommand("update-media-relay", "relayer", 500,
                                       nullptr, sent));
}

// The server takes a relay token only for the room it names, and a relay
// only of the sender's own room.
TEST(RoomLiveModeTest, RelayTokensAreCheckedForTheirRoom) {
  Client relayer("checker", ZVClientMode::kLive);
  relayer.Join("check-src");
  // There are two kinds of refusal. A destination that fails by itself still gets the success
  // callback, with state 3 for its room, as in "relay ok check-b=3". A wrong source room fails the
  // whole request and arrives as a relay error with 10053.
  const struct {
    const char* what;
    ZVMediaRelayConfiguration config;
    const char* line;
  } cases[] = {
      {"a token of another room",
       Relay("check-src",
             {{"check-b", Service().MakeRoomToken("app", "check-a", "c1")}}),
       "relay ok check-b=3"},
      {"the source room itself",
       Relay("check-src", {{"check-src", Service().MakeRoomToken(
                                             "app", "check-src", "c2")}}),
       "relay ok check-src=3"},
      {"a source room that is not the sender's",
       Relay("check-other",
             {{"check-a", Service().MakeRoomToken("app", "check-a", "c3")}}),
       "relay error 10053 the source room is not the sender's"},
  };
  // The cases share one client and its recorder, so each expected line must differ from the
  // others; otherwise a line left by an earlier case would satisfy the wait.
  for (const auto& test_case : cases) {
    relayer.room->StartMediaRelay(test_case.config, &relayer.live);
    EXPECT_TRUE(relayer.live.WaitForLine(test_case.line)) << test_case.what;
  }
  // The state of each destination also reaches the general event listener, one line per room,
  // apart from the answer to the call.
  EXPECT_TRUE(relayer.events.WaitForLine("relay check-b 3"));
  EXPECT_TRUE(relayer.events.WaitForLine("relay check-src 3"));
}

// The remote side sees the tracks of a client that becomes audience go, and
// those it publishes again once it is back in the publishing role.
TEST(RoomLiveModeTest, RoleChangeTakesTheTracksAwayAndBack) {
  // The recorders are declared before the clients so that they are destroyed after them; the calls
  // below pass their addresses to the room manager.
  LiveRecorder roles;
  PublishResults first, second;
  MediaRoomClient anchor("role-anchor", Server(), "", ZVClientMode::kLive);
  MediaRoomClient viewer("role-viewer", Server());
  anchor.Join("role-media-room");
  // The viewer needs only the published and unpublished notices here, so it subscribes to no
  // media.
  viewer.room->SetAutoSubscribe(false);
  viewer.Join("role-media-room");
  ZVTrackInternal* camera = anchor.Camera("cam", false);
  anchor.room->Publish({camera}, &first);
  ASSERT_EQ(std::vector<std::string>{"published"}, first.Wait(1));
  // Read after the publish result has arrived, because the viewer's notices are matched by this
  // id.
  const std::string id = camera->GetTrackInfo()->track_id;
  EXPECT_TRUE(viewer.listener.WaitForLine("published role-anchor " + id));

  anchor.room->SetClientRole(ZVClientRole::kAudience, &roles);
  ASSERT_TRUE(roles.WaitForLine("role 1"));
  EXPECT_TRUE(viewer.listener.WaitForLine("unpublished role-anchor " + id));
  // The server closes the publishing connection after it told the room.
  EXPECT_TRUE(WaitUntil(
      [&] { return Signal().PublishPcOf("role-anchor").empty(); }, 10000));

  anchor.room->SetClientRole(ZVClientRole::kBroadcaster, &roles);
  ASSERT_TRUE(roles.WaitForLine("role 0"));
  // Returning to the broadcaster role is followed by an explicit publish of the same camera. The
  // separate result object keeps the first "published" from satisfying the second wait.
  anchor.room->Publish({camera}, &second);
  ASSERT_EQ(std::vector<std::string>{"published"}, second.Wait(1));
  // The id is read afresh instead of assuming that the second publish keeps the first one.
  const std::string again = camera->GetTrackInfo()->track_id;
  EXPECT_TRUE(viewer.listener.WaitForLine("published role-anchor " + again));
}

// A relay brings the sender's camera into another room, where a member
// subscribes to it and decodes it; its key-frame request reaches the
// source publisher.
TEST(RoomLiveModeTest, RelayedVideoIsDecodedInTheDestinationRoom) {
  VideoFrames frames;
  LiveRecorder results;
  PublishResults published;
  MediaRoomClient anchor("relay-anchor", Server(), "", ZVClientMode::kLive);
  MediaRoomClient viewer("relay-viewer", Server());
  anchor.Join("relay-media-src");
  // Automatic subscription is off so that the test can attach its frame listener and read the
  // counters before any video is requested.
  viewer.room->SetAutoSubscribe(false);
  viewer.Join("relay-media-dst");
  ZVTrackInternal* camera = anchor.Camera("cam", false);
  // The feeder takes the newest source, so it has to be created after the Camera call and before
  // another source is added.
  FrameFeeder feeder(anchor.sources.back());
  anchor.room->Publish({camera}, &published);
  ASSERT_EQ(std::vector<std::string>{"published"}, published.Wait(1));
  const std::string id = camera->GetTrackInfo()->track_id;

  anchor.room->StartMediaRelay(
      Relay(
          "relay-media-src",
          {{"relay-media-dst", Service().MakeRoomToken("app", "relay-media-dst",
                                                       "anchor-there")}}),
      &results);
  EXPECT_TRUE(results.WaitForLine("relay ok relay-media-dst=2"));
  EXPECT_TRUE(anchor.listener.WaitForLine("relay relay-media-dst 2"));
  EXPECT_TRUE(viewer.listener.WaitForLine("joined anchor-there "));
  // In the destination room the copy belongs to the user named in the relay token, "anchor-there",
  // and not to "relay-anchor". The track id stays that of the source, so `id` serves for both
  // rooms.
  EXPECT_TRUE(viewer.listener.WaitForLine("published anchor-there " + id));

  std::shared_ptr<ZVTrackInternal> remote = viewer.WaitRemote("video", id);
  ASSERT_TRUE(remote);
  // Set before the subscription, so that the first decoded frame is counted too.
  remote->GetTrackInfo()->video_frame_listener = &frames;
  // The counters are those of the anchor's publishing connection. The first reading must come
  // before Subscribe, since the viewer's key-frame request follows from it.
  const std::string source_leg = Signal().PublishPcOf("relay-anchor");
  localroom::MediaForwarder::LegCounters before;
  ASSERT_TRUE(Signal().forwarder()->GetCounters(source_leg, &before));
  viewer.room->Subscribe({remote.get()});
  ASSERT_TRUE(WaitUntil([&] { return frames.frames >= 30; }, 20000))
      << frames.frames;
  EXPECT_EQ(test::kFeedWidth, frames.width);
  EXPECT_EQ(test::kFeedHeight, frames.height);
  localroom::MediaForwarder::LegCounters after;
  ASSERT_TRUE(Signal().forwarder()->GetCounters(source_leg, &after));
  // The difference of the two readings matters, not the value itself, as requests may have been
  // counted before the viewer subscribed.
  EXPECT_GT(after.key_frame_requests_sent, before.key_frame_requests_sent);
  {
    // The vector is read directly, so the listener's mutex is needed. The inner block releases it
    // before the waits below, which need the same listener to record new lines.
    std::lock_guard<std::mutex> lock(viewer.listener.mutex_);
    EXPECT_EQ(std::vector<std::string>{id}, viewer.listener.subscribed_video);
  }

  // A stop takes the copy out of the destination; the source track stays.
  const std::string viewer_leg = Signal().SubscribePcOf("relay-viewer");
  anchor.room->StopMediaRelay(&results);
  EXPECT_TRUE(viewer.listener.WaitForLine("unpublished anchor-there " + id));
  // Polled, because the forwarder's state is a separate matter from the notice that the viewer has
  // just received.
  EXPECT_TRUE(WaitUntil([&] {
    return Signal().forwarder()->ForwardedLayer(viewer_leg, id) == -2;
  }));
  EXPECT_TRUE(Signal().forwarder()->HasTrack(id));
}

// An update moves the relayed tracks from one room to another, tracks
// published meanwhile follow, a member joining late finds them, and a stop
// takes them away.
TEST(RoomLiveModeTest, RelayUpdateAndStopMoveTheTracks) {
  LiveRecorder results;
  PublishResults camera_result, microphone_result;
  MediaRoomClient mover("mover", Server(), "", ZVClientMode::kLive);
  mover.Join("move-src");
  // The viewers are plain clients: this test follows notices and track records and decodes
  // nothing.
  Client a("viewer-a", ZVClientMode::kRtc);
  Client b("viewer-b", ZVClientMode::kRtc);
  a.room->SetAutoSubscribe(false);
  b.room->SetAutoSubscribe(false);
  a.Join("move-a");
  b.Join("move-b");
  ZVTrackInternal* camera = mover.Camera("cam", false);
  mover.room->Publish({camera}, &camera_result);
  ASSERT_EQ(std::vector<std::string>{"published"}, camera_result.Wait(1));
  const std::string camera_id = camera->GetTrackInfo()->track_id;
  // Each destination token names a different user, so "mover-a" and "mover-b" in the notices tell
  // which room's copy is meant.
  const auto into_a =
      std::make_pair(std::string("move-a"),
                     Service().MakeRoomToken("app", "move-a", "mover-a"));
  const auto into_b =
      std::make_pair(std::string("move-b"),
                     Service().MakeRoomToken("app", "move-b", "mover-b"));

  mover.room->StartMediaRelay(Relay("move-src", {into_a}), &results);
  EXPECT_TRUE(results.WaitForLine("relay ok move-a=2"));
  EXPECT_TRUE(a.events.WaitForLine("published mover-a " + camera_id));

  // The new list replaces the old one. move-a is no longer in it, so its copy ends, and the answer
  // names only move-b.
  mover.room->UpdateMediaRelay(Relay("move-src", {into_b}), &results);
  EXPECT_TRUE(results.WaitForLine("relay ok move-b=2"));
  EXPECT_TRUE(a.events.WaitForLine("unpublished mover-a " + camera_id));
  EXPECT_TRUE(a.events.WaitForLine("left mover-a"));
  EXPECT_TRUE(b.events.WaitForLine("joined mover-b "));
  EXPECT_TRUE(b.events.WaitForLine("published mover-b " + camera_id));
  // The mover's own listener reports both ends of the move: state 0 for the room dropped and 2 for
  // the room added.
  EXPECT_TRUE(mover.listener.WaitForLine("relay move-a 0"));
  EXPECT_TRUE(mover.listener.WaitForLine("relay move-b 2"));

  Client late("viewer-late", ZVClientMode::kRtc);
  late.room->SetAutoSubscribe(false);
  late.Join("move-b");
  // The camera was relayed before this client joined, so the notice must come from what the room
  // already holds.
  EXPECT_TRUE(late.events.WaitForLine("published mover-b " + camera_id));

  // A mute reaches the copy.
  mover.room->SendMuteSignal(camera_id, true);
  EXPECT_TRUE(WaitUntil([&] {
    // The records are keyed by track id, which the copy shares with the source. They are fetched
    // anew on each poll, and a record that isn't there yet just means another try.
    const auto records = late.room->GetTrackRecords(kRemoteRecords);
    const auto copy = records.find(camera_id);
    if (copy == records.end())
      return false;
    // The track's shared fields may be changed by another thread while this one polls, so the flag
    // is read under their mutex.
    std::lock_guard<std::mutex> lock(copy->second->shared_fields_mutex());
    return copy->second->GetTrackInfo()->muted;
  }));

  ZVTrackInternal* microphone = mover.Microphone("mic");
  // No relay call follows this publish: a running relay picks up a new track by itself, and drops
  // it again on UnPublish.
  mover.room->Publish({microphone}, &microphone_result);
  ASSERT_EQ(std::vector<std::string>{"published"}, microphone_result.Wait(1));
  const std::string microphone_id = microphone->GetTrackInfo()->track_id;
  EXPECT_TRUE(b.events.WaitForLine("published mover-b " + microphone_id));
  mover.room->UnPublish({microphone});
  EXPECT_TRUE(b.events.WaitForLine("unpublished mover-b " + microphone_id));

  mover.room->StopMediaRelay(&results);
  EXPECT_TRUE(results.WaitForLine("relay ok move-b=0"));
  EXPECT_TRUE(b.events.WaitForLine("left mover-b"));
  EXPECT_TRUE(mover.listener.WaitForLine("relay move-b 0"));
  // Both members of move-b must lose their copies, the late one included, although the camera is
  // still published in the source room.
  EXPECT_TRUE(WaitUntil([&] {
    return b.room->GetTrackRecords(kRemoteRecords).empty() &&
           late.room->GetTrackRecords(kRemoteRecords).empty();
  }));

  // A relaying user that leaves its room leaves the destinations too.
  mover.room->StartMediaRelay(
      Relay("move-src", {{"move-a", Service().MakeRoomToken("app", "move-a",
                                                            "mover-again")}}),
      &results);
  EXPECT_TRUE(a.events.WaitForLine("published mover-again " + camera_id));
  // The relay is still running here. Leaving without StopMediaRelay has to end it, and the new
  // user name "mover-again" keeps older lines from matching.
  mover.room->Leave();
  EXPECT_TRUE(a.events.WaitForLine("left mover-again"));
  EXPECT_TRUE(WaitUntil(
      [&] { return a.room->GetTrackRecords(kRemoteRecords).empty(); }));
}

}  // namespace
}  // namespace zelvo
