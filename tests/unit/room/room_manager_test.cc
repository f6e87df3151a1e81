#include "src/room/room_manager.h"

#include <json/json.h>
#include <pthread.h>
#include <stdlib.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "rtc_base/event.h"
#include "rtc_base/logging.h"
#include "rtc_base/time_utils.h"
#include "src/qos/qos_manager.h"
#include "src/room/room_service_client.h"
#include "src/room/zv_local_track_internal.h"
#include "src/signal/signal_publish_manager.h"
#include "tests/unit/room/fake_signal_session.h"
#include "tests/unit/room/https_test_server.h"
#include "tests/unit/room/recording_client_listener.h"
#include "tools/localroom/room_service/room_service.h"

namespace zelvo {

namespace test {
FakeSignalSession* FakeSignalSession::last = nullptr;
}  // namespace test

namespace {

using localroom::RoomService;
using test::FakeSignalSession;
using test::RecordingListener;

// The room service every room manager of this program talks to: the
// settings are read once, so it is started before the first test.
class RoomServiceEnvironment : public ::testing::Environment {
 public:
  static RoomServiceEnvironment* instance;
  void SetUp() override {
    https = std::make_unique<test::HttpsTestServer>();
    RoomService::Config config;
    config.signaling_url = "wss://127.0.0.1:7443";
    service = std::make_unique<RoomService>(config);
    service->Register(&https->server());
    https->Start();
    setenv("ZVRTC_ROOM_SERVICE", https->host().c_str(), 1);
    setenv("ZVRTC_CA_FILE", https->ca_file().c_str(), 1);
    setenv("ZVRTC_QOS_ENDPOINT", "127.0.0.1:9", 1);
  }
  void TearDown() override {
    service.reset();
    https.reset();
  }
  std::unique_ptr<test::HttpsTestServer> https;
  std::unique_ptr<RoomService> service;
};
RoomServiceEnvironment* RoomServiceEnvironment::instance =
    static_cast<RoomServiceEnvironment*>(
        ::testing::AddGlobalTestEnvironment(new RoomServiceEnvironment()));

ZVTrackInfo Track(const std::string& id,
                  const std::string& user,
                  const std::string& kind) {
  ZVTrackInfo info;
  info.track_id = id;
  info.user_id = user;
  info.kind = kind;
  return info;
}

// The fields of the newest telemetry item named `name`, whether it still
// waits for batching or already stands in a queued report.
Json::Value LastQosItemFields(const std::string& name) {
  QosManager& qos = QosManager::GetInstance();
  const QosManager::ItemList items = qos.UnbatchedItemsForTesting();
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if ((*it)->event_name == name)
      return (*it)->fields;
  }
  // A report lists its items out of time order: take the newest by stamp.
  Json::Value newest;
  for (const std::string& report : qos.QueuedReportsForTesting()) {
    Json::Value document;
    std::istringstream stream(report);
    if (!Json::parseFromStream(Json::CharReaderBuilder(), stream, &document,
                               nullptr))
      continue;
    for (const Json::Value& item : document["items"]) {
      if (item["event_name"].asString() == name &&
          (newest.isNull() ||
           item["timestamp"].asInt64() >= newest["timestamp"].asInt64()))
        newest = item;
    }
  }
  return newest;
}

class RoomManagerTest : public ::testing::Test {
 protected:
  RoomManagerTest() {
    room_ = std::make_unique<RoomManager>(ZVRTCSetting(),
                                          &FakeSignalSession::Create);
    session_ = FakeSignalSession::last;
    room_->SetClientEventListener(&listener_);
  }
  ~RoomManagerTest() override {
    service().SetFault(RoomService::FaultPlan());
    room_.reset();
  }

  static RoomService& service() {
    return *RoomServiceEnvironment::instance->service;
  }
  // Runs every job posted to the engine queue so far.
  void DrainEngine() {
    rtc::Event done;
    room_->PostToEngineForTesting([&] { done.Set(); });
    done.Wait(10000);
  }
  // Joins as "me" and waits for the signalling join.
  void JoinAndAuthorize() {
    room_->Join(service().MakeRoomToken("app", "room", "me"), "my data");
    ASSERT_TRUE(session_->WaitForJoins(1));
    DrainEngine();  // the rest of the auth job
    ASSERT_EQ(1u, session_->joins().size());
  }
  // The session hands heap records over with the call, as the real one.
  static std::list<ZVTrackInfo*> HeapCopies(
      const std::vector<ZVTrackInfo>& tracks) {
    std::list<ZVTrackInfo*> copies;
    for (const ZVTrackInfo& track : tracks)
      copies.push_back(CloneTrackInfo(&track));
    return copies;
  }
  void AnswerAuth(int code,
                  const std::list<ZVRemoteUserInfo>& players,
                  const std::vector<ZVTrackInfo>& tracks) {
    room_->OnJoinResponse("node", code, code ? "refused" : "", "rpc", players,
                          HeapCopies(tracks), {}, {}, {}, {}, "{}");
  }

