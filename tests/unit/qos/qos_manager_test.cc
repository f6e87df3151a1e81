/*
 * Checks how reported items travel through the manager: they wait in memory, move to the cache
 * file in groups of ten, and become one queued report when thirty have gathered or an urgent item
 * arrives. The cache file carries unsent items over to the next manager or past a shutdown, with
 * secrets masked. The tests look at the two ends of this path, the queue of report texts and the
 * decoded file. Most of them tell items apart by numbered track ids, so that the order in a report
 * shows which items were pending and which were cached.
 */
#include "src/qos/qos_manager.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "src/common/base64.h"
#include "src/common/platform_event.h"
#include "src/qos/qos_json.h"
#include "src/qos/qos_redaction.h"
#include "tests/unit/qos/qos_test_util.h"

namespace zelvo {
namespace test {
namespace {

// Ordinary (non-urgent) items told apart by their track id.
void ReportOrdinary(QosManager* manager, int first, int last) {
  // Both bounds are included, as in Range, so the same pair of numbers describes what was reported
  // and what is expected.
  for (int n = first; n <= last; ++n)
    manager->ReportFirstFrameDecoded("t" + std::to_string(n));
}

// An item of another event has no track_id and gives an empty text, so it shows up in a comparison
// instead of being passed over.
std::vector<std::string> TrackIdsOf(const Json::Value& items) {
  std::vector<std::string> ids;
  for (const Json::Value& item : items)
    ids.push_back(item["track_id"].asString());
  return ids;
}

std::vector<std::string> Range(int first, int last) {
  std::vector<std::string> ids;
  for (int n = first; n <= last; ++n)
    ids.push_back("t" + std::to_string(n));
  return ids;
}

// The first list is taken by value and extended, which leaves the caller's list alone.
std::vector<std::string> Concat(std::vector<std::string> a,
                                const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Follows thirty items through both stages. The file changes only at every tenth item, so after 15
// it still holds t1 to t10, and after 29 it holds t1 to t20 with nine items pending in memory.
TEST(QosManagerTest, BatchesThirtyItemsNewestTenFirst) {
  TempDir dir;
  QosManager manager(OfflineConfig(dir));
  const std::string cache = dir.File("zv_rtc_qos.log");

  ReportOrdinary(&manager, 1, 10);
  EXPECT_EQ(TrackIdsOf(ReadCacheDocument(cache)["items"]), Range(1, 10));
  ReportOrdinary(&manager, 11, 15);
  EXPECT_EQ(TrackIdsOf(ReadCacheDocument(cache)["items"]), Range(1, 10));
  ReportOrdinary(&manager, 16, 29);
  EXPECT_TRUE(manager.QueuedReportsForTesting().empty());
  EXPECT_EQ(TrackIdsOf(ReadCacheDocument(cache)["items"]), Range(1, 20));

  ReportOrdinary(&manager, 30, 30);
  std::vector<std::string> reports = manager.QueuedReportsForTesting();
  ASSERT_EQ(reports.size(), 1u);
  // The last ten never reach the file: the report is put together from the pending t21 to t30,
  // followed by the cached t1 to t20.
  EXPECT_EQ(TrackIdsOf(ParseOrDie(reports[0])["items"]),
            Concat(Range(21, 30), Range(1, 20)));
  // The file is emptied along with the batch; otherwise the next manager would queue the same
  // items again.
  EXPECT_EQ(ReadFileText(cache), "");
  EXPECT_TRUE(manager.UnbatchedItemsForTesting().empty());
}

TEST(QosManagerTest, UrgentItemIsReportedAtOnceWithTheWaitingItems) {
  TempDir dir;
  QosManager manager(OfflineConfig(dir));

  manager.ReportLeaveRoom(3);
  std::vector<std::string> reports = manager.QueuedReportsForTesting();
  ASSERT_EQ(reports.size(), 1u);
  Json::Value items = ParseOrDie(reports[0])["items"];
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]["event_name"].asString(), "LeaveRoom");

