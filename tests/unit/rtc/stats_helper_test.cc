// The statistics helper over reports built as the kit builds them.
#include "src/rtc/stats_helper.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/stats/rtcstats_objects.h"
#include "gtest/gtest.h"
#include "rtc_base/fake_clock.h"
#include "src/common/zv_track_internal.h"

namespace zelvo {
namespace {

using RecordPtr = std::shared_ptr<ZVTrackInternal>;

// Builds the record of a local video track. The reports carry local_id as their track_identifier,
// while track_id, here "t-" plus that id, is the key of the filled statistics.
RecordPtr LocalVideo(const std::string& local_id, std::vector<uint32_t> ssrcs) {
  auto record = std::make_shared<ZVTrackInternal>();
  ZVTrackInfo* info = record->GetTrackInfo();
  info->local_id = local_id;
  info->track_id = "t-" + local_id;
  info->kind = "video";
  info->side = kLocalRecords;
  info->ssrcs = std::move(ssrcs);
  return record;
}

// bytes and frames are running totals, not amounts per interval. fraction_lost runs from 0 to 1,
// so 0.1 is 10 %.
struct Outbound {
  uint32_t ssrc;
  uint64_t bytes;
  uint32_t frames;
  double fraction_lost;
  double rtt;
};

// A report with one sender track of `local_id` and its outbound streams.
rtc::scoped_refptr<const webrtc::RTCStatsReport> SenderReport(
    const std::string& local_id,
    const std::vector<Outbound>& streams,
    double available_bitrate = 0) {
  rtc::scoped_refptr<webrtc::RTCStatsReport> report =
      webrtc::RTCStatsReport::Create();
  // Links the two kinds of entry: outbound streams name this id, and the track entry carries
  // local_id, so a stream can be traced to its record.
  const std::string track_id = "RTCMediaStreamTrack_sender_" + local_id;
  auto track =
      std::make_unique<webrtc::RTCMediaStreamTrackStats>(track_id, 0, "video");
  track->track_identifier = local_id;
  track->remote_source = false;
  report->AddStats(std::move(track));
  for (const Outbound& stream : streams) {
    auto outbound = std::make_unique<webrtc::RTCOutboundRTPStreamStats>(
        "RTCOutboundRTPVideoStream_" + std::to_string(stream.ssrc), 0);
    outbound->ssrc = stream.ssrc;
    outbound->track_id = track_id;
    outbound->bytes_sent = stream.bytes;
    outbound->frames_sent = stream.frames;
    outbound->fraction_lost = stream.fraction_lost;
    outbound->goog_rtt = stream.rtt;
    report->AddStats(std::move(outbound));
  }
  // Without a bitrate the report has no candidate pair at all.
  if (available_bitrate > 0) {
    auto pair = std::make_unique<webrtc::RTCIceCandidatePairStats>("pair", 0);
    pair->available_outgoing_bitrate = available_bitrate;
    report->AddStats(std::move(pair));
  }
  return report;
}

class StatsHelperTest : public ::testing::Test {
 protected:
  // Time stands still until a test advances it, so the rates below come out exact.
  StatsHelperTest() { clock_.SetTimeMs(100000); }
  rtc::ScopedFakeClock clock_;
};

// Grades rise as the link gets worse, from 1 to 4. Round trip and loss can each raise the grade:
// 40 ms with 1 % is 1, 41 ms is 2, 10 ms with 6 % is 3. One grade goes to every record, so the 50
// ms track shares the 4 that the 120 ms track brings.
TEST_F(StatsHelperTest, GradesFollowTheThresholdsTable) {
  struct Case {
    std::vector<std::pair<int64_t, int32_t>> rtt_and_loss;
    int network_type;
    int grade;
  } cases[] = {
      {{{50, 0}, {120, 3}}, -1, 4},  // the worst track decides
      {{{90, 0}}, -1, 3},           {{{41, 0}}, -1, 2},
      {{{40, 1}}, -1, 1},           {{{10, 6}}, -1, 3},
      {{{10, 10}}, -1, 4},          {{{0, 0}}, 0, 4},  // no network
  };
  for (const Case& c : cases) {
    IUserTrackRecordCallback::RecordMap records;
    int n = 0;
    for (const auto& values : c.rtt_and_loss) {
      // Running ids keep the map keys apart; a repeated one would replace the earlier track.
      RecordPtr record = LocalVideo(std::to_string(n++), {});
      record->GetTrackInfo()->stats.rtt_ms = values.first;
      record->GetTrackInfo()->stats.send_loss_rate = values.second;
      records[record->GetTrackInfo()->local_id] = record;
    }
    // The bitrate is passed as text and ends up as a number in each record.
    UpdateNetworkGrade(records, "2500000", c.network_type);
    for (const auto& entry : records) {
      const ZVTrackStatistics& stats = entry.second->GetTrackInfo()->stats;
      EXPECT_EQ(c.grade, stats.uplink_grade) << c.rtt_and_loss[0].first;
      EXPECT_EQ(c.grade, stats.downlink_grade);
      EXPECT_EQ(2500000, stats.available_outgoing_bitrate);
    }
  }
}

TEST_F(StatsHelperTest, SimulcastLayersRatesAndLoss) {
  RecordPtr record = LocalVideo("v1", {11, 22, 33});
  IUserTrackRecordCallback::RecordMap records{{"v1", record}};
  // Rates need two reports: this one sets the baseline, and the next is compared with it over 3
  // seconds.
  UpdateTrackStatsFromReport(-1, records,
                             SenderReport("v1", {{11, 1000, 10, 0.1, 30},
                                                 {22, 2000, 10, 0.1, 30},
                                                 {33, 3000, 10, 0.1, 30}}),
                             true);
  const ZVTrackInfo* info = record->GetTrackInfo();
  // Three SSRCs but two layer entries: the third stream's figures are held in the track's own
  // stats.
  ASSERT_EQ(2u, info->layer_stats.size());
  // The loss waits for the block's first two seconds.
  EXPECT_EQ(0, info->stats.send_loss_rate);

  clock_.AdvanceTimeMs(3000);
  UpdateTrackStatsFromReport(
      -1, records,
      SenderReport("v1",
                   {{11, 1000 + 125000 * 3, 40, 0.1, 30},
                    {22, 2000 + 250000 * 3, 70, 0.1, 30},
                    {33, 3000 + 375000 * 3, 100, 0.1, 30}},
                   1e6),
      true);
  // 3 x 125000 more bytes in 3 s make 125000 x 8 = 1000000 bits a second; the other streams sent
  // two and three times that.
  EXPECT_EQ(1000000, info->layer_stats[0].bitrate_bps);
  EXPECT_EQ(2000000, info->layer_stats[1].bitrate_bps);
  EXPECT_EQ(3000000, info->stats.bitrate_bps);
  // Matches the third stream alone: (100 - 10) / 3 = 30. Adding the streams' 10, 20 and 30 would
  // give 60.
  EXPECT_EQ(30, info->stats.video.frame_rate);
  EXPECT_EQ(10, info->stats.send_loss_rate);
  EXPECT_EQ(30, info->stats.rtt_ms);
  EXPECT_EQ(4, info->stats.uplink_grade);  // 10 % loss is above 9

  std::map<std::string, std::list<ZVLocalVideoTrackStats>> stats;
  FillLocalVideoTrackStats({record.get()}, stats);
  const std::list<ZVLocalVideoTrackStats>& layers = stats["t-v1"];
  ASSERT_EQ(3u, layers.size());
  std::vector<int> profiles;
  for (const auto& layer : layers)
    profiles.push_back(layer.profile);
  // The order is not by quality: high comes first, then low and medium.
  EXPECT_EQ((std::vector<int>{kProfileHigh, kProfileLow, kProfileMedium}),
            profiles);
}

TEST_F(StatsHelperTest, CountersThatJumpOrGoBackGiveSaneRates) {
  RecordPtr record = LocalVideo("v1", {});
  IUserTrackRecordCallback::RecordMap records{{"v1", record}};
  // The record lists no SSRCs, and the stream is still credited to it.
  UpdateTrackStatsFromReport(
      -1, records, SenderReport("v1", {{5, 1ull << 40, 0, 0, 1}}), true);
  clock_.AdvanceTimeMs(1);
  UpdateTrackStatsFromReport(
      -1, records, SenderReport("v1", {{5, 1ull << 62, 0, 0, 1}}), true);
  // 2^62 bytes in 1 ms is past 64 bits once turned into bits a second, so the result has to stop
  // at the largest int32.
  EXPECT_EQ(INT32_MAX, record->GetTrackInfo()->stats.bitrate_bps);
  clock_.AdvanceTimeMs(1000);
  UpdateTrackStatsFromReport(-1, records,
                             SenderReport("v1", {{5, 10, 0, 0, 1}}), true);
  // The total fell from 2^62 to 10. An unsigned difference would wrap to a huge rate, so 0 is
  // expected.
  EXPECT_EQ(0, record->GetTrackInfo()->stats.bitrate_bps);
}

TEST_F(StatsHelperTest, ADisconnectedReportClearsRatesAndGrades) {
  RecordPtr record = LocalVideo("v1", {});
  IUserTrackRecordCallback::RecordMap records{{"v1", record}};
  UpdateTrackStatsFromReport(-1, records,
                             SenderReport("v1", {{5, 100, 1, 0, 20}}), true);
  clock_.AdvanceTimeMs(1000);
  // Connected, this pair of reports would give 1000 x 8 = 8000 bits a second and 30 frames a
  // second. The final false turns the rates to 0 and the round trip and grade to -1, which can't
  // be mistaken for a measured value.
  UpdateTrackStatsFromReport(-1, records,
                             SenderReport("v1", {{5, 1100, 31, 0, 20}}), false);
  const ZVTrackStatistics& stats = record->GetTrackInfo()->stats;
  EXPECT_EQ(0, stats.bitrate_bps);
  EXPECT_EQ(-1, stats.rtt_ms);
  EXPECT_EQ(-1, stats.uplink_grade);
  EXPECT_EQ(0, stats.video.frame_rate);
}

}  // namespace
}  // namespace zelvo
