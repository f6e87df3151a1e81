// Answers of the local room server that come after the client whose call
// they answer was destroyed, while the room manager lives on under Init:
// the listeners that call was given hear nothing of them. The server holds
// each answer until the client is gone, then sends it; a server push sent
// after it shows when the room manager has handled it.
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "rtc_base/event.h"
#include "tests/fixtures/local_room_environment.h"
#include "tests/fixtures/pulse_environment.h"
#include "tests/unit/room/recording_client_listener.h"
#include "zvrtc/zvrtc.h"

namespace zelvo {
namespace {

using test::LineRecorder;
using test::LocalRoomEnvironment;
using test::RecordingListener;

localroom::SignalServer& Signal() {
  return LocalRoomEnvironment::Server().signal();
}

std::string TokenFor(const std::string& room, const std::string& user) {
  return LocalRoomEnvironment::Server().service().MakeRoomToken("app", room,
                                                                user);
}

// Every answer to a publish, role or relay call, as one line.
class CallAnswers : public ZVPublishResultCallback,
                    public ZVClientRoleListener,
                    public ZVMediaRelayListener,
                    public LineRecorder {
 public:
  void OnPublished() override { Add("published"); }
  void OnPublishError(int code, const std::string&) override {
    Add("publish error " + std::to_string(code));
  }
  void OnClientRoleChanged(ZVClientRole role) override {
    Add("role " + std::to_string(static_cast<int>(role)));
  }
  void OnClientRoleError(int code, const std::string&) override {
    Add("role error " + std::to_string(code));
  }
  void OnMediaRelaySuccess(const std::map<std::string, int>&) override {
    Add("relay ok");
  }
  void OnMediaRelayError(int code, const std::string&) override {
    Add("relay error " + std::to_string(code));
  }
};

ZVCustomVideoTrackConfig VideoConfig() {
  ZVCustomVideoTrackConfig config;
  config.encoder_config = {320, 240, 15, 300};
  return config;
}

// A client in the live mode, joined to a room of its own, with what its
// calls need.
struct Joined {
  Joined(const std::string& room, const std::string& user)
      : room(room), user(user) {
    ZVRTCClientConfig config;
    config.mode = ZVClientMode::kLive;
    client = ZVRTC::CreateClient(config, &events);
    client->Join(TokenFor(room, user), "");
    EXPECT_TRUE(events.WaitForLine("state 2")) << user;
  }
  ~Joined() {
    for (ZVCustomVideoTrack* video : videos)
      ZVRTC::DestroyLocalTrack(video);
  }
  ZVCustomVideoTrack* NewVideo() {
    ZVCustomVideoTrackConfig config = VideoConfig();
    videos.push_back(ZVRTC::CreateCustomVideoTrack(config));
    return videos.back();
  }
  // A relay of this client's room into `destination`.
  ZVMediaRelayConfiguration RelayInto(const std::string& destination) {
    ZVMediaRelayConfiguration config;
    config.src_room = {room, "source-token"};
    config.dst_rooms.push_back(
        {destination, TokenFor(destination, user + "-relayed")});
    return config;
  }

  const std::string room;
  const std::string user;
  RecordingListener events;
  ZVRTCClient* client = nullptr;
  std::vector<ZVCustomVideoTrack*> videos;
};

// Starts a relay, answered as usual.
void StartRelay(Joined& joined, CallAnswers& answers) {
  joined.client->StartMediaRelay(joined.RelayInto("late-dest"), &answers);
  ASSERT_EQ(std::vector<std::string>{"relay ok"}, answers.WaitFor(1));
}

class LateAnswersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZVRTCSetting setting;
    ZVRTC::Init(setting, nullptr);
  }
  void TearDown() override { ZVRTC::DeInint(); }

  // Returns once the room manager has handled every answer the server sent
  // `user` so far: the server pushes a message after them, and its callback
  // follows theirs on the engine queue.
  static void AwaitHandled(const std::string& user) {
    RecordingListener probe;
    ZVRTC::SetClientEventListener(&probe);
    Signal().PushTo(user,
                    R"(on-messages={"messages":[{"msgid":"m1","playerid":)"
                    R"("server","text":"after","msgts":1,"msgsn":1}]})");
    EXPECT_TRUE(probe.WaitForLine("message server after"));
    ZVRTC::SetClientEventListener(nullptr);
  }
};

