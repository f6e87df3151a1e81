// The publish and subscribe managers against a scripted session: the test
// plays the server by calling the managers' reply slots, and checks what the
// application hears and what goes to the server.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "rtc_base/event.h"
#include "rtc_base/task_queue.h"
#include "src/common/signal_callback.h"
#include "src/common/user_track_record_callback.h"
#include "src/room/zv_remote_audio_track_impl.h"
#include "src/room/zv_remote_video_track_impl.h"
#include "src/signal/signal_publish_manager.h"
#include "src/signal/signal_subscribe_manager.h"
#include "tests/unit/room/fake_signal_session.h"
#include "zvrtc/zv_listeners.h"

namespace zelvo {
namespace test {

// The static member needs exactly one definition in the linked program. It stands outside the
// unnamed namespace because it belongs to zelvo::test::FakeSignalSession.
FakeSignalSession* FakeSignalSession::last = nullptr;

namespace {

// Signed in and connected; records every media command with its listener.
class ScriptedSession : public FakeSignalSession {
 public:
  bool IsConnected() override { return connected; }
  bool IsAuthed() override { return connected; }
  // This and the overrides below ignore the listener, so no reply ever comes by itself: a test has
  // to call the manager's response method to move on.
  int CreatePublishPCWithTracks(const std::string& sdp,
                                const std::list<ZVTrackInfo*>& tracks,
                                SignalListener*,
                                const std::string&) override {
    return Record("pubpc", tracks.size());
  }
  int PublishTracks(const std::string&,
                    const std::list<ZVTrackInfo*>& tracks,
                    SignalListener*) override {
    return Record("pub-tracks", tracks.size());
  }
  int ClosePublishPC(const std::string&, SignalListener*) override {
    return Record("pubpc-close", 0);
  }
  int RestartPublisherPC(const std::string&, SignalListener*) override {
    return Record("pubpc-restart", 0);
  }
  int CreateSubscribePCWithTracks(const std::list<ZVTrackInfo*>& tracks,
                                  SignalListener*,
                                  const std::string&) override {
    return Record("subpc", tracks.size());
  }
  int SubscribeTracks(const std::list<ZVTrackInfo*>& tracks,
                      SignalListener*) override {
    // The command is recorded even when sub_tracks_result makes the call fail, so a test can wait
    // for a failed send as well.
    Record("sub-tracks", tracks.size());
    return sub_tracks_result;
  }
  int UnSubscribeTracks(const std::list<std::string>& ids,
                        SignalListener*) override {
    return Record("unsub-tracks", ids.size());
  }

  // Waits for the `n`th command (from 0) and returns it.
  std::string WaitCommand(size_t n, int wait_ms = 3000) {
    // Polls every 5 ms, 600 rounds for the default 3000 ms, and returns an empty string when time
    // runs out. Tests also use that to show that no further command came. A wait_ms below 5 gives
    // no round at all.
    for (int i = 0; i < wait_ms / 5; ++i) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (commands_.size() > n)
          return commands_[n];
      }
      // Nobody can set this temporary event, so the call is a plain 5 ms sleep. The lock is
      // already released, which lets another thread add commands meanwhile.
      rtc::Event().Wait(5);
    }
    return "";
  }
  size_t CommandCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_.size();
  }

  // Atomic, so a test can change these while another thread calls into the session.
  std::atomic<bool> connected{true};
  std::atomic<int> sub_tracks_result{0};

 private:
  // Stores the command and its track count as one string: publishing a single track on a new
  // connection gives "pubpc:1". Commands without a track list pass 0.
  int Record(const std::string& command, size_t tracks) {
    std::lock_guard<std::mutex> lock(mutex_);
    commands_.push_back(command + ":" + std::to_string(tracks));
    return 0;
  }
  std::mutex mutex_;
  std::vector<std::string> commands_;
};