  RecordingListener listener_;
  std::unique_ptr<RoomManager> room_;
  FakeSignalSession* session_ = nullptr;
};

TEST_F(RoomManagerTest, JoinReportsUsersTracksAndStateInOrder) {
  JoinAndAuthorize();
  const FakeSignalSession::JoinCall join = session_->joins()[0];
  ASSERT_EQ(1u, join.nodes.size());
  EXPECT_EQ("wss://127.0.0.1:7443", join.nodes[0]->url);
  EXPECT_EQ("my data", join.user_data);
  RoomService::AccessClaims claims;
  ASSERT_TRUE(service().VerifyAccessToken(join.access_token, &claims));
  EXPECT_EQ("me", claims.user_id);

  AnswerAuth(0, {{"me", "my data"}, {"bob", "b"}},
             {Track("bv", "bob", "video"), Track("ba", "bob", "audio"),
              Track("mv", "me", "video"), Track("cv", "carol", "video"),
              Track("bd", "bob", "data")});
  EXPECT_EQ((std::vector<std::string>{"state 1", "joined bob b",
                                      "published bob bv ba", "state 2"}),
            listener_.WaitFor(4));
  EXPECT_TRUE(listener_.all_on_engine);
  EXPECT_EQ(ZVConnectionState::kConnected, room_->GetConnectionState());
  EXPECT_EQ(2u, room_->GetUserInfoList().size());
  EXPECT_EQ(nullptr, room_->GetRemoteVideoTrack("mv"));
  EXPECT_EQ(nullptr, room_->GetRemoteVideoTrack("cv"));
  EXPECT_NE(nullptr, room_->GetTrackRecord(kRemoteRecords, "bv"));

  // Arrivals, messages and departures.
  room_->OnUserJoinResponse("carol", "c");
  // A kind other than "video" arriving later is an audio track.
  room_->OnRemoteAddTracksResponse(
      HeapCopies({Track("cv", "carol", "screen")}));
  room_->OnRecvMessageResponse({"m1", "carol", "hello", 5});
  room_->OnRemoteRemoveTracksResponse({"bv", "ba"});
  room_->OnUserLeaveResponse("bob");
  room_->OnRemoteUserReconnectingResponse("carol");
  room_->OnRemoteUserReconnectedResponse("carol");
  room_->OnMediaRelayStateChangedResponse("other", 2);
  DrainEngine();
  const std::vector<std::string> lines = listener_.Lines();
  EXPECT_EQ((std::vector<std::string>{
                "joined carol c", "published carol cv", "message carol hello",
                "unpublished bob bv ba", "left bob", "reconnecting carol",
                "reconnected carol", "relay other 2"}),
            std::vector<std::string>(lines.begin() + 4, lines.end()));
  EXPECT_EQ(nullptr, room_->GetRemoteVideoTrack("bv"));
  EXPECT_EQ(nullptr, room_->GetTrackRecord(kRemoteRecords, "ba"));
  EXPECT_NE(nullptr, room_->GetRemoteAudioTrack("cv"));

  room_->Leave();
  room_->Leave();  // only logs
  EXPECT_EQ("state 0 0 0 ", listener_.WaitFor(13).back());
  EXPECT_TRUE(room_->GetRemoteAudioTracks().empty());
  EXPECT_TRUE(room_->GetUserInfoList().empty());
  EXPECT_EQ(13u, listener_.Lines().size());
}

TEST_F(RoomManagerTest, RoomServiceAnswerClasses) {
  struct Case {
    RoomService::Fault fault;
    std::string expected;
  } cases[] = {
      {RoomService::Fault::kHttpError, "state 0 4 403 refused by test"},
      {RoomService::Fault::kNotJson,
       "state 0 4 21005 Parse json string failed."},
      {RoomService::Fault::kNoAccessToken,
       "state 0 4 21005 parse accessToken failed"},
      {RoomService::Fault::kBrokenJwt,
       "state 0 4 21005 Jwt Token format error"},
      {RoomService::Fault::kNoRoomServers,
       "state 0 4 21005 No signalling server in access token"},
  };
  size_t lines = 0;
  for (const Case& c : cases) {
    RoomService::FaultPlan plan;
    plan.fault = c.fault;
    service().SetFault(plan);
    room_->Join(service().MakeRoomToken("app", "room", "me"), "");
    lines += 2;
    const std::vector<std::string> seen = listener_.WaitFor(lines);
    ASSERT_EQ(lines, seen.size());
    EXPECT_EQ("state 1", seen[lines - 2]);
    EXPECT_EQ(c.expected, seen[lines - 1]);
    EXPECT_EQ(ZVConnectionState::kDisconnected, room_->GetConnectionState());
  }
  EXPECT_TRUE(session_->joins().empty());

  // Unreadable room tokens never reach the service.
  const int requests = service().auth_requests();
  room_->Join("no-colon", "");
  room_->Join("", "");
  EXPECT_EQ("state 0 4 10001 Room token invalid!",
            listener_.WaitFor(lines + 1)[lines]);
  EXPECT_EQ("state 0 4 10001 Empty room token !",
            listener_.WaitFor(lines + 2)[lines + 1]);
  EXPECT_EQ(requests, service().auth_requests());
}

TEST_F(RoomManagerTest, NoAnswerIsRetriedUntilAnAnswer) {
  RoomService::FaultPlan plan;
  plan.fault = RoomService::Fault::kNoAnswer;
  plan.count = 1;
  service().SetFault(plan);
  const int before = service().auth_requests();
  JoinAndAuthorize();
  EXPECT_EQ(2, service().auth_requests() - before);
  EXPECT_EQ(std::vector<std::string>{"state 1"}, listener_.Lines());

  // The answered attempt reaches telemetry as the second one, with the
  // address the request went to.
  const Json::Value auth = LastQosItemFields("MCSAuth");
  EXPECT_EQ(0, auth["auth_error_code"].asInt());
  EXPECT_EQ(200, auth["auth_network_code"].asInt());
  EXPECT_EQ(2, auth["fire_times"].asInt());
  EXPECT_EQ("https://" + RoomServiceEnvironment::instance->https->host() +
                "/v3/apps/app/rooms/room/auth",
            auth["auth_url"].asString());
}

TEST_F(RoomManagerTest, AuthResCodes) {
  struct Case {
    int code;
    std::string expected;  // empty: no report, a new attempt instead
  } cases[] = {
      {10011, "state 0 3 10011 refused"},
      {10001, "state 0 4 10001 refused"},
      {10004, "state 0 4 21003 refused"},
      {10052, "state 0 4 21007 refused"},
      {10003, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    room_ = std::make_unique<RoomManager>(ZVRTCSetting(),
                                          &FakeSignalSession::Create);
    session_ = FakeSignalSession::last;
    RecordingListener listener;
    room_->SetClientEventListener(&listener);
    room_->Join(service().MakeRoomToken("app", "room", "me"), "");
    DrainEngine();
    AnswerAuth(c.code, {}, {});
    if (c.expected.empty()) {
      DrainEngine();
      EXPECT_EQ(0, session_->reconnects.load());
      for (int i = 0; i < 40 && session_->reconnects == 0; ++i)
        rtc::Event().Wait(50);
      EXPECT_EQ(1, session_->reconnects.load());
      EXPECT_EQ(ZVConnectionState::kConnecting, room_->GetConnectionState());
    } else {
      EXPECT_EQ(c.expected, listener.WaitFor(2).back());
      EXPECT_EQ(ZVConnectionState::kDisconnected, room_->GetConnectionState());
    }
    room_.reset();
  }
}

TEST_F(RoomManagerTest, LostConnectionRejoinsAndReconcilesTracks) {
  JoinAndAuthorize();
  AnswerAuth(0, {{"bob", "b"}, {"carol", "c"}},
             {Track("bv", "bob", "video"), Track("ca", "carol", "audio")});
  ASSERT_EQ("state 2", listener_.WaitFor(6).back());

  room_->OnDisconnectResponse("lost", 2, "node");
  EXPECT_EQ("state 3", listener_.WaitFor(7).back());
  DrainEngine();
  EXPECT_EQ(1, session_->reconnects.load());

  // Carol left during the outage; her track goes with the rejoin, and the
  // users still there are announced again before kReconnected.
  AnswerAuth(0, {{"bob", "b"}}, {Track("bv", "bob", "video")});
  std::vector<std::string> lines = listener_.WaitFor(10);
  EXPECT_EQ((std::vector<std::string>{"joined bob b", "unpublished carol ca",
                                      "state 4"}),
            std::vector<std::string>(lines.begin() + 7, lines.end()));
  EXPECT_EQ(nullptr, room_->GetRemoteAudioTrack("ca"));
  EXPECT_NE(nullptr, room_->GetRemoteVideoTrack("bv"));

  // A second outage after which the room has no one and no track.
  room_->OnDisconnectResponse("lost", 2, "node");
  EXPECT_EQ("state 3", listener_.WaitFor(11).back());
  AnswerAuth(0, {}, {});
  lines = listener_.WaitFor(13);
  EXPECT_EQ((std::vector<std::string>{"unpublished bob bv", "state 4"}),
            std::vector<std::string>(lines.begin() + 11, lines.end()));
  EXPECT_TRUE(room_->GetRemoteVideoTracks().empty());
  EXPECT_TRUE(room_->IsTrackRecordsEmpty(kRemoteRecords));
}

TEST_F(RoomManagerTest, LeaveDuringTheRejoinWaitEndsIt) {
  JoinAndAuthorize();
  AnswerAuth(0, {}, {});
  listener_.WaitFor(2);
  rtc::Event started;
  std::thread session_thread([&] {
    started.Set();
    room_->OnDisconnectResponse("lost", 2, "node");
  });
  started.Wait(1000);
  rtc::Event().Wait(100);
  room_->Leave();
  session_thread.join();
  DrainEngine();
  EXPECT_EQ((std::vector<std::string>{"state 1", "state 2", "state 0 0 0 "}),
            listener_.Lines());
  EXPECT_EQ(0, session_->reconnects.load());
  // A loss after Leave reports nothing new.
  room_->OnDisconnectResponse("lost", 2, "node");
  DrainEngine();
  EXPECT_EQ(3u, listener_.Lines().size());
}

TEST_F(RoomManagerTest, ServerDisconnects) {
  struct Case {
    int code;
    std::string expected;
  } cases[] = {
      {10006, "state 0 1 0 You have been kicked out by server!"},
      {10005, "state 0 2 10005 bye"},
      {10099, "state 0 2 10099 bye"},
  };
  for (const Case& c : cases) {
    room_ = std::make_unique<RoomManager>(ZVRTCSetting(),
                                          &FakeSignalSession::Create);
    session_ = FakeSignalSession::last;
    RecordingListener listener;
    room_->SetClientEventListener(&listener);
    JoinAndAuthorize();
    AnswerAuth(0, {}, {});
    listener.WaitFor(2);
    room_->OnRecvDisconnectResponse(c.code, "bye", "me");
    EXPECT_EQ(c.expected, listener.WaitFor(3).back());
    EXPECT_EQ(ZVConnectionState::kDisconnected, room_->GetConnectionState());
    // No rejoin afterwards.
    room_->OnDisconnectResponse("lost", 2, "node");
    DrainEngine();
    EXPECT_EQ(0, session_->reconnects.load());
    EXPECT_EQ(3u, listener.Lines().size());
    room_.reset();
  }
}

TEST_F(RoomManagerTest, LiveSessionsAndLateAnswersAreLeftAlone) {
  JoinAndAuthorize();
  AnswerAuth(0, {}, {});
  listener_.WaitFor(2);
  const int leaves = session_->leaves;
  // A Join while connected leaves the session, its ids and its state alone;
  // an unreadable token is reported as such, with the state it left alone.
  room_->Join("garbage", "");
  room_->Join("", "");
  room_->Join(service().MakeRoomToken("app", "other", "someone"), "");
  DrainEngine();
  EXPECT_EQ(ZVConnectionState::kConnected, room_->GetConnectionState());
  EXPECT_EQ(leaves, session_->leaves.load());
  EXPECT_EQ("me", room_->user_id());
  const std::vector<std::string> lines = listener_.Lines();
  EXPECT_EQ((std::vector<std::string>{"state 2 4 10001 Room token invalid!",
                                      "state 2 4 10001 Empty room token !"}),
            std::vector<std::string>(lines.begin() + 2, lines.end()));

  // Join then Leave at once: the join is reported as begun and ended, and
  // its auth job, superseded before it ran, asks the service nothing.
  room_->Leave();
  listener_.WaitFor(lines.size() + 1);
  const int requests = service().auth_requests();
  rtc::Event hold;
  room_->PostToEngineForTesting([&] { hold.Wait(5000); });
  room_->Join(service().MakeRoomToken("app", "room", "me"), "");
  room_->Leave();
  hold.Set();
  DrainEngine();
  EXPECT_EQ(0, service().auth_requests() - requests);
  EXPECT_EQ(1u, session_->joins().size());
  EXPECT_EQ(ZVConnectionState::kDisconnected, room_->GetConnectionState());
  const std::vector<std::string> after = listener_.Lines();
  EXPECT_EQ(
      (std::vector<std::string>{"state 0 0 0 ", "state 1", "state 0 0 0 "}),
      std::vector<std::string>(after.end() - 3, after.end()));
}

TEST_F(RoomManagerTest, QueuedTrackJobsSkipWhatLeaveRemoved) {
  JoinAndAuthorize();
  rtc::Event hold;
  room_->PostToEngineForTesting([&] { hold.Wait(5000); });
  AnswerAuth(0, {{"bob", "b"}}, {Track("bv", "bob", "video")});
  room_->OnRemoteRemoveTracksResponse({"bv"});
  room_->Leave();
  hold.Set();
  DrainEngine();
  EXPECT_EQ((std::vector<std::string>{"state 1", "joined bob b", "state 2",
                                      "state 0 0 0 "}),
            listener_.Lines());
}

TEST_F(RoomManagerTest, TwoJoinsBeforeTheFirstJobRanJoinOnce) {
  rtc::Event hold;
  room_->PostToEngineForTesting([&] { hold.Wait(5000); });
  room_->Join(service().MakeRoomToken("app", "one", "me"), "");
  room_->Join(service().MakeRoomToken("app", "two", "me"), "");
  hold.Set();
  DrainEngine();
  ASSERT_EQ(1u, session_->joins().size());
  RoomService::AccessClaims claims;
  ASSERT_TRUE(
      service().VerifyAccessToken(session_->joins()[0].access_token, &claims));
  EXPECT_EQ("one", claims.room_name);
  EXPECT_EQ(ZVConnectionState::kConnecting, room_->GetConnectionState());
}

TEST_F(RoomManagerTest, ARetryingJobOfAnEarlierJoinEndsAtTheNextJoin) {
  RoomService::FaultPlan plan;
  plan.fault = RoomService::Fault::kNoAnswer;
  plan.count = 1;
  service().SetFault(plan);
  room_->Join(service().MakeRoomToken("app", "first", "me"), "");
  rtc::Event().Wait(300);  // the first request is under way
  room_->Leave();
  room_->Join(service().MakeRoomToken("app", "second", "me"), "");
  DrainEngine();
  ASSERT_EQ(1u, session_->joins().size());
  RoomService::AccessClaims claims;
  ASSERT_TRUE(
      service().VerifyAccessToken(session_->joins()[0].access_token, &claims));
  EXPECT_EQ("second", claims.room_name);
}

class LogCollector : public rtc::LogSink {
 public:
  LogCollector() { rtc::LogMessage::AddLogToStream(this, rtc::LS_VERBOSE); }
  ~LogCollector() override { rtc::LogMessage::RemoveLogToStream(this); }
  void OnLogMessage(const std::string& message) override {
    std::lock_guard<std::mutex> lock(mutex_);
    text_ += message;
    logged_.notify_all();
  }
  std::string text() {
    std::lock_guard<std::mutex> lock(mutex_);
    return text_;
  }
  // Waits until `needle` was logged `times` times (or 10 s passed).
  bool WaitFor(const std::string& needle, int times = 1) {
    std::unique_lock<std::mutex> lock(mutex_);
    return logged_.wait_for(lock, std::chrono::seconds(10), [&] {
      int found = 0;
      for (size_t at = text_.find(needle); at != std::string::npos;
           at = text_.find(needle, at + 1))
        ++found;
      return found >= times;
    });
  }

 private:
  std::mutex mutex_;
  std::condition_variable logged_;
  std::string text_;
};

TEST_F(RoomManagerTest, TokensNeverReachTheLog) {
  LogCollector log;
  const std::string room_token = service().MakeRoomToken("app", "room", "me");
  room_->Join(room_token, "");
  DrainEngine();
  ASSERT_EQ(1u, session_->joins().size());
  const std::string access_token = session_->joins()[0].access_token;
  const std::string text = log.text();
  EXPECT_NE(std::string::npos, text.find("GetAccessToken:"));
  // Neither token, nor the token's encoded form in the request path.
  EXPECT_EQ(std::string::npos, text.find(room_token));
  EXPECT_EQ(std::string::npos,
            text.find(RoomServiceClient::PercentEncode(room_token)));
  EXPECT_EQ(std::string::npos, text.find(access_token));
}

class MuteListener : public ZVTrackInfoChangedListener {
 public:
  void OnVideoProfileChanged(const std::string&,
                             const std::string&,
                             ZVTrackProfile) override {}
  void OnMuteStateChanged(const std::string& user_id,
                          const std::string& track_id,
                          bool muted) override {
    line = user_id + " " + track_id + " " + (muted ? "1" : "0");
  }
  std::string line;
};

TEST_F(RoomManagerTest, MuteQualityAndListenersReadWhenJobsRun) {
  JoinAndAuthorize();
  AnswerAuth(0, {{"bob", "b"}}, {Track("bv", "bob", "video")});
  listener_.WaitFor(4);
  MuteListener mute;
  room_->GetRemoteVideoTrack("bv")->SetTrackInfoChangedListener(&mute);
  room_->OnRemoteTrackMutedResponse("bv", true);
  room_->OnRemoteTrackMutedResponse("unknown", true);
  DrainEngine();
  EXPECT_EQ("bob bv 1", mute.line);
  EXPECT_TRUE(room_->GetRemoteVideoTrack("bv")->IsMuted());

  StatisticsFromMessage stats;
  stats.playerid = "bob";
  stats.networkGrade = 3;
  stats.tracks_qos.push_back({"bv", "video", 7, 40});
  stats.tracks_qos.push_back({"zz", "video", 1, 1});
  room_->OnRemoteStatisticsUpdated({stats});
  const ZVTrackInfo* info =
      room_->GetTrackRecord(kRemoteRecords, "bv")->GetTrackInfo();
  EXPECT_EQ(3, info->stats.downlink_grade);
  EXPECT_EQ(40, info->stats.rtt_ms);
  EXPECT_EQ(7, info->stats.receive_loss_rate);

  // A listener removed after a job was posted is not called.
  rtc::Event hold;
  room_->PostToEngineForTesting([&] { hold.Wait(5000); });
  room_->OnUserJoinResponse("dave", "d");
  room_->SetClientEventListener(nullptr);
  hold.Set();
  DrainEngine();
  EXPECT_EQ(4u, listener_.Lines().size());

  NetworkInfo network{5, "wifi"};
  room_->RecordPlatformEvent(kNetworkChange, &network);
  EXPECT_EQ(5, room_->network_type());
}

TEST_F(RoomManagerTest, DestructionDropsQueuedJobsAndStopsRetries) {
  rtc::Event hold;
  room_->PostToEngineForTesting([&] { hold.Wait(300); });
  room_->OnUserJoinResponse("dave", "d");
  room_.reset();
  EXPECT_TRUE(listener_.Lines().empty());

  RoomService::FaultPlan plan;
  plan.fault = RoomService::Fault::kNoAnswer;
  service().SetFault(plan);
  room_ =
      std::make_unique<RoomManager>(ZVRTCSetting(), &FakeSignalSession::Create);
  room_->Join(service().MakeRoomToken("app", "room", "me"), "");
  rtc::Event().Wait(200);
  const int64_t start = rtc::TimeMillis();
  room_.reset();
  EXPECT_LT(rtc::TimeMillis() - start, 4000);
  const int requests = service().auth_requests();
  service().SetFault(RoomService::FaultPlan());
  rtc::Event().Wait(700);
  EXPECT_EQ(requests, service().auth_requests());
}

// Every Join ends in a state that the application hears, in the order of
// its calls, however the calls fall against the auth job.
TEST_F(RoomManagerTest, JoinLeaveJoinBeforeTheJobRunsJoinsTheLastRoom) {
  rtc::Event hold;
  room_->PostToEngineForTesting([&] { hold.Wait(5000); });
  room_->Join(service().MakeRoomToken("app", "one", "me"), "");
  room_->Leave();
  room_->Join(service().MakeRoomToken("app", "two", "me"), "");
  hold.Set();
  ASSERT_TRUE(session_->WaitForJoins(1));
  DrainEngine();
  ASSERT_EQ(1u, session_->joins().size());
  RoomService::AccessClaims claims;
  ASSERT_TRUE(
      service().VerifyAccessToken(session_->joins()[0].access_token, &claims));
  EXPECT_EQ("two", claims.room_name);
  EXPECT_EQ((std::vector<std::string>{"state 1", "state 0 0 0 ", "state 1"}),
            listener_.Lines());
  EXPECT_EQ(ZVConnectionState::kConnecting, room_->GetConnectionState());
}

// A service that cannot be reached: kConnecting is heard at once, retries
// name their cause and let other jobs through, and a Leave ends them with
// nothing heard after its kDisconnected.
TEST_F(RoomManagerTest, UnreachableServiceIsRetriedWithoutHoldingTheQueue) {
  LogCollector log;
  room_->SetRoomServiceForTesting("127.0.0.1:1", "");
  room_->Join(service().MakeRoomToken("app", "room", "me"), "");
  EXPECT_TRUE(listener_.WaitForLine("state 1"));
  ASSERT_TRUE(log.WaitFor("Http Request no response, retry! (Connection", 2));
  room_->OnUserJoinResponse("bob", "b");
  EXPECT_TRUE(listener_.WaitForLine("joined bob b"));
  room_->Leave();
  EXPECT_TRUE(listener_.WaitForLine("state 0 0 0 "));
  ASSERT_TRUE(log.WaitFor("auth retry ended by a later Leave or Join"));
  DrainEngine();
  EXPECT_EQ(
      (std::vector<std::string>{"state 1", "joined bob b", "state 0 0 0 "}),
      listener_.Lines());
  EXPECT_TRUE(session_->joins().empty());
}

// A certificate that fails verification ends the join at once: retrying
// cannot make it trusted.
TEST_F(RoomManagerTest, UntrustedServiceEndsTheJoin) {
  test::HttpsTestServer untrusted;
  untrusted.Start();
  room_->SetRoomServiceForTesting(untrusted.host(), "");
  room_->Join(service().MakeRoomToken("app", "room", "me"), "");
  const std::vector<std::string> lines = listener_.WaitFor(2);
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ("state 1", lines[0]);
  EXPECT_EQ(0u, lines[1].find("state 0 4 10061 Server certificate not trusted: "
                              "SSLServerVerification"))
      << lines[1];
  EXPECT_EQ(ZVConnectionState::kDisconnected, room_->GetConnectionState());
  EXPECT_TRUE(session_->joins().empty());
}

// Answers that come when no signalling manager listens free their records
// (the sanitizer build reports a leak otherwise).
TEST_F(RoomManagerTest, MediaAnswersWithoutManagersAreFreed) {
  const std::vector<ZVTrackInfo> records = {Track("t1", "me", "video"),
                                            Track("t2", "me", "audio")};
  room_->OnCreatePublishPCWithTracksResponse("r", 0, "", "pc", "{}", "[]", "{}",
                                             HeapCopies(records));
  room_->OnPublishTracksResponse("r", 0, "", HeapCopies(records));
  room_->OnCreateSubscribePCWithTracksResponse(
      "r", 0, "", "pc", HeapCopies(records), "{}", "[]", "{}");
  room_->OnSubscribeTracksResponse("r", 0, "", HeapCopies(records));
  EXPECT_TRUE(listener_.Lines().empty());
}

// A change of role that the server refuses leaves the role as it was.
TEST_F(RoomManagerTest, RefusedRoleChangeKeepsTheRole) {
  struct Roles : public ZVClientRoleListener, public test::LineRecorder {
    void OnClientRoleChanged(ZVClientRole role) override {
      Add("role " + std::to_string(static_cast<int>(role)));
    }
    void OnClientRoleError(int code, const std::string& message) override {
      Add("error " + std::to_string(code) + " " + message);
    }
  } roles;
  ZVRTCClientConfig config;
  config.mode = ZVClientMode::kLive;
  room_->SetClientConfig(config);
  session_->authed = true;
  room_->SetClientRole(ZVClientRole::kAudience, &roles);
  room_->OnSetClientRoleResponse(1, 10052, "refused");
  ASSERT_EQ(std::vector<std::string>{"error 10052 refused"}, roles.WaitFor(1));
  // Still the publishing role: asking for the audience again is no repeat.
  room_->SetClientRole(ZVClientRole::kAudience, &roles);
  room_->OnSetClientRoleResponse(1, 0, "");
  EXPECT_EQ((std::vector<std::string>{"error 10052 refused", "role 1"}),
            roles.WaitFor(2));
}

// An application may destroy the room manager from inside one of its own
// callbacks; what was still queued is dropped.
TEST_F(RoomManagerTest, DestroyedFromItsOwnCallback) {
  struct Destroyer : public RecordingListener {
    void OnConnectionStateChanged(
        ZVConnectionState state,
        const ZVConnectionDisconnectedInfo* info) override {
      RecordingListener::OnConnectionStateChanged(state, info);
      room->reset();
      destroyed.Set();
    }
    std::unique_ptr<RoomManager>* room = nullptr;
    rtc::Event destroyed;
  };
  // The engine thread may still be returning from the callback when the
  // wait below ends, so the listener outlives the test.
  static Destroyer& destroyer = *new Destroyer();
  destroyer.room = &room_;
  room_->SetClientEventListener(&destroyer);
  // Held until the test has made its calls: the first callback destroys the
  // manager they go to.
  rtc::Event hold;
  room_->PostToEngineForTesting([&] { hold.Wait(5000); });
  room_->Join(service().MakeRoomToken("app", "room", "me"), "");
  room_->OnUserJoinResponse("bob", "b");
  hold.Set();
  ASSERT_TRUE(destroyer.destroyed.Wait(10000));
  EXPECT_EQ(nullptr, room_);
  EXPECT_EQ(std::vector<std::string>{"state 1"}, destroyer.Lines());
}

class PublishResults : public ZVPublishResultCallback {
 public:
  void OnPublished() override { lines.push_back("published"); }
  void OnPublishError(int code, const std::string& message) override {
    lines.push_back(std::to_string(code) + " " + message);
  }
  std::vector<std::string> lines;
};

// Refusals come through the callback on the engine queue, in the order of
// the checks; nothing is recorded for a refused publish.
TEST_F(RoomManagerTest, RefusedPublishesAnswerThroughTheCallback) {
  PublishResults results;
  ZVTrackInternal* track = new ZVTrackInternal(room_.get());
  track->GetTrackInfo()->local_id = "l1";
  room_->Publish({track}, &results);  // not signed in
  room_->Publish({track}, nullptr);   // no callback: only logged
  room_->Subscribe({});
  room_->UnSubscribe({});
  DrainEngine();
  EXPECT_EQ(std::vector<std::string>{"21002 Can't publish tracks when "
                                     "connection state is not connected"},
            results.lines);
  EXPECT_TRUE(room_->IsTrackRecordsEmpty(kLocalRecords));
  EXPECT_FALSE(room_->subscribe_manager_for_testing());
  EXPECT_FALSE(room_->GetMediaFactory());  // no peer-connection objects yet
  delete track;

  // A quality listener makes the publish manager; a second call keeps it.
  room_->SetNetworkQualityListener(nullptr);
  auto first = room_->publish_manager_for_testing();
  ASSERT_TRUE(first);
  room_->EnsureSignalManagers(true);
  EXPECT_EQ(first, room_->publish_manager_for_testing());
  first.reset();
  room_->Leave();
  EXPECT_FALSE(room_->publish_manager_for_testing());
}

// A track muted before the server named it is muted by name once the
// publish answer names it. An unmute that comes while that mute is on its
// way goes out after it: the server ends with what the application said
// last.
TEST_F(RoomManagerTest, AnUnmuteRacingThePublishAnswerReachesTheServerLast) {
  JoinAndAuthorize();
  AnswerAuth(0, {}, {});
  session_->authed = true;
  auto track = std::make_shared<ZVLocalTrackInternal>(room_.get());
  track->GetTrackInfo()->local_id = "l1";
  track->GetTrackInfo()->kind = "video";
  track->SetMuted(true);  // no server id yet: nothing goes out
  room_->AddTrackRecord(kLocalRecords, "l1", track);
  room_->EnsureSignalManagers(true);
  const std::shared_ptr<SignalPublishManager> publish =
      room_->publish_manager_for_testing();
  ASSERT_TRUE(publish);

  rtc::Event mute_on_its_way;
  session_->before_mute_frame = [&](bool muted) {
    if (!muted)
      return;
    mute_on_its_way.Set();
    // Time enough for an unmute that does not wait for this frame.
    rtc::Event().Wait(200);
  };
  ZVTrackInfo named = Track("t1", "me", "video");
  named.local_id = "l1";
  named.connected = true;
  std::thread answer([&] {
    publish->OnPublishTracksResponse("rpc", 0, "", HeapCopies({named}));
  });
  ASSERT_TRUE(mute_on_its_way.Wait(5000));
  track->SetMuted(false);
  answer.join();
  EXPECT_EQ((std::vector<std::string>{"t1 muted", "t1 unmuted"}),
            session_->mutes());
  room_->Leave();
}

}  // namespace
}  // namespace zelvo
