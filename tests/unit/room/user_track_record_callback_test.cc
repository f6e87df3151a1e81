/*
 * Checks the store of users, track records and remote track objects from outside: by its getters,
 * its log lines and a count of live objects. The fake track and the counted record raise g_alive
 * when built and lower it when destroyed, which shows when the store lets go of a shared object.
 * The counter is shared by the whole program and compared with exact values, so each test has to
 * bring it back to zero.
 */
#include "src/common/user_track_record_callback.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "rtc_base/logging.h"

namespace zelvo {
namespace {

// Receives log lines of level LS_INFO and above for as long as it exists. Lines from any code that
// logs arrive here, not only those of the store.
class LineCollector : public rtc::LogSink {
 public:
  LineCollector() { rtc::LogMessage::AddLogToStream(this, rtc::LS_INFO); }
  // Without this, later log messages would be sent to a destroyed sink.
  ~LineCollector() override { rtc::LogMessage::RemoveLogToStream(this); }
  void OnLogMessage(const std::string& message) override {
    lines.push_back(message);
  }
  // Counts lines that contain the text, not occurrences: a line holding it twice adds one.
  int Count(const std::string& text) const {
    int count = 0;
    for (const std::string& line : lines)
      count += line.find(text) != std::string::npos;
    return count;
  }
  std::vector<std::string> lines;
};

// Counts live objects, so that the tests see what the store releases.
std::atomic<int> g_alive{0};

// All three string getters return the same id, and listeners are ignored; the tests need only
// identity and lifetime.
class FakeRemoteVideoTrack : public ZVRemoteVideoTrack {
 public:
  explicit FakeRemoteVideoTrack(std::string id) : id_(std::move(id)) {
    ++g_alive;
  }
  ~FakeRemoteVideoTrack() override { --g_alive; }
  const std::string& GetTrackID() override { return id_; }
  const std::string& GetUserID() override { return id_; }
  const std::string& GetTag() override { return id_; }
  bool IsAudio() override { return false; }
  bool IsVideo() override { return true; }
  bool IsMuted() override { return false; }
  void SetTrackInfoChangedListener(ZVTrackInfoChangedListener*) override {}
  bool IsSubscribed() override { return false; }
  void SetVideoFrameListener(ZVVideoFrameListener*) override {}
  void Play(const ZVVideoRenderSetting&) override {}
  bool IsMultiProfileEnabled() override { return false; }
  void SetProfile(ZVTrackProfile) override {}