TEST_F(LateAnswersTest, AnswersAfterDestroyClientReachNoListenerOfItsCalls) {
  struct Case {
    const char* name;
    // What the server receives, and the answer it holds.
    const char* request;
    const char* answer;
    // Done first, answered as usual.
    void (*prepare)(Joined& joined, CallAnswers& answers);
    // The call whose answer comes late.
    void (*call)(Joined& joined, CallAnswers& answers);
  } cases[] = {
      {"publish on the open connection", "pub-tracks", "pub-tracks-res",
       [](Joined& joined, CallAnswers& answers) {
         joined.client->Publish({joined.NewVideo()}, &answers);
         ASSERT_EQ(std::vector<std::string>{"published"}, answers.WaitFor(1));
       },
       [](Joined& joined, CallAnswers& answers) {
         joined.client->Publish({joined.NewVideo()}, &answers);
       }},
      {"role change", "set-privileges", "set-privileges-res",
       [](Joined&, CallAnswers&) {},
       [](Joined& joined, CallAnswers& answers) {
         joined.client->SetClientRole(ZVClientRole::kAudience, &answers);
       }},
      {"relay start", "start-media-relay", "start-media-relay-res",
       [](Joined&, CallAnswers&) {},
       [](Joined& joined, CallAnswers& answers) {
         joined.client->StartMediaRelay(joined.RelayInto("late-dest"),
                                        &answers);
       }},
      {"relay update", "update-media-relay", "update-media-relay-res",
       &StartRelay,
       [](Joined& joined, CallAnswers& answers) {
         joined.client->UpdateMediaRelay(joined.RelayInto("late-other"),
                                         &answers);
       }},
      {"relay stop", "stop-media-relay", "stop-media-relay-res", &StartRelay,
       [](Joined& joined, CallAnswers& answers) {
         joined.client->StopMediaRelay(&answers);
       }},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string user = "late" + std::to_string(index);
    {
      Joined joined("late-room-" + std::to_string(index++), user);
      CallAnswers answers;
      c.prepare(joined, answers);
      ASSERT_FALSE(HasFatalFailure());
      const size_t answered = answers.Lines().size();
      const size_t sent = Signal().received().size();

      Signal().HoldAnswers(c.answer);
      c.call(joined, answers);
      ASSERT_TRUE(
          Signal().WaitForCommand(c.request, user, 10000, nullptr, sent));
      ZVRTC::DestroyClient(joined.client);
      Signal().ReleaseAnswers(c.answer);
      AwaitHandled(user);
      EXPECT_EQ(answered, answers.Lines().size())
          << ::testing::PrintToString(answers.Lines());
    }
    // The room manager is still in the room: the next case gets a new one.
    ZVRTCSetting setting;
    ZVRTC::Init(setting, nullptr);
  }
}

// Holds its first callback until released.
class HeldRoleAnswer : public ZVClientRoleListener {
 public:
  void OnClientRoleChanged(ZVClientRole) override {
    entered.Set();
    released.Wait(rtc::Event::kForever);
  }
  void OnClientRoleError(int, const std::string&) override {}
  rtc::Event entered;
  rtc::Event released;
};

// A client without a client listener: DestroyClient still waits for a
// callback that runs into a listener one of its calls was given.
TEST_F(LateAnswersTest, DestroyClientWaitsForARunningAnswerOfItsCalls) {
  ZVRTCClientConfig config;
  config.mode = ZVClientMode::kLive;
  ZVRTCClient* client = ZVRTC::CreateClient(config, nullptr);
  HeldRoleAnswer held;
  // Not signed in: the role changes at once, answered on the engine queue.
  client->SetClientRole(ZVClientRole::kAudience, &held);
  ASSERT_TRUE(held.entered.Wait(10000));
  rtc::Event destroyed;
  std::thread destroyer([&] {
    ZVRTC::DestroyClient(client);
    destroyed.Set();
  });
  EXPECT_FALSE(destroyed.Wait(300));
  held.released.Set();
  destroyer.join();
}

// Destroys its client in the first role callback, once `calls_made` is
// set; counts every callback.
class SelfDestroyingRoleListener : public ZVClientRoleListener {
 public:
  void OnClientRoleChanged(ZVClientRole) override { Answered(); }
  void OnClientRoleError(int, const std::string&) override { Answered(); }
  ZVRTCClient* client = nullptr;
  std::atomic<int> calls{0};
  rtc::Event calls_made;
  rtc::Event destroyed;

 private:
  void Answered() {
    if (++calls > 1)
      return;
    calls_made.Wait(rtc::Event::kForever);
    ZVRTC::DestroyClient(client);
    destroyed.Set();
  }
};

// DestroyClient from a callback of one of its calls, on the engine queue,
// does not wait for that callback; the answer queued behind it finds the
// client gone.
TEST_F(LateAnswersTest, ACallbackOfItsCallsMayDestroyTheClient) {
  ZVRTCClientConfig config;
  config.mode = ZVClientMode::kLive;
  SelfDestroyingRoleListener listener;
  listener.client = ZVRTC::CreateClient(config, nullptr);
  // Not signed in: each role change is answered at once, in order.
  listener.client->SetClientRole(ZVClientRole::kAudience, &listener);
  listener.client->SetClientRole(ZVClientRole::kBroadcaster, &listener);
  listener.calls_made.Set();
  ASSERT_TRUE(listener.destroyed.Wait(10000));
  // Replacing a set client listener waits out the engine queue, where the
  // second answer was queued before the client went.
  RecordingListener probe;
  ZVRTC::SetClientEventListener(&probe);
  ZVRTC::SetClientEventListener(nullptr);
  EXPECT_EQ(1, listener.calls.load());
}

}  // namespace
}  // namespace zelvo
