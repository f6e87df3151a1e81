// The engine's three states through the public interface: started by
// CreateClient (each call rebuilds it, DestroyClient stops it) or by Init
// (clients share it, DeInint stops it), the log file that shows each step,
// and the device tables of the audio device module the engine opens.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tests/integration/facade/facade_test_environment.h"
#include "tests/unit/room/recording_client_listener.h"
#include "zvrtc/zvrtc.h"

namespace zelvo {
namespace {

using test::FacadeEnvironment;
using test::ReadFile;
using test::RecordingListener;

class EngineLifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_dir_ = ::testing::TempDir() + "facade_log_" + std::to_string(getpid());
    ASSERT_EQ(0, ZVRTC::SetLogFile(kLogInfo, log_dir_, "engine.log"));
  }
  void TearDown() override { ZVRTC::DeInint(); }
  std::string Log() const { return ReadFile(log_dir_ + "/engine.log"); }

  std::string log_dir_;
};

// Two joins of one room token road: connected, then left.
void JoinAndLeave(ZVRTCClient* client,
                  RecordingListener& listener,
                  const std::string& room,
                  const std::string& user) {
  client->Join(FacadeEnvironment::TokenFor(room, user), "data of " + user);
  ASSERT_TRUE(listener.WaitForLine("state 2")) << user;
  EXPECT_EQ(ZVConnectionState::kConnected, client->GetConnectionState());
  client->Leave();
  EXPECT_TRUE(listener.WaitForLine("state 0 0 0 ")) << user;
  EXPECT_EQ(ZVConnectionState::kDisconnected, client->GetConnectionState());
}

TEST_F(EngineLifecycleTest, CreateClientStartsTheEngineAndDestroyClientStops) {
  RecordingListener first_listener, second_listener;
  ZVRTCClient* first = ZVRTC::CreateClient(&first_listener);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(1,
            test::CountOf(Log(), "zelvo::ZVRTC::CreateClient internal Init"));
  JoinAndLeave(first, first_listener, "implicit-room", "ann");

  // The second implicit start-up replaces the room manager: the first client
  // is left without one and does nothing, without crashing.
  ZVRTCClient* second = ZVRTC::CreateClient(&second_listener);
  EXPECT_EQ(2,
            test::CountOf(Log(), "zelvo::ZVRTC::CreateClient internal Init"));
  first->Join(FacadeEnvironment::TokenFor("implicit-room", "ann"), "");
  first->Leave();
  EXPECT_EQ(ZVConnectionState::kDisconnected, first->GetConnectionState());
  EXPECT_TRUE(first->GetRemoteUsers().empty());
  JoinAndLeave(second, second_listener, "implicit-room", "ben");

  ZVRTC::DestroyClient(first);
  EXPECT_EQ(1, test::CountOf(Log(), "internal DeInit"));
  // The engine is stopped: the second client has no room manager either.
  EXPECT_EQ(ZVConnectionState::kDisconnected, second->GetConnectionState());
  second->Join(FacadeEnvironment::TokenFor("implicit-room", "ben"), "");
  EXPECT_EQ(ZVConnectionState::kDisconnected, second->GetConnectionState());
  ZVRTC::DestroyClient(second);
  EXPECT_EQ(1, test::CountOf(Log(), "internal DeInit"));
  ZVRTC::DestroyClient(nullptr);
}

TEST_F(EngineLifecycleTest, InitKeepsTheEngineForEveryClientUntilDeInint) {
  ZVRTCSetting setting;
  ZVRTC::Init(setting, nullptr);
  EXPECT_EQ(1, test::CountOf(Log(), "zelvo::ZVRTC::Init external Init"));
  RecordingListener first_listener, second_listener;
  ZVRTCClient* first = ZVRTC::CreateClient(&first_listener);
  ZVRTC::DestroyClient(first);
  EXPECT_EQ(0, test::CountOf(Log(), "internal Init"));
  EXPECT_EQ(0, test::CountOf(Log(), "internal DeInit"));

  // The room manager survived the first client.
  ZVRTCClient* second = ZVRTC::CreateClient(&second_listener);
  JoinAndLeave(second, second_listener, "explicit-room", "cat");
  ZVRTC::DestroyClient(second);

  ZVRTC::DeInint();
  EXPECT_EQ(1, test::CountOf(Log(), "external DeInit"));
  ZVRTC::DeInint();  // already stopped: nothing more
  EXPECT_EQ(1, test::CountOf(Log(), "external DeInit"));
}

