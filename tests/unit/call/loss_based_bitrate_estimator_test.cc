/*
 * Drives a loss-based rate estimator with loss fractions and checks the target it ends on. The
 * parameterized test may set a REMB cap first, then sends ten equal reports and compares the final
 * target with a range. A separate test covers how far apart two decreases must be.
 */
#include "modules/congestion_controller/loss_based_bitrate_estimator.h"

#include "gtest/gtest.h"

namespace webrtc {
namespace {

struct LossCase {
  const char* name;
  // In 256ths, as RTCP report blocks carry it: 13 is about 5 %, 40 about 16 % and 128 is 50 %.
  uint8_t fraction_lost;
  int64_t remb_bps;  // -1: none
  int64_t expected_min_bps;
  int64_t expected_max_bps;
};

class LossBasedBitrateEstimatorTest
    : public ::testing::TestWithParam<LossCase> {};

// Ten reports a second apart, starting from 1 Mbps.
TEST_P(LossBasedBitrateEstimatorTest, FollowsTheReportedLoss) {
  const LossCase& c = GetParam();
  LossBasedBitrateEstimator estimator;
  if (c.remb_bps > 0)
    estimator.OnRemb(c.remb_bps);
  for (int i = 0; i < 10; ++i)
    estimator.OnReportBlock(c.fraction_lost, 1000 * (i + 1));
  EXPECT_GE(estimator.target_bps(), c.expected_min_bps);
  EXPECT_LE(estimator.target_bps(), c.expected_max_bps);
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    LossBasedBitrateEstimatorTest,
    ::testing::Values(
        // 1.08^10 of the start.
        LossCase{"NoLossGrows", 0, -1, 2100000, 2200000},
        LossCase{"ModerateLossHolds", 13, -1, 1000000, 1000000},
        // 0.75^10 of the start is below the floor.
        LossCase{"HeavyLossShrinks", 128, -1, 100000, 100000},
        LossCase{"RembCapsGrowth", 0, 600000, 600000, 600000},
        LossCase{"ShortLossShrinksMildly", 40, -1, 400000, 500000}),
    [](const ::testing::TestParamInfo<LossCase>& info) {
      return std::string(info.param.name);
    });

TEST(LossBasedBitrateEstimatorDecreaseTest, AtMostOnceEveryThreeHundredMs) {
  LossBasedBitrateEstimator estimator;
  estimator.OnReportBlock(128, 1000);
  const int64_t after_first = estimator.target_bps();
  estimator.OnReportBlock(128, 1100);
  EXPECT_EQ(estimator.target_bps(), after_first);
  // Exactly 300 ms after the first cut is late enough, and the ignored report at 1100 did not
  // restart the interval.
  estimator.OnReportBlock(128, 1300);
  EXPECT_LT(estimator.target_bps(), after_first);
}

}  // namespace
}  // namespace webrtc
