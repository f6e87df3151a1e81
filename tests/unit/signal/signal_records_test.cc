/*
 * Feeds fixed inputs to the small JSON and error-code helpers that the signalling code builds on.
 * Two tests walk a table and print the input that failed, while the statistics test writes an
 * object, parses the text and reads it back. A common thread is how the readers treat odd input:
 * missing or wrongly typed members give a default or leave the old value in place, and nothing
 * throws.
 */
#include <json/json.h>

#include <string>

#include "gtest/gtest.h"
#include "src/common/json_parse.h"
#include "src/signal/json_fields.h"
#include "src/signal/signal_error_codes.h"
#include "src/signal/statistics_from_message.h"
#include "src/signal/video_profile.h"

namespace zelvo {
namespace {

// A code without a translation comes back unchanged. 10091 to 10096 map into the 24000 range, but
// 10097, one past that run, stays 10097, as do 0 and -1.
TEST(SignalErrorCodesTest, TranslatesServerCodes) {
  const std::pair<int, int> cases[] = {
      {10004, 21003}, {10012, 21003}, {10052, 21007}, {10081, 21007},
      {10082, 21007}, {10055, 21002}, {10061, 21005}, {10063, 10053},
      {10072, 10053}, {10073, 10053}, {10071, 21006}, {10078, 21006},
      {10091, 24001}, {10092, 24002}, {10093, 24003}, {10094, 24000},
      {10095, 24004}, {10096, 24005}, {10053, 10053}, {21008, 21008},
      {10011, 10011}, {0, 0},         {-1, -1},       {10003, 10003},
      {10097, 10097},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.second, SignalErrorToSdkError(c.first)) << c.first;
}

TEST(StatisticsFromMessageTest, SerializesAndReadsBack) {
  StatisticsFromMessage fresh;
  Json::Value outer;
  ASSERT_TRUE(ParseJson(fresh.Serialize(), &outer));
  EXPECT_EQ('\n', fresh.Serialize().back());
  Json::Value inner;
  // The value of qos is a string that itself holds JSON text, so a second parse is needed to reach
  // its members.
  ASSERT_TRUE(ParseJson(outer["qos"].asString(), &inner));
  EXPECT_EQ(-1, inner["networkGrade"].asInt());
  EXPECT_TRUE(inner["tracks_qos"].isNull());
  EXPECT_EQ('\t', outer["qos"].asString()[2]);  // styled: tab-indented

  StatisticsFromMessage full;
  full.networkGrade = 3;
  full.tracks_qos.push_back({"t1", "video", 12, 1LL << 40});
  Json::Value element;
  ASSERT_TRUE(ParseJson(full.Serialize(), &element));
  element["playerid"] = "u1";
  StatisticsFromMessage read;
  read.Deserialize(element);
  EXPECT_EQ("u1", read.playerid);
  EXPECT_EQ(3, read.networkGrade);
  ASSERT_EQ(1u, read.tracks_qos.size());
  EXPECT_EQ("t1", read.tracks_qos[0].track);
  EXPECT_EQ("video", read.tracks_qos[0].kind);
  EXPECT_EQ(12, read.tracks_qos[0].lostRate);

  Json::Value broken;
  broken["playerid"] = "u2";
  // Only the inner text is bad, so playerid is still read while the statistics keep their
  // defaults.
  broken["qos"] = "{not json";
  StatisticsFromMessage kept;
  kept.Deserialize(broken);
  EXPECT_EQ("u2", kept.playerid);
  EXPECT_EQ(-1, kept.networkGrade);
  EXPECT_TRUE(kept.tracks_qos.empty());
}

TEST(VideoProfileTest, ReadsAndWritesTexts) {
  const std::pair<const char*, int> reads[] = {
      {"{\"profile\":\"low\"}", 0},
      {"{\"profile\":\"medium\"}", 1},
      {"{\"profile\":\"high\"}", 2},
      {"{\"profile\":\"MEDIUM\"}", 7},
      {"{\"profile\":\"1\"}", 7},
      {"{\"profile\":1}", 7},
      {"{}", 7},
      {"[]", 7},
  };
  for (const auto& c : reads) {
    Json::Value object;
    ASSERT_TRUE(ParseJson(c.first, &object));
    // 7 stands for none of the three texts, so finding it afterwards proves that Deserialize left
    // the field alone.
    VideoProfile profile(7);
    profile.Deserialize(object);
    EXPECT_EQ(c.second, profile.profile) << c.first;
  }
  EXPECT_EQ("low", VideoProfile(0).Serialize());
  EXPECT_EQ("medium", VideoProfile(1).Serialize());
  EXPECT_EQ("high", VideoProfile(2).Serialize());
  EXPECT_EQ("high", VideoProfile(5).Serialize());
}

TEST(JsonFieldsTest, ReadsMembersWithoutThrowing) {
  Json::Value root;
  ASSERT_TRUE(ParseJson(
      "{\"n\":5,\"b\":true,\"s\":\"x\",\"d\":2.5,\"big\":9007199254740993,"
      "\"arr\":[1],\"obj\":{}}",
      &root));
  EXPECT_EQ(5, JsonInt(root, "n"));
  EXPECT_EQ(1, JsonInt(root, "b"));
  EXPECT_EQ(0, JsonInt(root, "s"));
  EXPECT_EQ(2, JsonInt(root, "d"));
  EXPECT_EQ(0, JsonInt(root, "big"));  // beyond int
  // This is 2^53 + 1, which a double cannot hold; a detour through double would end in 992 instead
  // of 993.
  EXPECT_EQ(9007199254740993LL, JsonInt64(root, "big"));
  EXPECT_EQ("5", JsonText(root, "n"));
  EXPECT_EQ("", JsonText(root, "arr"));
  EXPECT_EQ("", JsonText(root, "missing"));
  EXPECT_TRUE(JsonFlag(root, "n"));
  EXPECT_FALSE(JsonFlag(root, "s"));
  Json::Value array(Json::arrayValue);
  EXPECT_EQ(0, JsonInt(array, "n"));
  // Keys come out sorted, so a precedes b although b was added first, and the text ends in a
  // newline.
  EXPECT_EQ("{\"a\":1,\"b\":[true,null]}\n", JsonCompact([] {
              Json::Value v;
              v["b"].append(true);
              v["b"].append(Json::Value());
              v["a"] = 1;
              return v;
            }()));
}

}  // namespace
}  // namespace zelvo