// A peer connection that accepts everything and offers a minimal SDP. Tests steer it with
// refuse_tracks and read how often it was deleted from deletes.
class FakeConnection : public ISignalCallback {
 public:
  int CreatePeerConnection(bool) override { return 0; }
  void OnDeletePeerConnection() override { ++deletes; }
  bool HasLocalSdp() override { return true; }
  std::string OnRequestOffer(bool, bool) override { return "v=0\r\n"; }
  std::string OnRequestAnswer(bool) override { return "v=0\r\n"; }
  bool OnSetOfferSdp(const std::string&) override { return true; }
  bool OnSetAnswerSdp(const std::string&) override { return true; }
  int OnCreateSourceTrack(const std::string&) override {
    // The value does not fit a positive int; the cast turns it into -268435455, which the manager
    // has to take as a refusal of the track.
    return refuse_tracks ? static_cast<int>(0xF0000001) : 0;
  }
  void OnRemoveSourceTrack(const std::string&) override {}
  void OnRemoveRemoteTrack(const std::string&) override {}
  void OnRequestStats() override {}
  int OnUpdateSourceTrackParameters(const std::string&) override { return 0; }

  std::atomic<bool> refuse_tracks{false};
  std::atomic<int> deletes{0};
};

// Turns each callback into a string such as "published" or "error 21007 refused", so one
// comparison covers the kind, code, text and number of results.
class ResultRecorder : public ZVPublishResultCallback {
 public:
  void OnPublished() override { Add("published"); }
  void OnPublishError(int code, const std::string& message) override {
    Add("error " + std::to_string(code) + " " + message);
  }
  // The results so far, once at least `n` came (or the wait ran out).
  std::vector<std::string> Wait(size_t n, int wait_ms = 3000) {
    // Returns as soon as n results are there, with any extra ones included. After the timeout it
    // returns what has come so far, so asking for one more than expected proves that no further
    // result follows.
    for (int i = 0; i < wait_ms / 5; ++i) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (results_.size() >= n)
          return results_;
      }
      rtc::Event().Wait(5);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    return results_;
  }

 private:
  void Add(const std::string& result) {
    std::lock_guard<std::mutex> lock(mutex_);
    results_.push_back(result);
  }
  std::mutex mutex_;
  std::vector<std::string> results_;
};

// Builds a track entry as the server would report it. The publish tests fill in local_id so that
// it leads back to the local track; the subscribe tests leave it empty and go by track_id.
ZVTrackInfo* ServerRecord(const std::string& local_id,
                          const std::string& track_id,
                          const std::string& kind = "video") {
  auto* record = new ZVTrackInfo();
  record->local_id = local_id;
  record->track_id = track_id;
  record->kind = kind;
  record->connected = true;
  return record;
}

class PublishManagerTest : public ::testing::Test {
 protected:
  PublishManagerTest()
      : engine_(std::make_shared<rtc::TaskQueue>("ZVSignalEngine")) {
    manager_ = std::make_shared<SignalPublishManager>(&session_, &connection_,
                                                      &records_, engine_);
    // The track is stored in records_ under "l1", the same local_id that the replies carry. That
    // shared key is what lets a reply put its track_id on this object.
    track_ = std::make_shared<ZVTrackInternal>();
    track_->GetTrackInfo()->local_id = "l1";
    track_->GetTrackInfo()->kind = "video";
    track_->GetTrackInfo()->state = 1;
    records_.AddTrackRecord(kLocalRecords, "l1", track_);
  }
  // results_ and track_ are declared after manager_, so without this body they would be destroyed
  // first, while the manager could still use them. Here the manager is let go first, then the
  // queue, and the other members follow.
  ~PublishManagerTest() override {
    manager_.reset();
    engine_.reset();
  }

  void Publish() { manager_->Publish({track_.get()}, 0, &results_); }
  // With code 0 the reply confirms "l1" as "t1"; any other code sends the message "refused" and no
  // tracks.
  void ReplyPubPc(int code = 0) {
    std::list<ZVTrackInfo*> tracks;
    if (code == 0)
      tracks.push_back(ServerRecord("l1", "t1"));
    manager_->OnCreatePublishPCWithTracksResponse(
        "1", code, code ? "refused" : "", "pc1", "{}",
        "[{\"ip\":\"127.0.0.1\"}]", "{}", tracks);
  }