TEST_F(EngineLifecycleTest, InitAgainReplacesTheRoomManagerOfEarlierClients) {
  ZVRTCSetting setting;
  ZVRTC::Init(setting, nullptr);
  RecordingListener listener;
  ZVRTCClient* early = ZVRTC::CreateClient(&listener);
  ZVRTC::Init(setting, nullptr);
  early->Join(FacadeEnvironment::TokenFor("reinit-room", "dan"), "");
  EXPECT_TRUE(listener.WaitForLine(
      "state 0 4 21002 Join is not available: the engine of this client was "
      "shut down"));
  EXPECT_EQ(ZVConnectionState::kDisconnected, early->GetConnectionState());
  ZVRTC::DestroyClient(early);

  // The refusal was all it heard: nothing of the later client's room.
  RecordingListener late_listener;
  ZVRTCClient* late = ZVRTC::CreateClient(&late_listener);
  JoinAndLeave(late, late_listener, "reinit-room", "dan");
  ZVRTC::DestroyClient(late);
  EXPECT_EQ(1u, listener.Lines().size());
}

// A client listener that was replaced before its engine went may be freed
// already: the client's refusals afterwards do not call it.
TEST_F(EngineLifecycleTest, AReplacedListenerHearsNoRefusalOnceItsEngineWent) {
  ZVRTCSetting setting;
  ZVRTC::Init(setting, nullptr);
  RecordingListener replaced, other;
  ZVRTCClient* client = ZVRTC::CreateClient(&replaced);
  ZVRTC::SetClientEventListener(&other);
  ZVRTC::Init(setting, nullptr);
  client->Join(FacadeEnvironment::TokenFor("reinit-room", "eve"), "");
  // Refusals are answered in order on one queue: the Join's came first.
  test::PublishResult published;
  client->Publish({}, &published);
  ASSERT_EQ(std::vector<std::string>{"error 21002"}, published.Wait(1));
  EXPECT_TRUE(replaced.Lines().empty());
  ZVRTC::DestroyClient(client);
}

// Holds the first call of a callback until released; later calls pass.
class CallHold {
 public:
  bool entered() const { return entered_; }
  void Release() { released_ = true; }
  int calls() const { return calls_; }

