#include "demo/core/stats_lines.h"

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "tests/demo/mock_client.h"

namespace zvdemo_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::NiceMock;

TEST(StatsLinesTest, OneLinePerSendingOrReceivingStreamInOrder) {
  NiceMock<MockClient> client;
  client.local_audio_stats = {{"la-2", {32000, 40, 1}}, {"la-1", {0, 0, 0}}};
  client.local_video_stats = {{"lv-1",
                               {{zelvo::kProfileHigh, 30, 1500000, 20, 2},
                                {zelvo::kProfileMedium, 15, 0, 20, 0},
                                {zelvo::kProfileLow, 15, 150000, 21, 3}}}};
  client.remote_audio_stats = {{"ra-1", {31000, 4}}};
  client.remote_video_stats = {
      {"rv-2", {zelvo::kProfileLow, 12, 90000, 5}},
      {"rv-1", {static_cast<zelvo::ZVTrackProfile>(7), 25, 800000, 0}}};

  EXPECT_THAT(
      zvdemo::CollectStatsLines(&client),
      ElementsAre(
          "[发布]TrackId:la-2, 码率:32000 bps ,丢包率:1, rtt:40",
          "[发布]TrackId:lv-1, 帧率:30 ,码率:1500000 bps, 丢包率:2, rtt:20, "
          "profile:high",
          "[发布]TrackId:lv-1, 帧率:15 ,码率:150000 bps, 丢包率:3, rtt:21, "
          "profile:low",
          "[订阅]TrackId:ra-1, 码率:31000 bps ,丢包率:4",
          "[订阅]TrackId:rv-1, 帧率:25 ,码率:800000 bps, 丢包率:0, profile:",
          "[订阅]TrackId:rv-2, 帧率:12 ,码率:90000 bps, 丢包率:5, "
          "profile:low"));
}

TEST(StatsLinesTest, NothingToShowWithoutClientOrStatistics) {
  NiceMock<MockClient> client;
  EXPECT_THAT(zvdemo::CollectStatsLines(&client), IsEmpty());
  EXPECT_THAT(zvdemo::CollectStatsLines(nullptr), IsEmpty());
}

}  // namespace
}  // namespace zvdemo_test
