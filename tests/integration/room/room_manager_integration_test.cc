// The room manager against the local room server: the room service over
// HTTPS and the signalling server over WSS, both on loopback.
#include <httplib.h>
#include <json/json.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "pc/peer_connection_factory.h"
#include "rtc_base/event.h"
#include "src/common/field_trial_switches.h"
#include "src/room/room_manager.h"
#include "system_wrappers/include/field_trial.h"
#include "tests/fixtures/local_room_environment.h"
#include "tests/unit/room/recording_client_listener.h"
#include "tools/localroom/room_service/room_service.h"
#include "tools/localroom/signal_server.h"

namespace zelvo {
namespace {

using localroom::RoomService;
using localroom::SignalServer;
using test::RecordingListener;

// A room manager with a recorder for its events. Unlike a helper that waits for the sign-in, Join
// returns at once, so each test waits for the outcome it expects, be it a sign-in or a refusal.
struct Client {
  explicit Client(const std::string& user) : user(user) {
    room = std::make_unique<RoomManager>(ZVRTCSetting());
    room->SetClientEventListener(&listener);
  }
  // The manager is destroyed in the body, while the listener it reports to still exists.
  ~Client() {
    room->Leave();
    room.reset();
  }
  // The second argument is the member data that others see on joining: alice shows up as "joined
  // alice alice-data".
  void Join(const std::string& room_name) {
    room->Join(test::LocalRoomEnvironment::Server().service().MakeRoomToken(
                   "app", room_name, user),
               user + "-data");
  }
  std::string user;
  RecordingListener listener;
  std::unique_ptr<RoomManager> room;
};

SignalServer& Signal() {
  return test::LocalRoomEnvironment::Server().signal();
}
RoomService& Service() {
  return test::LocalRoomEnvironment::Server().service();
}

class RoomManagerIntegrationTest : public ::testing::Test {
 protected:
  // Refusal codes and planned faults live in the server, outside the test that set them. The
  // fixture's destructor also runs after a failed ASSERT, so the next test begins with neither.
  ~RoomManagerIntegrationTest() override {
    Signal().SetAuthCode(0);
    Service().SetFault(RoomService::FaultPlan());
  }
};

// First in this program: the text is process-wide, and a subscription
// switches the RS-FEC entries off when the server lacks RS-FEC.
TEST_F(RoomManagerIntegrationTest, FieldTrialTextAfterStartUp) {
  RoomManager::EnableAec3(true);
  // Switching a trial off writes "Disabled" into the text instead of dropping the entry.
  RoomManager::SetFieldTrialMaintainResolution(false);
  RoomManager::SetFieldTrialAudioRed(true);
  RoomManager::SetFieldTrialRsFec(true);
  RoomManager::SetFieldTrialRsFecAdvertised(true);
  RoomManager::SetFieldTrialApmMultiBand(false);
  RoomManager::SetFieldTrialForceLowSamplerate(true);
  // The comparison covers the whole text, with the entries in the order of the calls above, so
  // another trial or another call order changes the result.
  EXPECT_EQ(
      "ZVRTC-EnableAEC/Enabled/"
      "WebRTC-Video-MaintainResolutionDegradation/Disabled/"
      "WebRTC-AudioRedEnabled/Enabled/WebRTC-RSFEC-01/Enabled/"
      "WebRTC-RSFEC-01-Advertised/Enabled/ZVRTC-DisableApmMultiBand/"
      "Disabled/ZVRTC-EnableForceLowSamplerate/Enabled/",
      webrtc::field_trial::GetFieldTrialString());
  // A server without an RS-FEC payload type turns both off in place.
  RoomManager::SetFieldTrialRsFec(false);
  RoomManager::SetFieldTrialRsFecAdvertised(false);
  EXPECT_TRUE(webrtc::field_trial::IsDisabled("WebRTC-RSFEC-01"));
  EXPECT_TRUE(webrtc::field_trial::IsDisabled("WebRTC-RSFEC-01-Advertised"));
  // An entry that was not touched keeps its value when the two others are changed.
  EXPECT_TRUE(webrtc::field_trial::IsEnabled("ZVRTC-EnableAEC"));
}

TEST_F(RoomManagerIntegrationTest, JoinSeeOthersLeave) {
  Client alice("alice");
  alice.Join("join-room");
  ASSERT_TRUE(alice.listener.WaitForLine("state 2"));
  // This exact comparison has to come before bob joins, since his arrival adds a line for alice.
  EXPECT_EQ((std::vector<std::string>{"state 1", "state 2"}),
            alice.listener.Lines());

  Client bob("bob");
  bob.Join("join-room");
  ASSERT_TRUE(bob.listener.WaitForLine("state 2"));
  EXPECT_TRUE(bob.listener.WaitForLine("joined alice alice-data"));
  EXPECT_TRUE(alice.listener.WaitForLine("joined bob bob-data"));

  bob.room->Leave();
  // A "state 0" line goes on with a reason, a code and a text. The tests in this file get reason 0
  // for the client's own leave, 1 for being kicked out, 2 for a disconnect by the server, 3 for a
  // refused sign-in and 4 for a failed room-service request.
  EXPECT_TRUE(bob.listener.WaitForLine("state 0 0 0 "));
  EXPECT_TRUE(alice.listener.WaitForLine("left bob"));
  EXPECT_TRUE(alice.listener.all_on_engine);
  EXPECT_TRUE(bob.listener.all_on_engine);
}

TEST_F(RoomManagerIntegrationTest, AuthAnswerClasses) {
  struct Case {
    RoomService::Fault fault;
    std::string expected;
  } cases[] = {
      {RoomService::Fault::kHttpError, "state 0 4 403 refused by test"},
      {RoomService::Fault::kNotJson,
       "state 0 4 21005 Parse json string failed."},
      {RoomService::Fault::kBrokenJwt,
       "state 0 4 21005 Jwt Token format error"},
  };
  // An HTTP failure passes on the status and text of the answer, here 403. An answer that can't be
  // used gives 21005 and a text that tells bad JSON from a bad token.
  for (const Case& c : cases) {
    RoomService::FaultPlan plan;
    plan.fault = c.fault;
    // The fault is planned for one request only, so each case sets its own plan just before a new
    // client joins.
    plan.count = 1;
    Service().SetFault(plan);
    Client carol("carol");
    carol.Join("auth-room");
    EXPECT_TRUE(carol.listener.WaitForLine(c.expected)) << c.expected;
  }
}

TEST_F(RoomManagerIntegrationTest, SignallingRefusalsAndRetries) {
  // This code is final: the client reports the refusal and goes to state 0. The inner block ends
  // dave's client before the log position is taken, so his sign-in isn't mistaken for one of
  // erin's.
  Signal().SetAuthCode(10011);
  {
    Client dave("dave");
    dave.Join("refused-room");
    EXPECT_TRUE(dave.listener.WaitForLine("state 0 3 10011 auth refused"));
  }
  // A retryable code: no state change, another attempt after 1000 ms, which
  // signs in once the server lets it.
  Signal().SetAuthCode(10003);
  size_t from = Signal().received().size();
  // Waits for the next "auth" at or after `from`, and moves `from` past it.
  auto next_auth = [&from] {
    // The wait tells that an "auth" has arrived but not where it stands in the log, so the log is
    // searched for it afterwards.
    if (!Signal().WaitForCommand("auth", "", 5000, nullptr, from))
      return false;
    const std::vector<SignalServer::Received> log = Signal().received();
    for (size_t i = from; i < log.size(); ++i) {
      if (log[i].command == "auth") {
        // With `from` at 5 and the next "auth" at index 7, `from` becomes 8, and the following
        // call can't find the same one again.
        from = i + 1;
        return true;
      }
    }
    return false;
  };
  Client erin("erin");
  erin.Join("retry-room");
  ASSERT_TRUE(erin.listener.WaitForLine("state 1"));
  ASSERT_TRUE(next_auth()) << "no sign-in";
  ASSERT_TRUE(next_auth()) << "no retry after the refusal";
  // The server gives way only after two attempts have been seen, so the second one is a real retry
  // and not the first sign-in.
  Signal().SetAuthCode(0);
  EXPECT_TRUE(erin.listener.WaitForLine("state 2"));
  // No "state 0" and no second "state 1" may appear: the refusal and the retry stay hidden from
  // the application.
  EXPECT_EQ((std::vector<std::string>{"state 1", "state 2"}),
            erin.listener.Lines());
}

TEST_F(RoomManagerIntegrationTest, LostConnectionIsRejoined) {
  Client frank("frank");
  Client grace("grace");
  frank.Join("lost-room");
  ASSERT_TRUE(frank.listener.WaitForLine("state 2"));
  grace.Join("lost-room");
  ASSERT_TRUE(grace.listener.WaitForLine("state 2"));

  // Both clients lose their connection at once. Neither calls Join again, so "state 3" and "state
  // 4" come from the manager's own rejoin.
  Signal().DropConnections();
  EXPECT_TRUE(frank.listener.WaitForLine("state 3"));
  EXPECT_TRUE(frank.listener.WaitForLine("state 4"));
  EXPECT_TRUE(grace.listener.WaitForLine("state 4"));
  EXPECT_EQ(ZVConnectionState::kReconnected, frank.room->GetConnectionState());
}

TEST_F(RoomManagerIntegrationTest, ServerPushesReachTheApplication) {
  Client heidi("heidi");
  Client ivan("ivan");
  heidi.Join("push-room");
  ASSERT_TRUE(heidi.listener.WaitForLine("state 2"));
  ivan.Join("push-room");
  // The push below names ivan's tracks, and tracks of a user not yet known in the room make
  // nothing, so heidi must have seen him join first.
  ASSERT_TRUE(heidi.listener.WaitForLine("joined ivan ivan-data"));

  // Tracks of a user in the room arrive and leave; a track of the own user
  // or of someone not in the room makes nothing.
  Signal().PushTo(
      "heidi",
      R"(on-add-tracks={"tracks":[)"
      R"({"playerid":"ivan","trackid":"iv","kind":"video","tag":"cam"},)"
      R"({"playerid":"ivan","trackid":"ia","kind":"audio","tag":"mic"},)"
      R"({"playerid":"heidi","trackid":"hv","kind":"video"},)"
      R"({"playerid":"nobody","trackid":"nv","kind":"video"}]})");
  // Both of ivan's tracks arrive in a single notice, video and audio ids after his name.
  EXPECT_TRUE(heidi.listener.WaitForLine("published ivan iv ia"));
  EXPECT_NE(nullptr, heidi.room->GetRemoteVideoTrack("iv"));
  EXPECT_EQ(nullptr, heidi.room->GetRemoteVideoTrack("hv"));
  EXPECT_EQ(nullptr, heidi.room->GetRemoteVideoTrack("nv"));
  // The removal names only the track; the client finds the owner itself and reports "ivan".
  Signal().PushTo("heidi", R"(on-remove-tracks={"tracks":[{"trackid":"iv"}]})");
  EXPECT_TRUE(heidi.listener.WaitForLine("unpublished ivan iv"));
  EXPECT_NE(nullptr, heidi.room->GetRemoteAudioTrack("ia"));

  Signal().PushTo("heidi",
                  R"(on-messages={"messages":[{"msgid":"m1","playerid":"ivan",)"
                  R"("text":"hello","msgts":1,"msgsn":1}]})");
  EXPECT_TRUE(heidi.listener.WaitForLine("message ivan hello"));

  ivan.room->Leave();
  EXPECT_TRUE(heidi.listener.WaitForLine("left ivan"));
  EXPECT_TRUE(heidi.listener.all_on_engine);
}

// The two frames differ in what the application gets. For a kick the line has code 0 and a fixed
// text, not the 10006 and "x" of the frame; for the other disconnect the code 10005 and the text
// are passed on.
TEST_F(RoomManagerIntegrationTest, KickedOutAndServerDisconnects) {
  struct Case {
    const char* frame;
    std::string expected;
  } cases[] = {
      {R"(disconnect={"code":10006,"error":"x","kickedid":"judy"})",
       "state 0 1 0 You have been kicked out by server!"},
      {R"(disconnect={"code":10005,"error":"server closing"})",
       "state 0 2 10005 server closing"},
  };
  for (const Case& c : cases) {
    Client judy("judy");
    judy.Join("kick-room");
    ASSERT_TRUE(judy.listener.WaitForLine("state 2"));
    Signal().PushTo("judy", c.frame);
    EXPECT_TRUE(judy.listener.WaitForLine(c.expected)) << c.expected;
    // The server closing the socket afterwards starts no rejoin.
    Signal().DropConnections();
    // Longer than the 1000 ms after which a refused sign-in is tried again, so a rejoin on that
    // schedule would have begun by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(ZVConnectionState::kDisconnected,
              judy.room->GetConnectionState());
    // The expected line must still be the last one, which also rules out a brief change of state
    // during the sleep.
    EXPECT_EQ(c.expected, judy.listener.Lines().back());
  }
}

TEST_F(RoomManagerIntegrationTest, CapabilityOfferGoesWithTheSignIn) {
  Client kate("kate");
  // The factory has to be there before Join, because the capability offer travels in the sign-in
  // command itself.
  kate.room->CreatePeerConnectionObjects(
      webrtc::CreatePeerConnectionFactory(nullptr, nullptr, nullptr));
  const size_t from = Signal().received().size();
  kate.Join("caps-room");
  ASSERT_TRUE(kate.listener.WaitForLine("state 2"));
  SignalServer::Received auth;
  // The matching frame is copied into `auth`, and the search starts at `from` so that no earlier
  // client's sign-in is taken.
  ASSERT_TRUE(Signal().WaitForCommand("auth", "", 2000, &auth, from));
  Json::Value message;
  std::istringstream(auth.json) >> message;
  const std::string caps = message["capsdp"].asString();
  // The offer is SDP text inside the JSON field "capsdp"; a media section for audio and one for
  // video show that it isn't empty.
  EXPECT_NE(std::string::npos, caps.find("m=audio")) << auth.json;
  EXPECT_NE(std::string::npos, caps.find("m=video"));
}

}  // namespace
}  // namespace zelvo