 protected:
  void Pass() {
    if (++calls_ > 1)
      return;
    entered_ = true;
    while (!released_)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

 private:
  std::atomic<int> calls_{0};
  std::atomic<bool> entered_{false};
  std::atomic<bool> released_{false};
};

// A listener whose first connection-state callback holds until released.
class HeldListener : public RecordingListener, public CallHold {
 public:
  void OnConnectionStateChanged(ZVConnectionState,
                                const ZVConnectionDisconnectedInfo*) override {
    Pass();
  }
};

// The room manager outlives a client under Init: DestroyClient lets go of
// the client's listener, waiting for a callback that runs into it, so the
// application may free it once DestroyClient returns.
TEST_F(EngineLifecycleTest, DestroyClientWaitsForItsListenersRunningCallback) {
  ZVRTCSetting setting;
  ZVRTC::Init(setting, nullptr);
  HeldListener listener;
  ZVRTCClient* client = ZVRTC::CreateClient(&listener);
  client->Join("not a token", "");
  ASSERT_TRUE(test::WaitUntil([&] { return listener.entered(); }));
  std::atomic<bool> destroyed{false};
  std::thread destroyer([&] {
    ZVRTC::DestroyClient(client);
    destroyed = true;
  });
  EXPECT_FALSE(test::WaitUntil([&] { return destroyed.load(); }, 300));
  listener.Release();
  destroyer.join();
  // The refusal's later callbacks found no listener.
  EXPECT_EQ(1, listener.calls());
}

// Replacing or clearing the client listener waits the same way for a
// callback running into the old one; later callbacks go to the new one.
TEST_F(EngineLifecycleTest, ReplacedListenerIsFreeOnceTheReplacingCallReturns) {
  struct Case {
    const char* name;
    // Replaces the client's listener; returns a client it made, if any.
    ZVRTCClient* (*replace)(ZVClientEventListener* other);
  } cases[] = {
      {"cleared",
       [](ZVClientEventListener*) -> ZVRTCClient* {
         ZVRTC::SetClientEventListener(nullptr);
         return nullptr;
       }},
      {"replaced",
       [](ZVClientEventListener* other) -> ZVRTCClient* {
         ZVRTC::SetClientEventListener(other);
         return nullptr;
       }},
      {"replaced by a second client",
       [](ZVClientEventListener* other) { return ZVRTC::CreateClient(other); }},
  };
  ZVRTCSetting setting;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZVRTC::Init(setting, nullptr);
    HeldListener held;
    RecordingListener other;
    ZVRTCClient* client = ZVRTC::CreateClient(&held);
    client->Join("not a token", "");
    ASSERT_TRUE(test::WaitUntil([&] { return held.entered(); }));
    std::atomic<bool> replaced{false};
    ZVRTCClient* second = nullptr;
    std::thread replacer([&] {
      second = c.replace(&other);
      replaced = true;
    });
    EXPECT_FALSE(test::WaitUntil([&] { return replaced.load(); }, 300));
    held.Release();
    replacer.join();
    EXPECT_EQ(1, held.calls());
    ZVRTC::DestroyClient(second);
    ZVRTC::DestroyClient(client);
    ZVRTC::DeInint();
  }
}

// The live streaming listener a destroyed client set hears nothing of a
// later client's live streaming.
TEST_F(EngineLifecycleTest, DestroyClientLetsGoOfItsLiveStreamingListener) {
  ZVRTCSetting setting;
  ZVRTC::Init(setting, nullptr);
  RecordingListener first_listener, second_listener;
  test::LiveResult first_live;
  ZVDirectLiveStreamingConfig config;
  config.stream_id = "s1";
  ZVRTCClient* first = ZVRTC::CreateClient(&first_listener);
  first->SetLiveStreamingListener(&first_live);
  first->StartLiveStreaming(config);  // not joined: refused
  ASSERT_EQ(std::vector<std::string>{"error s1 21002"}, first_live.Wait(1));
  ZVRTC::DestroyClient(first);

  ZVRTCClient* second = ZVRTC::CreateClient(&second_listener);
  second->StartLiveStreaming(config);
  // Answered on the engine queue after any answer of the refusal above.
  test::PublishResult published;
  second->Publish({}, &published);
  ASSERT_EQ(1u, published.Wait(1).size());
  EXPECT_EQ(1u, first_live.Wait(0).size());
  ZVRTC::DestroyClient(second);
}

// A network quality listener whose first callback holds until released.
class HeldQualityListener : public ZVNetworkQualityListener, public CallHold {
 public:
  void OnNetworkQualityNotified(const ZVNetworkQuality&) override { Pass(); }
};