  // Pending items go first, then the cached ones.
  ReportOrdinary(&manager, 1, 12);
  // At this point t1 to t10 are cached and t11 and t12 are pending. LeaveRoom joins the pending
  // ones, which gives t11, t12, LeaveRoom, t1 and so on, 13 items in all.
  manager.ReportLeaveRoom(0);
  reports = manager.QueuedReportsForTesting();
  ASSERT_EQ(reports.size(), 2u);
  items = ParseOrDie(reports[1])["items"];
  ASSERT_EQ(items.size(), 13u);
  EXPECT_EQ(items[0]["track_id"].asString(), "t11");
  EXPECT_EQ(items[2]["event_name"].asString(), "LeaveRoom");
  EXPECT_EQ(items[3]["track_id"].asString(), "t1");
}

TEST(QosManagerTest, ReportDocumentCarriesHeadersAndStamps) {
  TempDir dir;
  QosManager manager(OfflineConfig(dir));

  manager.ReportLeaveRoom(1);
  // Without base information or a user the two headers are null, yet the report is still made.
  Json::Value before = ParseOrDie(manager.QueuedReportsForTesting()[0]);
  EXPECT_TRUE(before["base"].isNull());
  EXPECT_TRUE(before["user_base"].isNull());
  EXPECT_EQ(before["items"][0]["session_id"].asString(), "");

  PlatformInfo info;
  info.app_version = "1.2";
  info.device_model = "pc";
  info.os_platform = "Linux";
  // The components text is not passed on as it is: the kit version is added after a semicolon.
  info.components = "kit";
  manager.SetBaseInfo(info);
  manager.SetUserBase("app", "alice", "room1");
  manager.SetSessionId("s-42");
  manager.ReportLeaveRoom(2);
  std::string text = manager.QueuedReportsForTesting()[1];
  EXPECT_EQ(text.back(), '\n');
  Json::Value after = ParseOrDie(text);
  EXPECT_EQ(WriteCompactJson(after["base"]),
            "{\"app_version\":\"1.2\",\"bundle_id\":\"\","
            "\"components_version\":\"kit;5.0.0-75ce501\",\"device_id\":\"\","
            "\"device_model\":\"pc\",\"os_platform\":\"Linux\","
            "\"os_version\":\"\",\"qos_version\":\"2.0\",\"sdk_version\":\"\"}"
            "\n");
  EXPECT_EQ(WriteCompactJson(after["user_base"]),
            "{\"app_id\":\"app\",\"room_name\":\"room1\",\"user_id\":\"alice\"}"
            "\n");
  const Json::Value& item = after["items"][0];
  EXPECT_EQ(item["session_id"].asString(), "s-42");
  EXPECT_EQ(item["event_id"].asUInt(), 6u);
  EXPECT_TRUE(item["timestamp"].isInt64());
  // Only a wall-clock time in milliseconds is this large. Seconds, or the time since boot, would
  // be far below it.
  EXPECT_GT(item["timestamp"].asInt64(), 1600000000000);
}

// Reports are joined from per-item texts; they must be exactly what the JSON
// library writes for the whole document.
TEST(QosManagerTest, ReportTextIsTheCompactDocument) {
  TempDir dir;
  QosManager manager(OfflineConfig(dir));
  PlatformInfo info;
  // A quote and a two-byte UTF-8 character, so that escaping is checked in the headers as well as
  // in the items.
  info.device_model = "mod\"el \xc3\xa9";
  manager.SetBaseInfo(info);
  manager.SetUserBase("app", "u\n1", "room");
  Json::Value params(Json::objectValue);
  params["text"] = "quote\" slash\\ tab\t ctrl\x01 \xe2\x82\xac";
  params["double"] = 0.1;
  // One more than 2 to the power of 53 in size, which a double cannot hold exactly. Passing
  // through a double would change the last digit.
  params["big"] = static_cast<Json::Int64>(-9007199254740993);
  params["list"].append(Json::Value(Json::objectValue));
  params["list"].append(Json::Value(Json::arrayValue));
  params["token"] = "secret";
  manager.ReportAPIFiredWithParams("api", params);
  manager.ReportStopMerge("job");
  // Two items above and eight here make ten, the number that triggers the cache write compared at
  // the end.
  ReportOrdinary(&manager, 1, 8);

  QosManager::ItemList items = manager.UnbatchedItemsForTesting();
  ASSERT_EQ(items.size(), 10u);
  Json::Value document(Json::objectValue);
  Json::Value user_base(Json::objectValue);
  user_base["app_id"] = "app";
  user_base["user_id"] = "u\n1";
  user_base["room_name"] = "room";
  document["user_base"] = user_base;
  // A report with no items still has its headers, which is used here to get the base object
  // without repeating its members.
  document["base"] = ParseOrDie(manager.BuildReportJson({}))["base"];
  for (const auto& item : items)
    document["items"].append(item->ToJson());
  EXPECT_EQ(manager.BuildReportJson(items), WriteCompactJson(document));
  EXPECT_EQ(document["items"][1]["timestamp"].asString().find_first_not_of(
                "0123456789"),
            std::string::npos);

  // Changes the document in place, so it has to come after the comparison with the unmasked
  // report. From here on the document is what the file should hold.
  RedactSecrets(&document);
  EXPECT_EQ(Base64Decode(ReadFileText(dir.File("zv_rtc_qos.log")),
                         Base64Alphabet::kStandard, Base64Reading::kStrict),
            WriteCompactJson(document));
}

TEST(QosManagerTest, UnbatchedItemsSurviveRestartAndAreQueuedFirst) {
  TempDir dir;
  const std::string cache = dir.File("zv_rtc_qos.log");
  {
    QosManager first(OfflineConfig(dir));
    ReportOrdinary(&first, 1, 27);  // 20 cached and 7 pending at exit.
  }
  Json::Value cached = ReadCacheDocument(cache);
  // On destruction the pending items are appended behind the cached ones, so the file is in the
  // order of reporting, unlike a batch, which puts the newest ten first.
  EXPECT_EQ(TrackIdsOf(cached["items"]), Range(1, 27));

  // The constructor reads the file and queues its items as one report, although 27 are fewer than
  // a full batch.
  QosManager second(OfflineConfig(dir));
  std::vector<std::string> reports = second.QueuedReportsForTesting();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(ParseOrDie(reports[0]), cached);
  // The file keeps its content until the next truncating write.
  EXPECT_EQ(ReadCacheDocument(cache), cached);
  ReportOrdinary(&second, 1, 10);
  // Ten and not 37: the write replaces the old content, whose items are already in the queue.
  EXPECT_EQ(ReadCacheDocument(cache)["items"].size(), 10u);
}

// After Shutdown neither the thirtieth item nor an urgent one makes a report. Items go to the file
// in the order of reporting, and it is read while the manager still exists, so they do not wait
// for its destruction.
TEST(QosManagerTest, ItemsReportedAfterShutdownStayInTheCacheFile) {
  TempDir dir;
  QosManager manager(OfflineConfig(dir));
  ReportOrdinary(&manager, 1, 3);
  manager.Shutdown();
  ReportOrdinary(&manager, 4, 35);
  manager.ReportLeaveRoom(0);
  EXPECT_TRUE(manager.QueuedReportsForTesting().empty());
  Json::Value items = ReadCacheDocument(dir.File("zv_rtc_qos.log"))["items"];
  // 35 ordinary items and one LeaveRoom.
  ASSERT_EQ(items.size(), 36u);
  EXPECT_EQ(items[0]["track_id"].asString(), "t1");
  EXPECT_EQ(items[35]["event_name"].asString(), "LeaveRoom");
}

TEST(QosManagerTest, UnusableCacheFileIsIgnoredAndReplaced) {
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"not base64", "%%% definitely not base64 %%%"},
      {"not json", Base64Encode("{\"items\":[")},
      {"no items", Base64Encode("{\"base\":null}\n")},
      {"null items", Base64Encode("{\"items\":null}\n")},
      {"truncated", Base64Encode("{\"items\":[{\"a\":1}]}\n").substr(0, 9)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string cache = dir.File("zv_rtc_qos.log");
    // Written before the manager is made, because the constructor is what reads it.
    WriteFileText(cache, c.content);
    QosManager manager(OfflineConfig(dir));
    EXPECT_TRUE(manager.QueuedReportsForTesting().empty());
    ReportOrdinary(&manager, 1, 10);
    EXPECT_EQ(TrackIdsOf(ReadCacheDocument(cache)["items"]), Range(1, 10));
  }
}

TEST(QosManagerTest, MissingOrUnwritableCacheFileDoesNotStopBatching) {
  TempDir dir;
  QosManager::Config config = OfflineConfig(dir);
  // The directories in this path do not exist, so the file can be neither read nor created. The
  // first twenty items must then be kept in memory for the batch.
  config.cache_file = dir.File("no/such/dir/zv_rtc_qos.log");
  QosManager manager(config);
  ReportOrdinary(&manager, 1, 30);
  EXPECT_EQ(manager.QueuedReportsForTesting().size(), 1u);
}

TEST(QosManagerTest, FullUploadQueueDropsOldestOrdinaryReportsFirst) {
  TempDir dir;
  QosManager::Config config = OfflineConfig(dir);
  config.max_queued_reports = 3;
  QosManager manager(config);
  LogCapture log("upload queue full");

  manager.ReportLeaveRoom(1);        // Urgent report.
  ReportOrdinary(&manager, 1, 30);   // Ordinary report A.
  ReportOrdinary(&manager, 31, 60);  // Ordinary report B.
  EXPECT_TRUE(log.lines().empty());
  // The queue holds LeaveRoom, A and B and is full. A goes although LeaveRoom is older, because
  // ordinary reports are given up before urgent ones.
  ReportOrdinary(&manager, 61, 90);  // Ordinary report C evicts A.

  std::vector<std::string> reports = manager.QueuedReportsForTesting();
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(ParseOrDie(reports[0])["items"][0]["event_name"].asString(),
            "LeaveRoom");
  // B holds t31 to t60 and starts with its newest ten, hence t51; C starts with t81 in the same
  // way.
  EXPECT_EQ(ParseOrDie(reports[1])["items"][0]["track_id"].asString(), "t51");
  EXPECT_EQ(ParseOrDie(reports[2])["items"][0]["track_id"].asString(), "t81");
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("dropped 30 items"), std::string::npos)
      << log.lines()[0];