 private:
  std::string id_;
};

// The id given here goes into the track info. It is separate from the key under which a test adds
// the record to the store.
class CountedRecord : public ZVTrackInternal {
 public:
  explicit CountedRecord(const std::string& track_id) {
    GetTrackInfo()->track_id = track_id;
    ++g_alive;
  }
  ~CountedRecord() override { --g_alive; }
};

// Keeps the list order, so one comparison checks both the contents and the position of each user.
std::vector<std::string> IdsOf(const std::list<ZVRemoteUserInfo>& users) {
  std::vector<std::string> ids;
  for (const ZVRemoteUserInfo& user : users)
    ids.push_back(user.user_id + "=" + user.user_data);
  return ids;
}

TEST(UserTrackRecordCallbackTest, UserList) {
  IUserTrackRecordCallback store;
  LineCollector log;
  // An empty list takes the user whatever `add` says, without a size line.
  store.UpdateUserInfo({"a", "1"}, false);
  EXPECT_EQ(0, log.Count("current user size:"));
  // Unknown user with add false: nothing stored, size still logged.
  store.UpdateUserInfo({"b", "1"}, false);
  EXPECT_EQ(1, log.Count("UpdateUserInfo current user size:1"));
  store.UpdateUserInfo({"b", "2"}, true);
  store.UpdateUserInfo({"c", "3"}, true);
  // A known user gets the new data and moves to the end.
  store.UpdateUserInfo({"a", "4"}, false);
  EXPECT_EQ((std::vector<std::string>{"b=2", "c=3", "a=4"}),
            IdsOf(store.GetUserInfoList()));

  EXPECT_EQ("c", store.GetUserInfo("c").user_id);
  // Lookup is exact and case-sensitive: "A" does not find the stored "a". A miss gives an empty
  // object.
  for (const char* unknown : {"", "zz", "A"}) {
    const ZVRemoteUserInfo user = store.GetUserInfo(unknown);
    EXPECT_TRUE(user.user_id.empty() && user.user_data.empty()) << unknown;
  }

  log.lines.clear();
  // An empty id yields one log line and removes nothing: of the three users, two are left once "c"
  // is removed below.
  store.RemoveUserInfo("");
  EXPECT_EQ(1u, log.lines.size());
  store.RemoveUserInfo("c");
  EXPECT_EQ(1, log.Count("RemoveUserInfo current user size:2"));
  store.ClearUserInfoList();
  EXPECT_EQ(1, log.Count("ClearUserInfoList current user size:0"));
  log.lines.clear();
  store.RemoveUserInfo("a");  // on an empty list: only the entry line
  EXPECT_EQ(1u, log.lines.size());

  // The value 3 does not survive storing a user into the emptied list; it reads -1 afterwards.
  store.set_network_type(3);
  store.UpdateUserInfo({"x", ""}, true);
  EXPECT_EQ(-1, store.network_type());
}

TEST(UserTrackRecordCallbackTest, RecordsByKind) {
  IUserTrackRecordCallback store;
  // A null record is dropped, so no entry appears under the key.
  store.AddTrackRecord(1, "local-1", nullptr);
  EXPECT_TRUE(store.IsTrackRecordsEmpty(1));

  store.AddTrackRecord(1, "local-1", std::make_shared<CountedRecord>("srv-9"));
  // Every kind other than 1 addresses the remote records.
  for (int kind : {2, 0, 7, -1}) {
    store.AddTrackRecord(kind, "t" + std::to_string(kind),
                         std::make_shared<CountedRecord>("r"));
    EXPECT_NE(nullptr, store.GetTrackRecord(2, "t" + std::to_string(kind)));
    EXPECT_FALSE(store.IsTrackRecordsEmpty(kind));
  }
  EXPECT_EQ(1u, store.GetTrackRecords(1).size());
  EXPECT_EQ(4u, store.GetTrackRecords(2).size());

  // Found by the server track id, not by the local id.
  EXPECT_NE(nullptr, store.GetLocalTrackRecordByTrackId("srv-9"));
  EXPECT_EQ(nullptr, store.GetLocalTrackRecordByTrackId("local-1"));

  // Replacing releases the record stored before; a holder keeps it alive.
  EXPECT_EQ(5, g_alive.load());
  auto held = store.GetTrackRecord(2, "t2");
  store.AddTrackRecord(2, "t2", std::make_shared<CountedRecord>("new"));
  // Six are alive: the local record, four remote ones including the replacement, and the replaced
  // one that `held` still owns.
  EXPECT_EQ(6, g_alive.load());
  EXPECT_EQ("r", held->GetTrackInfo()->track_id);
  held.reset();
  EXPECT_EQ(5, g_alive.load());

  store.RemoveTrackRecord(2, "unknown");
  store.RemoveTrackRecord(2, "t0");
  EXPECT_EQ(4, g_alive.load());
  store.ClearRemoteTrackRecords();
  // The one left is the local record, which clearing the remote side must not touch.
  EXPECT_EQ(1, g_alive.load());
  EXPECT_TRUE(store.IsTrackRecordsEmpty(2));
  store.ClearLocalTrackRecords();
  EXPECT_EQ(0, g_alive.load());
}

TEST(UserTrackRecordCallbackTest, RemoteTrackObjectsOutliveRemovalWhileHeld) {
  {
    IUserTrackRecordCallback store;
    store.AddRemoteVideoTrack("v1", nullptr);
    EXPECT_TRUE(store.GetRemoteVideoTracks().empty());
    store.AddRemoteVideoTrack("v1",
                              std::make_shared<FakeRemoteVideoTrack>("v1"));
    store.AddRemoteVideoTrack("v2",
                              std::make_shared<FakeRemoteVideoTrack>("v2"));
    // Audio and video objects are kept apart, so a video id is not found among the audio tracks.
    EXPECT_EQ(nullptr, store.GetRemoteAudioTrack("v1"));

    auto copy = store.GetRemoteVideoTracks();
    store.RemoveRemoteVideoTrack("v1");
    EXPECT_EQ(nullptr, store.GetRemoteVideoTrack("v1"));
    EXPECT_EQ("v1", copy["v1"]->GetTrackID());  // still valid for the holder
    // Drops the last reference to "v1"; "v2" is still owned by the store, which leaves one object
    // alive.
    copy.clear();
    EXPECT_EQ(1, g_alive.load());
    // Objects still stored are released with the store.
  }
  EXPECT_EQ(0, g_alive.load());
}

TEST(UserTrackRecordCallbackTest, ConcurrentReadersAndRemovers) {
  IUserTrackRecordCallback store;
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    while (!stop) {
      for (const auto& entry : store.GetTrackRecords(2))
        EXPECT_FALSE(entry.second->GetTrackInfo()->track_id.empty());
      // The other thread may have removed the record at this moment, so null is a valid result.
      // Once obtained, the pointer must keep the record readable even if it is removed meanwhile.
      if (auto record = store.GetTrackRecord(2, "a")) {
        EXPECT_EQ("a", record->GetTrackInfo()->track_id);
      }
    }
  });
  for (int i = 0; i < 2000; ++i) {
    store.AddTrackRecord(2, "a", std::make_shared<CountedRecord>("a"));
    store.RemoveTrackRecord(2, "a");
  }
  // Has to be set before the join, or the reader would loop forever and the join would not return.
  stop = true;
  reader.join();
  // Checked only after the join, because until then the reader may hold the last reference to a
  // removed record.
  EXPECT_EQ(0, g_alive.load());
}

}  // namespace
}  // namespace zelvo