  ScriptedSession session_;
  FakeConnection connection_;
  IUserTrackRecordCallback records_;
  std::shared_ptr<rtc::TaskQueue> engine_;
  std::shared_ptr<SignalPublishManager> manager_;
  std::shared_ptr<ZVTrackInternal> track_;
  ResultRecorder results_;
};

// Reply and connected report in either order give exactly one OnPublished.
TEST_F(PublishManagerTest, ReplyAndConnectedGiveOneResultInEitherOrder) {
  for (bool connected_first : {false, true}) {
    SCOPED_TRACE(connected_first);
    ResultRecorder results;
    // Both rounds share one manager and one track. Clearing the reported flag and the connection
    // id makes the second round start over with "pubpc" as the first did.
    track_->GetTrackInfo()->result_reported = false;
    manager_->SetPCId("");
    // The index of the next command, taken before publishing: 0 in the first round and 1 in the
    // second, so the second round does not match the first one's command.
    const size_t command = session_.CommandCount();
    manager_->Publish({track_.get()}, 0, &results);
    ASSERT_EQ("pubpc:1", session_.WaitCommand(command));
    if (connected_first)
      manager_->OnPublishPCConnectedResponse("pc1");
    manager_->OnCreatePublishPCWithTracksResponse(
        "1", 0, "", "pc1", "{}", "[]", "{}", {ServerRecord("l1", "t1")});
    if (!connected_first)
      manager_->OnPublishPCConnectedResponse("pc1");
    EXPECT_EQ(std::vector<std::string>{"published"}, results.Wait(1));
    // Nothing more comes, however long one waits for it.
    EXPECT_EQ(1u, results.Wait(2, 300).size());
    EXPECT_EQ("t1", track_->GetTrackInfo()->track_id);
  }
}

TEST_F(PublishManagerTest, ErrorAnswersAreMappedAndTimeoutsReported) {
  Publish();
  ASSERT_EQ("pubpc:1", session_.WaitCommand(0));
  // The server's code 10052 reaches the application as 21007, with the server's text unchanged.
  ReplyPubPc(10052);
  EXPECT_EQ(std::vector<std::string>{"error 21007 refused"}, results_.Wait(1));
}

TEST_F(PublishManagerTest, MissingConnectedReportEndsInTheTimeout) {
  Publish();
  ASSERT_EQ("pubpc:1", session_.WaitCommand(0));
  // The server accepts, but the connected report never follows, so the manager's own timeout has
  // to produce the result. The wait of 8000 ms leaves more room for it than the default of 3000.
  ReplyPubPc();
  EXPECT_EQ(std::vector<std::string>{"error 21008 publish pc time out"},
            results_.Wait(1, 8000));
}

TEST_F(PublishManagerTest, RefusedTracksAndLeavingStillAnswer) {
  // Set before Publish, since the refusal has to be in place when the manager creates the source
  // track.
  connection_.refuse_tracks = true;
  Publish();
  EXPECT_EQ(std::vector<std::string>{"error 21005 No track can be published"},
            results_.Wait(1));
  // With no track left, the manager answers the application itself and sends nothing to the
  // server.
  EXPECT_EQ(0u, session_.CommandCount());

  // After ClosePC nothing reaches the application.
  connection_.refuse_tracks = false;
  ResultRecorder late;
  manager_->Publish({track_.get()}, 0, &late);
  manager_->ClosePC();
  // This reply gave an error result in the test above on mapped codes; here it must stay silent
  // because ClosePC came first.
  ReplyPubPc(10052);
  EXPECT_TRUE(late.Wait(1, 300).empty());
}