  // With only urgent reports left, the oldest of them goes.
  QosManager::Config urgent_config = OfflineConfig(dir);
  // The first manager is still alive and uses the default file in this directory, so the second
  // one needs a file of its own.
  urgent_config.cache_file = dir.File("other.log");
  urgent_config.max_queued_reports = 2;
  QosManager urgent_only(urgent_config);
  for (int reason = 1; reason <= 3; ++reason)
    urgent_only.ReportLeaveRoom(reason);
  reports = urgent_only.QueuedReportsForTesting();
  ASSERT_EQ(reports.size(), 2u);
  // Three reports for two places: the one with reason 1 is dropped and reason 2 moves to the
  // front.
  EXPECT_EQ(ParseOrDie(reports[0])["items"][0]["leave_reason_code"].asString(),
            "2");
}

TEST(QosManagerTest, SecretsAreRedactedInTheCacheFileOnly) {
  TempDir dir;
  const std::string cache = dir.File("zv_rtc_qos.log");
  QosManager manager(OfflineConfig(dir));

  Json::Value join(Json::objectValue);
  join["token"] = "room-token-secret";
  join["user_data"] = "visible";
  manager.ReportAPIFiredWithParams("zelvo::ZVRTCClientImpl::Join", join);
  // The room token is passed twice, as an argument and inside the query of the URL, so masking by
  // member name alone would not be enough.
  manager.ReportMCSAuth(
      0, 3, "agent", "/v3/apps/a/rooms/r/auth?user=u&token=room-token-secret",
      0, 200, "", "room-token-secret", "access-token-secret", 1);
  manager.ReportSignalAuth(0, 1, "1.2.3.4", "node", 0, "",
                           "access-token-secret");
  Json::Value sdp(Json::objectValue);
  sdp["sdp"] = "v=0\r\na=ice-ufrag:uf\r\na=ice-pwd:ice-password-secret\r\n";
  // A number under a secret name has to be masked too, not only text.
  sdp["reconntoken"] = 123456789;
  manager.ReportAPIFiredWithParams("platform", sdp);
  // Four items above and six here fill a group of ten, which writes the file. The auth items count
  // as ordinary because their error code is 0.
  ReportOrdinary(&manager, 1, 6);

  std::string file_text = ReadCacheDocument(cache).toStyledString();
  // Each secret text planted above contains this word, so one search covers them all; the numeric
  // token is searched for separately.
  EXPECT_EQ(file_text.find("secret"), std::string::npos) << file_text;
  EXPECT_EQ(file_text.find("123456789"), std::string::npos) << file_text;
  // The member stays and only its value is replaced, in the spaced form that toStyledString
  // writes.
  EXPECT_NE(file_text.find("\"token\" : \"******\""), std::string::npos);
  EXPECT_NE(file_text.find("visible"), std::string::npos);
  EXPECT_NE(file_text.find("a=ice-ufrag:uf"), std::string::npos);

  // In memory the items keep what the endpoint must receive.
  QosManager::ItemList items = manager.UnbatchedItemsForTesting();
  ASSERT_EQ(items.size(), 10u);
  EXPECT_EQ(items[0]->fields["parameters"][0]["token"].asString(),
            "room-token-secret");
  EXPECT_EQ(items[1]->fields["access_token"].asString(), "access-token-secret");
}

// The process-wide instance writes its unbatched items into the cache file of
// the working directory when the process exits.
TEST(QosManagerDeathTest, ProcessExitWritesTheCacheFile) {
  // Forked without re-running the test, so that the child shares `dir`.
  GTEST_FLAG_SET(death_test_style, "fast");
  TempDir dir;
  // The exit runs in a child process, as it would end the test program otherwise. std::exit
  // destroys static objects, which is when the file is written, while std::_Exit skips that and
  // reports a failed chdir as code 2.
  EXPECT_EXIT(
      {
        setenv("ZVRTC_QOS_ENDPOINT", "127.0.0.1:9", 1);
        if (chdir(dir.path().c_str()) != 0)
          std::_Exit(2);
        ReportOrdinary(&QosManager::GetInstance(), 1, 12);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  // Ten cached and two pending items, so the last two are there only if the write at exit took
  // place.
  EXPECT_EQ(TrackIdsOf(ReadCacheDocument(dir.File("zv_rtc_qos.log"))["items"]),
            Range(1, 12));
}

}  // namespace
}  // namespace test
}  // namespace zelvo
