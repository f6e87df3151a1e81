/*
 * Checks how stats objects turn into JSON and how a report stores them. The JSON is read back with
 * a separate parser, so the tests compare values and types rather than exact text.
 */
#include <json/json.h>

#include <limits>
#include <memory>
#include <string>

#include "api/stats/rtc_stats_report.h"
#include "api/stats/rtcstats_objects.h"
#include "gtest/gtest.h"

namespace webrtc {
namespace {

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. A parse failure is
// therefore recorded along with the text, and the caller carries on with whatever was parsed.
Json::Value Parse(const std::string& text) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  std::string errors;
  EXPECT_TRUE(
      reader->parse(text.data(), text.data() + text.size(), &value, &errors))
      << errors << "\n"
      << text;
  return value;
}

TEST(RTCStatsTest, JsonCarriesDefinedMembersWithTheirTypes) {
  auto outbound = std::make_unique<RTCOutboundRTPStreamStats>("RTCOut_1", 5);
  outbound->ssrc = 0xFFFFFFFFu;
  // The quotes and the line feed have to be escaped in the JSON, or the text would not parse back
  // to the same string.
  outbound->track_id = "RTCTrack_\"quoted\"\n";
  // 2^40 is 1099511627776, too large for 32 bits, so a narrowed counter would show up here.
  outbound->bytes_sent = uint64_t{1} << 40;
  outbound->packets_lost = -3;
  // JSON has no number for NaN or infinity. The output must still parse, and both members must
  // read back as 0.0.
  outbound->fraction_lost = std::numeric_limits<double>::quiet_NaN();
  outbound->goog_rtt = std::numeric_limits<double>::infinity();
  outbound->input_frames_per_second = 29.5;
  Json::Value json = Parse(outbound->ToJson());
  EXPECT_EQ("RTCOut_1", json["id"].asString());
  EXPECT_EQ("outbound-rtp", json["type"].asString());
  EXPECT_EQ(0xFFFFFFFFu, json["ssrc"].asUInt());
  EXPECT_EQ("RTCTrack_\"quoted\"\n", json["trackId"].asString());
  EXPECT_EQ(uint64_t{1} << 40, json["bytesSent"].asUInt64());
  EXPECT_EQ(-3, json["packetsLost"].asInt());
  EXPECT_EQ(0.0, json["fractionLost"].asDouble());
  EXPECT_EQ(0.0, json["googRtt"].asDouble());
  EXPECT_DOUBLE_EQ(29.5, json["inputFramesPerSecond"].asDouble());
  EXPECT_FALSE(json.isMember("encodeAvgTime"));  // undefined: left out

  // The flag proves that the loop met the member; without it, a list lacking ssrc would pass
  // unnoticed.
  bool saw_ssrc = false;
  for (const RTCStatsMemberInterface* member : outbound->Members()) {
    if (std::string(member->name()) == "ssrc") {
      saw_ssrc = true;
      EXPECT_EQ("4294967295", member->ValueToString());
    }
    if (std::string(member->name()) == "trackId") {
      // ValueToString gives the raw string, without the escaping that ToJson needs.
      EXPECT_EQ("RTCTrack_\"quoted\"\n", member->ValueToString());
    }
  }
  EXPECT_TRUE(saw_ssrc);
}

TEST(RTCStatsReportTest, IteratesInIdOrderAndRefusesDuplicateIds) {
  rtc::scoped_refptr<RTCStatsReport> report = RTCStatsReport::Create(1);
  EXPECT_TRUE(report->AddStats(
      std::make_unique<RTCIceCandidatePairStats>("RTCIceCandidatePair_b", 1)));
  EXPECT_TRUE(report->AddStats(std::make_unique<RTCMediaStreamTrackStats>(
      "RTCMediaStreamTrack_a", 1, "video")));
  // The same id is refused even though the object is new; the array size of 2 below confirms that
  // nothing was added.
  EXPECT_FALSE(report->AddStats(
      std::make_unique<RTCIceCandidatePairStats>("RTCIceCandidatePair_b", 1)));
  std::string order;
  for (const RTCStats& stats : *report)
    order += stats.type() + std::string(";");
  EXPECT_EQ("candidate-pair;track;", order);
  Json::Value json = Parse(report->ToJson());
  ASSERT_TRUE(json.isArray());
  EXPECT_EQ(2u, json.size());
  EXPECT_EQ("video", report->Get("RTCMediaStreamTrack_a")
                         ->cast_to<RTCMediaStreamTrackStats>()
                         .kind.ValueOrDefault(""));
  EXPECT_EQ(nullptr, report->Get("missing"));
}

}  // namespace
}  // namespace webrtc