// Network quality comes from the publishing thread: DestroyClient lets go of
// the client's quality listener, waiting for a callback that runs into it.
TEST_F(EngineLifecycleTest, DestroyClientWaitsForItsQualityListener) {
  ZVRTCSetting setting;
  ZVRTC::Init(setting, nullptr);
  RecordingListener listener;
  HeldQualityListener quality;
  ZVRTCClient* client = ZVRTC::CreateClient(&listener);
  client->Join(FacadeEnvironment::TokenFor("quality-room", "quinn"), "");
  ASSERT_TRUE(listener.WaitForLine("state 2"));
  ZVCustomVideoTrackConfig video_config;
  video_config.encoder_config = {640, 360, 30, 500};
  ZVCustomVideoTrack* video = ZVRTC::CreateCustomVideoTrack(video_config);
  ASSERT_NE(nullptr, video);
  test::PublishResult published;
  client->Publish({video}, &published);
  ASSERT_EQ(std::vector<std::string>{"published"}, published.Wait(1));
  client->SetNetworkQualityListener(&quality);
  ASSERT_TRUE(test::WaitUntil([&] { return quality.entered(); }, 10000));
  std::atomic<bool> destroyed{false};
  std::thread destroyer([&] {
    ZVRTC::DestroyClient(client);
    destroyed = true;
  });
  EXPECT_FALSE(test::WaitUntil([&] { return destroyed.load(); }, 300));
  quality.Release();
  destroyer.join();
  ZVRTC::DestroyLocalTrack(video);
}

TEST_F(EngineLifecycleTest, DeviceTablesExistWhileTheEngineRuns) {
  ZVRTC::DeInint();
  EXPECT_EQ(kZVErrorNotConnected, ZVRTC::GetAudioPlaybackDeviceCount());
  EXPECT_EQ(kZVErrorNotConnected, ZVRTC::GetAudioRecordingDeviceCount());
  EXPECT_EQ(kZVErrorNotConnected, ZVRTC::SetAudioPlaybackDevice(0));

  ZVRTCSetting setting;
  ZVRTC::Init(setting, nullptr);
  ASSERT_EQ(1, ZVRTC::GetAudioPlaybackDeviceCount());
  EXPECT_EQ("zv_sink", ZVRTC::GetAudioPlaybackDeviceInfo(0).device_id);
  EXPECT_TRUE(ZVRTC::GetAudioPlaybackDeviceInfo(0).is_default);
  ASSERT_EQ(1, ZVRTC::GetAudioRecordingDeviceCount());
  EXPECT_EQ("zv_source", ZVRTC::GetAudioRecordingDeviceInfo(0).device_id);
  for (int index : {-1, 1, 1000}) {
    EXPECT_TRUE(ZVRTC::GetAudioPlaybackDeviceInfo(index).device_id.empty());
    EXPECT_TRUE(ZVRTC::GetAudioRecordingDeviceInfo(index).device_id.empty());
    EXPECT_TRUE(ZVRTC::GetCameraInfo(index).device_id.empty());
    EXPECT_TRUE(ZVRTC::GetScreenWindowInfo(index).id.empty());
  }
  EXPECT_EQ(0, ZVRTC::SetAudioPlaybackDevice(0));
  EXPECT_EQ(0, ZVRTC::SetAudioRecordingDevice(0));
  EXPECT_EQ(kZVErrorPlaybackDevice, ZVRTC::SetAudioPlaybackDevice(3));
  EXPECT_EQ(kZVErrorRecordingDevice, ZVRTC::SetAudioRecordingDevice(-1));
  EXPECT_EQ(0, ZVRTC::GetCameraCount());  // no camera on this machine's tests

  ZVRTC::DeInint();
  EXPECT_EQ(kZVErrorNotConnected, ZVRTC::GetAudioPlaybackDeviceCount());
}

// Destroys its client from the connected callback, on the engine's own
// thread, as the listener interface allows.
class SelfDestroyingListener : public RecordingListener {
 public:
  void OnConnectionStateChanged(
      ZVConnectionState state,
      const ZVConnectionDisconnectedInfo* info) override {
    RecordingListener::OnConnectionStateChanged(state, info);
    if (state == ZVConnectionState::kConnected && client) {
      ZVRTC::DestroyClient(client);
      client = nullptr;
      destroyed = true;
    }
  }
  ZVRTCClient* client = nullptr;
  std::atomic<bool> destroyed{false};
};

