// Every client and facade call with bad arguments or in the wrong state:
// each answers with its error code (returned, or through the listener it
// was given) and nothing crashes; calls that have nothing to answer with do
// nothing.
#include <list>
#include <string>

#include "tests/integration/facade/facade_test_environment.h"
#include "tests/unit/room/recording_client_listener.h"
#include "zvrtc/zvrtc.h"

namespace zelvo {
namespace {

using test::FacadeEnvironment;
using test::PublishResult;
using test::RecordingListener;
using test::RelayResult;
using test::RoleResult;

// Tracks that the library never made: they must be skipped by identity and
// never called.
class NeverCalled {
 protected:
  // Records a failure without ending the test, then hands back a member string, so that getters
  // returning a reference have something that lives as long as the track.
  const std::string& Fail() {
    ADD_FAILURE() << "the library called a track it did not make";
    return empty_;
  }

 private:
  std::string empty_;
};

// Holds the getters that local and remote tracks share, so the two classes below add only what
// their own interface requires. Each override goes through Fail, which turns a mere look at the
// track into a test failure.
template <typename Interface>
class Foreign : public Interface, protected NeverCalled {
 public:
  const std::string& GetTrackID() override { return Fail(); }
  const std::string& GetUserID() override { return Fail(); }
  const std::string& GetTag() override { return Fail(); }
  // The result only satisfies the signature; the call to Fail is what counts.
  bool IsAudio() override { return Fail().empty(); }
  bool IsVideo() override { return Fail().empty(); }
  bool IsMuted() override { return Fail().empty(); }
};

class ForeignLocalTrack : public Foreign<ZVLocalTrack> {
 public:
  void SetMuted(bool) override { Fail(); }
};

class ForeignRemoteTrack : public Foreign<ZVRemoteTrack> {
 public:
  void SetTrackInfoChangedListener(ZVTrackInfoChangedListener*) override {
    Fail();
  }
  bool IsSubscribed() override { return Fail().empty(); }
};

class ClientRefusalsTest : public ::testing::Test {
 protected:
  // An explicit Init keeps one engine for all clients of a test. Without it CreateClient would
  // start an engine of its own and DestroyClient would stop it again.
  void SetUp() override {
    ZVRTCSetting setting;
    ZVRTC::Init(setting, nullptr);
  }
  void TearDown() override { ZVRTC::DeInint(); }

  // Creates a client in the given mode, joins it to the shared room and waits until it is
  // connected. A join that times out is recorded but the client is still returned, so the caller
  // has to destroy it in either case. The listener is the caller's and must outlive the client's
  // use of it.
  ZVRTCClient* Joined(ZVClientMode mode,
                      RecordingListener& listener,
                      const std::string& user) {
    ZVRTCClientConfig config;
    config.mode = mode;
    ZVRTCClient* client = ZVRTC::CreateClient(config, &listener);
    client->Join(FacadeEnvironment::TokenFor("refusal-room", user), "");
    EXPECT_TRUE(listener.WaitForLine("state 2")) << user;
    return client;
  }