TEST_F(PublishManagerTest, IceRestartIsHeldBackUntilItsReply) {
  // State 5 asks the server for a restart and state 4, in the next test, leads to a rebuild. Both
  // tests set a connection id first, as if publishing had already succeeded.
  manager_->SetPCId("pc1");
  manager_->OnIceConnectionChangeNotify(5);
  manager_->OnIceConnectionChangeNotify(5);
  EXPECT_EQ("pubpc-restart:0", session_.WaitCommand(0));
  // The second notification must not send another restart while the first is unanswered, so
  // nothing may appear at index 1 yet.
  EXPECT_EQ("", session_.WaitCommand(1, 200));
  // The reply lifts the block, and the next notification goes out as a second command.
  manager_->OnPublishPCRestartResponse("2", 0, "", "pc1", "{}", "[]");
  manager_->OnIceConnectionChangeNotify(5);
  EXPECT_EQ("pubpc-restart:0", session_.WaitCommand(1));
}

TEST_F(PublishManagerTest, IceFailureRebuildsAndRepublishes) {
  manager_->SetPCId("pc1");
  manager_->OnIceConnectionChangeNotify(4);
  // No test code calls Publish here. The one track in the command is the one that the fixture put
  // into records_.
  EXPECT_EQ("pubpc:1", session_.WaitCommand(0));
  EXPECT_LE(1, connection_.deletes.load());
  EXPECT_EQ("", track_->GetTrackInfo()->track_id);
}

TEST_F(PublishManagerTest, AudienceClosesTheServerSide) {
  manager_->SetPCId("pc1");
  manager_->SetAudienceMode(true);
  // The close command has no track list, hence the count 0. Afterwards the manager must have
  // forgotten the id.
  EXPECT_EQ("pubpc-close:0", session_.WaitCommand(0));
  EXPECT_FALSE(manager_->HasPCId());
}

// Keeps only OnSubscribed, as the user id, the number of audio tracks and the number of video
// tracks: "u1 1 1" is one of each.
class ClientRecorder : public ZVClientEventListener {
 public:
  void OnConnectionStateChanged(ZVConnectionState,
                                const ZVConnectionDisconnectedInfo*) override {}
  void OnUserJoined(const std::string&, const std::string&) override {}
  void OnUserLeft(const std::string&) override {}
  void OnUserReconnecting(const std::string&) override {}
  void OnUserReconnected(const std::string&) override {}
  void OnUserPublished(const std::string&,
                       const std::list<ZVRemoteTrack*>&) override {}
  void OnUserUnpublished(const std::string&,
                         const std::list<ZVRemoteTrack*>&) override {}
  void OnSubscribed(const std::string& user_id,
                    const std::list<ZVRemoteAudioTrack*>& audio,
                    const std::list<ZVRemoteVideoTrack*>& video) override {
    std::lock_guard<std::mutex> lock(mutex);
    last_ = user_id + " " + std::to_string(audio.size()) + " " +
            std::to_string(video.size());
    // Raised after last_ is written and while the lock is held, so a test that sees the new count
    // reads the matching text from last().
    ++subscribed;
  }
  std::string last() {
    std::lock_guard<std::mutex> lock(mutex);
    return last_;
  }
  void OnMessageReceived(const ZVCustomMessage&) override {}
  void OnMediaRelayStateChanged(const std::string&, int) override {}

  std::atomic<int> subscribed{0};

 private:
  std::mutex mutex;
  std::string last_;
};

class SubscribeManagerTest : public ::testing::Test {
 protected:
  SubscribeManagerTest()
      : engine_(std::make_shared<rtc::TaskQueue>("ZVSignalEngine")) {
    manager_ = std::make_shared<SignalSubscribeManager>(&session_, &connection_,
                                                        &records_, engine_);
    manager_->SetClientEventListener(&client_);
    manager_->SetUserId("me");
    // "u1" is the user that Remote() gives its tracks to, so it has to be known to records_ before
    // a track is confirmed.
    records_.UpdateUserInfo({"u1", ""}, true);
  }
  // Lets go of the manager before the queue, and of both before client_, records_ and the fakes
  // that the manager was given as plain pointers.
  ~SubscribeManagerTest() override {
    manager_.reset();
    engine_.reset();
  }
  // Enters one track twice under the same id: wrapped in its Impl type for the application, and as
  // the internal record whose ZVTrackInfo the tests read. Any kind other than "video" makes an
  // audio track.
  std::shared_ptr<ZVTrackInternal> Remote(const std::string& id,
                                          const std::string& kind) {
    std::shared_ptr<ZVTrackInternal> track;
    if (kind == "video") {
      auto video = std::make_shared<ZVRemoteVideoTrackInternal>(nullptr);
      records_.AddRemoteVideoTrack(
          id, std::make_shared<ZVRemoteVideoTrackImpl>(video));
      track = video;
    } else {
      auto audio = std::make_shared<ZVRemoteAudioTrackInternal>(nullptr);
      records_.AddRemoteAudioTrack(
          id, std::make_shared<ZVRemoteAudioTrackImpl>(audio));
      track = audio;
    }
    ZVTrackInfo* info = track->GetTrackInfo();
    info->track_id = id;
    info->user_id = "u1";
    info->kind = kind;
    info->state = 3;
    records_.AddTrackRecord(kRemoteRecords, id, track);
    return track;
  }