TEST_F(EngineLifecycleTest, ACallbackMayDestroyItsClientAndTheEngine) {
  SelfDestroyingListener listener;
  listener.client = ZVRTC::CreateClient(&listener);
  listener.client->Join(FacadeEnvironment::TokenFor("self-room", "sam"), "");
  ASSERT_TRUE(test::WaitUntil([&] { return listener.destroyed.load(); }));
  // The implicit engine went with it; a new one starts cleanly.
  EXPECT_TRUE(test::WaitUntil(
      [&] { return test::CountOf(Log(), "internal DeInit") == 1; }));
  RecordingListener next_listener;
  ZVRTCClient* next = ZVRTC::CreateClient(&next_listener);
  JoinAndLeave(next, next_listener, "self-room", "sam");
  ZVRTC::DestroyClient(next);
}

class DeviceEvents : public ZVRTCEventListener {
 public:
  void OnAudioDeviceStateChanged(ZVAudioDeviceState,
                                 const std::string&) override {
    ++audio;
  }
  std::atomic<int> audio{0};
};

// Audio endpoints come and go on the PulseAudio server while the engine is
// restarted again and again: the events that the device threads report for
// telemetry meet either a live room manager or none, never a freed one (the
// sanitizer build would see it), and the device listener keeps hearing them.
TEST_F(EngineLifecycleTest, DeviceEventsDuringRestartsReachNoFreedEngine) {
  DeviceEvents events;
  std::atomic<bool> stop{false};
  std::atomic<int> flips{0};
  std::thread flicker([&] {
    while (!stop) {
      const int64_t module = test::FacadeEnvironment::Pulse().LoadModule(
          "module-null-sink", "sink_name=zv_flicker");
      if (module >= 0)
        test::FacadeEnvironment::Pulse().UnloadModule(module);
      ++flips;
    }
  });
  ZVRTCSetting setting;
  for (int i = 0; i < 8; ++i) {
    ZVRTC::Init(setting, &events);
    const int seen = flips;
    EXPECT_TRUE(test::WaitUntil([&] { return flips > seen; }));
  }
  EXPECT_TRUE(test::WaitUntil([&] { return events.audio > 0; }));
  ZVRTC::DeInint();
  stop = true;
  flicker.join();
}

TEST_F(EngineLifecycleTest, LogFileRules) {
  EXPECT_EQ(kZVErrorEmptyFileName, ZVRTC::SetLogFile(kLogInfo, log_dir_, ""));
  // The current stream stays.
  ZVRTC::IsAudioPlayMute();
  ZVRTCSetting setting;
  ZVRTC::Init(setting, nullptr);
  EXPECT_NE(std::string::npos, Log().find("external Init"));

  // A directory that cannot be made (its parent is missing) is reported.
  EXPECT_EQ(kZVErrorLogFileUnopenable,
            ZVRTC::SetLogFile(kLogInfo, log_dir_ + "/missing/deeper", "x.log"));

  // Without a directory the file goes to the current directory.
  char cwd[4096];
  ASSERT_NE(nullptr, getcwd(cwd, sizeof(cwd)));
  ASSERT_EQ(0, chdir(log_dir_.c_str()));
  EXPECT_EQ(0, ZVRTC::SetLogFile(kLogWarning, "", "here.log"));
  EXPECT_EQ(0, access((log_dir_ + "/here.log").c_str(), F_OK));
  ASSERT_EQ(0, chdir(cwd));

  // Level None opens (and truncates) the file but writes nothing to it.
  EXPECT_EQ(0, ZVRTC::SetLogFile(kLogNone, log_dir_, "quiet.log"));
  ZVRTC::DeInint();
  EXPECT_EQ("", ReadFile(log_dir_ + "/quiet.log"));

  std::string version;
  ZVRTC::GetVersion(version);
  EXPECT_EQ("5.0.0-75ce501", version);
  ZVRTC::SetAudioPlayMute(true);
  EXPECT_FALSE(ZVRTC::IsAudioPlayMute());
}

}  // namespace
}  // namespace zelvo