  ForeignLocalTrack foreign_local_;
  ForeignRemoteTrack foreign_remote_;
};

// The engine runs here but the client has no room yet, so calls with a result listener must be
// refused with 21002.
TEST_F(ClientRefusalsTest, CallsBeforeJoinAnswerNotConnected) {
  RecordingListener listener;
  ZVRTCClient* client = ZVRTC::CreateClient(&listener);
  // One result object for each call, so that a missing or doubled answer shows up at the call it
  // belongs to.
  PublishResult no_tracks, foreign, null_entry;
  client->Publish({}, &no_tracks);
  client->Publish({&foreign_local_}, &foreign);
  client->Publish({nullptr}, &null_entry);
  client->Publish({&foreign_local_}, nullptr);
  // The three track lists get the same answer because the missing connection decides before the
  // tracks do: the empty list that gives 21002 here gives 10053 once the client has joined.
  for (PublishResult* result : {&no_tracks, &foreign, &null_entry})
    EXPECT_EQ(std::vector<std::string>{"error 21002"}, result->Wait(1));

  // Nothing to answer with: these only must not crash.
  client->UnPublish({nullptr, &foreign_local_});
  client->Subscribe({nullptr, &foreign_remote_});
  client->UnSubscribe({&foreign_remote_});
  client->SendMessage({}, "", "");
  client->SendMessage({"nobody"}, "id", "text");
  client->SetLiveStreamingListener(nullptr);
  client->StartLiveStreaming(ZVDirectLiveStreamingConfig());
  client->StopLiveStreaming(ZVDirectLiveStreamingConfig());
  client->StartLiveStreaming(ZVTranscodingLiveStreamingConfig());
  client->StopLiveStreaming(ZVTranscodingLiveStreamingConfig());
  client->SetTranscodingLiveStreamingTracks("", {});
  client->RemoveTranscodingLiveStreamingTracks("", {});
  client->SetNetworkQualityListener(nullptr);
  client->SetRemoteAudioMixedFrameListener(nullptr);
  client->SetClientRole(ZVClientRole::kAudience, nullptr);
  client->StartMediaRelay(ZVMediaRelayConfiguration(), nullptr);
  client->UpdateMediaRelay(ZVMediaRelayConfiguration(), nullptr);
  client->StopMediaRelay(nullptr);
  RelayResult relay;
  // Start and stop are each refused, hence two answers on the one listener.
  client->StartMediaRelay(ZVMediaRelayConfiguration(), &relay);
  client->StopMediaRelay(&relay);
  EXPECT_EQ((std::vector<std::string>{"error 21002", "error 21002"}),
            relay.Wait(2));
  // Leaving without having joined, and then once more, must both be harmless.
  client->Leave();
  client->Leave();

  EXPECT_TRUE(client->GetPublishedTracks().empty());
  EXPECT_TRUE(client->GetRemoteUsers().empty());
  // An unknown user is not an error: the result carries the id that was asked for and is otherwise
  // empty.
  const ZVRemoteUser& nobody = client->GetRemoteUsers("nobody");
  EXPECT_EQ("nobody", nobody.user_id);
  EXPECT_TRUE(nobody.user_data.empty());
  EXPECT_TRUE(nobody.audio_tracks.empty() && nobody.video_tracks.empty());
  EXPECT_TRUE(client->GetLocalAudioTrackStats().empty());
  EXPECT_TRUE(client->GetLocalVideoTrackStats().empty());
  EXPECT_TRUE(client->GetRemoteAudioTrackStats().empty());
  EXPECT_TRUE(client->GetRemoteVideoTrackStats().empty());
  EXPECT_TRUE(client->GetUserNetworkQuality().empty());
  EXPECT_EQ(ZVConnectionState::kDisconnected, client->GetConnectionState());

  // A token that does not read: disconnected with 10001.
  client->Join("not a token", "");
  EXPECT_TRUE(listener.WaitForLine("state 0 4 10001 Room token invalid!"))
      << ::testing::PrintToString(listener.Lines());
  ZVRTC::DestroyClient(client);
}

// Runs both modes through the same steps with a joined client, so the refusals come from the mode
// or role and not from a missing connection.
TEST_F(ClientRefusalsTest, RoleAndRelayRefusalsByModeAndRole) {
  struct Case {
    ZVClientMode mode;
    ZVClientRole asked;
    const char* role_answer;
    const char* relay_answer;
  } cases[] = {
      // Rtc mode: neither role changes nor relay.
      {ZVClientMode::kRtc, ZVClientRole::kAudience, "error 24006",
       "error 24006"},
      // Live mode: the current role is refused, relay goes to the server.
      {ZVClientMode::kLive, ZVClientRole::kBroadcaster, "error 24007", nullptr},
  };
  // A listener for each case, so a "state 2" line left by the first cannot satisfy the wait of the
  // second. The index is the distance of c from the start of the table, 0 and then 1, which works
  // only while c is a reference into it.
  RecordingListener listeners[2];
  for (const Case& c : cases) {
    RecordingListener& listener = listeners[&c - cases];
    // The mode's number in the user id gives each case a user of its own.
    ZVRTCClient* client =
        Joined(c.mode, listener, "role" + std::to_string(int(c.mode)));
    RoleResult role;
    client->SetClientRole(c.asked, &role);
    EXPECT_EQ(std::vector<std::string>{c.role_answer}, role.Wait(1));
    // A null answer in the table skips this step: in live mode a broadcaster's request goes to the
    // server, so there is no local refusal to compare.
    if (c.relay_answer) {
      RelayResult relay;
      client->StartMediaRelay(ZVMediaRelayConfiguration(), &relay);
      client->StopMediaRelay(&relay);
      EXPECT_EQ((std::vector<std::string>{c.relay_answer, c.relay_answer}),
                relay.Wait(2));
    }
    // Connected but with nothing to publish: 10053 now, where the same call before the join gives
    // 21002.
    PublishResult empty;
    client->Publish({}, &empty);
    EXPECT_EQ(std::vector<std::string>{"error 10053"}, empty.Wait(1));
    client->Leave();
    // Wait for the disconnect before destroying the client, because DestroyClient lets go of the
    // listener and the line might never arrive.
    EXPECT_TRUE(listener.WaitForLine("state 0 0 0 "));
    ZVRTC::DestroyClient(client);
  }
}

// A live client starts as broadcaster, as the refused request for that role in the test above
// shows, so it has to change role first.
TEST_F(ClientRefusalsTest, TheAudienceMayNotPublishOrRelay) {
  RecordingListener listener;
  ZVRTCClient* client = Joined(ZVClientMode::kLive, listener, "viewer");
  RoleResult role;
  client->SetClientRole(ZVClientRole::kAudience, &role);
  // Fatal on failure, since the refusals below mean nothing unless the client really is in the
  // audience.
  ASSERT_EQ(std::vector<std::string>{"role 1"}, role.Wait(1));
  PublishResult publish;
  // The role is refused with 10051 although the track is foreign too, and the track must not be
  // called on the way.
  client->Publish({&foreign_local_}, &publish);
  EXPECT_EQ(std::vector<std::string>{"error 10051"}, publish.Wait(1));
  RelayResult relay;
  client->StartMediaRelay(ZVMediaRelayConfiguration(), &relay);
  // The same code that answers a request for the role a client already has.
  EXPECT_EQ(std::vector<std::string>{"error 24007"}, relay.Wait(1));
  client->Leave();
  EXPECT_TRUE(listener.WaitForLine("state 0 0 0 "));
  ZVRTC::DestroyClient(client);
}

// A client kept past the end of its engine (started again, or shut down)
// answers every call that has a listener with 21002, on the engine thread's
// name; Join answers through the client listener.
TEST_F(ClientRefusalsTest, ClientOfAnEngineThatWentAnswersNotConnected) {
  // Each case ends the engine in its own way, through a plain function pointer that a lambda
  // without captures converts to.
  struct Case {
    const char* name;
    void (*end_engine)();
  } cases[] = {
      {"started again",
       [] {
         ZVRTCSetting setting;
         ZVRTC::Init(setting, nullptr);
       }},
      {"shut down", [] { ZVRTC::DeInint(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round needs a running engine: the client must be created on it before end_engine takes
    // it away.
    ZVRTCSetting setting;
    ZVRTC::Init(setting, nullptr);
    RecordingListener listener;
    ZVRTCClient* client = ZVRTC::CreateClient(&listener);
    c.end_engine();
    PublishResult publish;
    RoleResult role;
    RelayResult relay;
    client->Publish({&foreign_local_}, &publish);
    // With no listener there is nobody to answer; this must not add a second line to the publish
    // result checked below.
    client->Publish({}, nullptr);
    client->SetClientRole(ZVClientRole::kAudience, &role);
    client->StartMediaRelay(ZVMediaRelayConfiguration(), &relay);
    client->UpdateMediaRelay(ZVMediaRelayConfiguration(), &relay);
    client->StopMediaRelay(&relay);
    client->Join(FacadeEnvironment::TokenFor("refusal-room", "gone"), "");
    EXPECT_TRUE(listener.WaitForLine(
        "state 0 4 21002 Join is not available: the engine of this client was "
        "shut down"))
        << ::testing::PrintToString(listener.Lines());
    EXPECT_TRUE(listener.all_on_engine);
    EXPECT_EQ(std::vector<std::string>{"error 21002"}, publish.Wait(1));
    EXPECT_EQ(std::vector<std::string>{"error 21002"}, role.Wait(1));
    // Start, update and stop are each answered once, on the same listener.
    EXPECT_EQ(
        (std::vector<std::string>{"error 21002", "error 21002", "error 21002"}),
        relay.Wait(3));
    // Read only after the waits above, when the answers have arrived and set these flags.
    EXPECT_TRUE(publish.all_on_engine && role.all_on_engine &&
                relay.all_on_engine);
    // Destroying a client must still work after its engine has gone.
    ZVRTC::DestroyClient(client);
  }
}

TEST_F(ClientRefusalsTest, FacadeCallsWithBadArguments) {
  ZVRTC::DestroyLocalTrack(nullptr);
  ZVRTC::DestroyLocalTrack(&foreign_local_);  // not ours: nothing happens
  ZVRTC::SetClientEventListener(nullptr);
  ZVRTC::DestroyClient(nullptr);
  // Still running after a null client.
  RecordingListener listener;
  ZVRTCClient* client = ZVRTC::CreateClient(&listener);
  // A full join and leave shows that the bad calls above did not stop or damage the engine.
  client->Join(FacadeEnvironment::TokenFor("refusal-room", "late"), "");
  EXPECT_TRUE(listener.WaitForLine("state 2"));
  client->Leave();
  EXPECT_TRUE(listener.WaitForLine("state 0 0 0 "));
  ZVRTC::DestroyClient(client);
  ZVRTC::DestroyClient(client);  // destroyed before: ignored
}

}  // namespace
}  // namespace zelvo