  ScriptedSession session_;
  FakeConnection connection_;
  IUserTrackRecordCallback records_;
  ClientRecorder client_;
  std::shared_ptr<rtc::TaskQueue> engine_;
  std::shared_ptr<SignalSubscribeManager> manager_;
};

TEST_F(SubscribeManagerTest, FirstConfirmationsReachOnSubscribedOnce) {
  auto video = Remote("v1", "video");
  auto audio = Remote("a1", "audio");
  manager_->Subscribe({video.get(), audio.get()}, 0);
  ASSERT_EQ("subpc:2", session_.WaitCommand(0));
  manager_->OnCreateSubscribePCWithTracksResponse(
      "1", 0, "", "pc2",
      {ServerRecord("", "v1", "video"), ServerRecord("", "a1", "audio")}, "{}",
      "[]", "{}");
  // The server's reply alone must not trigger OnSubscribed; the connected report is still
  // outstanding.
  EXPECT_EQ(0, client_.subscribed.load());
  manager_->OnSubscribePCConnectedResponse("pc2");
  // Gives the callback up to 600 * 5 ms = 3 s and stops as soon as it has come.
  for (int i = 0; i < 600 && client_.subscribed == 0; ++i)
    rtc::Event().Wait(5);
  ASSERT_EQ(1, client_.subscribed.load());
  EXPECT_EQ("u1 1 1", client_.last());
  EXPECT_TRUE(video->GetTrackInfo()->connected);

  // Confirmed again (a rebuild): no second OnSubscribed.
  manager_->OnSubscribeTracksResponse("2", 0, "",
                                      {ServerRecord("", "v1", "video")});
  manager_->OnSubscribePCConnectedResponse("pc2");
  rtc::Event done;
  // The queue runs its tasks in the order they were posted, so once this one has run, whatever the
  // two calls above posted has run too. That makes the count checked below final without a fixed
  // sleep.
  engine_->PostTask([&done] { done.Set(); });
  ASSERT_TRUE(done.Wait(3000));
  EXPECT_EQ(1, client_.subscribed.load());
}

// A failed send and an unsubscribe of unknown ids leave the gate open: the
// next task goes out at once, not after the gate's five seconds.
TEST_F(SubscribeManagerTest, NothingSentLeavesTheGateOpen) {
  auto video = Remote("v1", "video");
  // With an id set, Subscribe adds to the existing connection and sends "sub-tracks"; without one
  // it would create a connection with "subpc".
  manager_->SetPCId("pc2");
  session_.sub_tracks_result = -1;
  manager_->Subscribe({video.get()}, 0);
  ASSERT_EQ("sub-tracks:1", session_.WaitCommand(0));
  // An unknown id must send nothing. If it did, "unsub-tracks" would take index 1 and the last
  // comparison would fail.
  manager_->UnSubscribe({"unknown"}, 0);
  session_.sub_tracks_result = 0;
  manager_->Subscribe({video.get()}, 0);
  // The limit of 1000 ms is well below the gate's five seconds, so a gate left closed by either
  // earlier step makes this return an empty string.
  EXPECT_EQ("sub-tracks:1", session_.WaitCommand(1, 1000));
}

}  // namespace
}  // namespace test
}  // namespace zelvo
