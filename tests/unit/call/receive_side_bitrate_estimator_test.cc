#include "modules/congestion_controller/receive_side_bitrate_estimator.h"

#include "gtest/gtest.h"

namespace webrtc {
namespace {

struct RembCase {
  const char* name;
  int64_t bytes_per_second;
  uint8_t fraction_lost;
  absl::optional<int64_t> expected_bps;
};

class ReceiveSideBitrateEstimatorTest
    : public ::testing::TestWithParam<RembCase> {};

// One second of traffic after the first report.
TEST_P(ReceiveSideBitrateEstimatorTest, ReportsWhatTheTrafficJustifies) {
  const RembCase& c = GetParam();
  ReceiveSideBitrateEstimator estimator;
  EXPECT_FALSE(estimator.Update(1000, 0, 10000));
  // Too soon after the previous report.
  EXPECT_FALSE(estimator.Update(1000 + c.bytes_per_second / 10, 0, 10100));
  EXPECT_EQ(estimator.Update(1000 + c.bytes_per_second, c.fraction_lost, 11000),
            c.expected_bps);
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    ReceiveSideBitrateEstimatorTest,
    ::testing::Values(
        // 2 Mbps arriving, low loss: room to grow by half.
        RembCase{"LowLossGivesHeadroom", 250000, 0, 3000000},
        // A still picture at 80 kbps does not hold the sender down.
        RembCase{"QuietSenderKeepsTheFloor", 10000, 0, 1000000},
        // 2 Mbps with a quarter lost: cut by an eighth.
        RembCase{"HighLossCutsTheRate", 250000, 64, 1750000},
        RembCase{"HeavyLossOfLittleKeepsTheMinimum", 1000, 200, 50000},
        RembCase{"NothingArrivedSaysNothing", 0, 0, absl::nullopt}),
    [](const ::testing::TestParamInfo<RembCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace webrtc
