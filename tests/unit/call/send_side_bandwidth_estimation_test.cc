#include "modules/bitrate_controller/send_side_bandwidth_estimation.h"

#include <vector>

#include "gtest/gtest.h"
#include "system_wrappers/include/clock.h"
#include "system_wrappers/include/field_trial.h"

namespace webrtc {
namespace {

constexpr uint8_t k5Percent = 13;
constexpr uint8_t k15Percent = 38;
constexpr uint8_t k25Percent = 64;
constexpr uint8_t k45Percent = 115;

class Estimator {
 public:
  explicit Estimator(int64_t start_bps)
      : clock_(1000000000), estimator_(&clock_, Limits(start_bps)) {}

  // One report every `step_ms`, `count` times; the rate after each.
  std::vector<int64_t> Reports(uint8_t fraction_lost,
                               int count,
                               int64_t step_ms = 1000,
                               int64_t rtt_ms = 0) {
    std::vector<int64_t> rates;
    for (int i = 0; i < count; ++i) {
      clock_.AdvanceTimeMilliseconds(step_ms);
      estimator_.UpdateReceiverBlock(fraction_lost, rtt_ms);
      rates.push_back(estimator_.target_bps());
    }
    return rates;
  }

  SimulatedClock clock_;
  SendSideBandwidthEstimation estimator_;

 private:
  static SendSideBandwidthEstimation::Limits Limits(int64_t start_bps) {
    SendSideBandwidthEstimation::Limits limits;
    limits.start_bps = start_bps;
    return limits;
  }
};

int64_t Cut(int64_t bps, uint8_t fraction_lost) {
  return bps * (512 - fraction_lost) / 512;
}

TEST(SendSideBandwidthEstimationTest, LossCategories) {
  struct Case {
    float fraction;
    int category;
  } cases[] = {{0.0f, 40},  {0.05f, 40}, {0.10f, 10},  {0.19f, 10}, {0.20f, 20},
               {0.29f, 20}, {0.30f, 30}, {0.399f, 30}, {0.40f, 40}, {0.9f, 40}};
  for (const Case& c : cases) {
    EXPECT_EQ(SendSideBandwidthEstimation::LossCategory(c.fraction), c.category)
        << c.fraction;
  }
}

// Low rates under moderate loss grow, at most once a second; above the
// band they are cut instead.
TEST(SendSideBandwidthEstimationTest, ModerateLossAtLowRatesForcesGrowth) {
  Estimator low(600000);
  const std::vector<int64_t> rates = low.Reports(k15Percent, 2, 1000);
  EXPECT_EQ(rates[0], 600000 * 108 / 100 + 1000);
  EXPECT_GT(rates[1], rates[0]);
  // Half a second later: not yet again.
  EXPECT_EQ(low.Reports(k15Percent, 1, 500)[0], rates[1]);

  Estimator high(900000);
  EXPECT_EQ(high.Reports(k15Percent, 1)[0], Cut(900000, k15Percent));
}

// 10..19 % loss above 800 kbps: four cuts in one stretch of such loss; a
// report of another class ends the stretch and the count starts again.
TEST(SendSideBandwidthEstimationTest, TenToNineteenPercentCutsAreRationed) {
  Estimator estimator(2000000);
  int64_t expected = 2000000;
  const std::vector<int64_t> rates = estimator.Reports(k15Percent, 6);
  for (int i = 0; i < 4; ++i) {
    expected = Cut(expected, k15Percent);
    EXPECT_EQ(rates[i], expected) << i;
  }
  EXPECT_EQ(rates[4], expected);
  EXPECT_EQ(rates[5], expected);
  // 5 % holds the rate and ends the stretch.
  EXPECT_EQ(estimator.Reports(k5Percent, 1)[0], expected);
  EXPECT_EQ(estimator.Reports(k15Percent, 1)[0], Cut(expected, k15Percent));
}

// 20..29 % loss: above 1000 kbps every due cut applies and resets the
// count; between 500 and 1000 kbps three more are allowed.
TEST(SendSideBandwidthEstimationTest, TwentyPercentCutsResetAboveOneMbps) {
  Estimator estimator(1200000);
  std::vector<int64_t> rates = estimator.Reports(k25Percent, 6);
  int64_t expected = 1200000;
  int cuts = 0;
  for (int64_t rate : rates) {
    if (rate < expected) {
      EXPECT_EQ(rate, Cut(expected, k25Percent));
      expected = rate;
      ++cuts;
    }
  }
  // 1200 (unlimited) -> 1050 (unlimited) -> 918, 803, 702 (three) -> hold.
  EXPECT_EQ(cuts, 5);
  EXPECT_EQ(rates.back(), expected);
  EXPECT_LT(expected, 1000000);
}

TEST(SendSideBandwidthEstimationTest, HeavyLossCutsToTwoHundredKbpsAtLeast) {
  Estimator low(150000);
  EXPECT_EQ(low.Reports(k45Percent, 3).back(), 150000);
  Estimator above(220000);
  EXPECT_EQ(above.Reports(k45Percent, 1)[0], 200000);
}

TEST(SendSideBandwidthEstimationTest, LossBetweenThresholdsHolds) {
  Estimator estimator(1000000);
  EXPECT_EQ(estimator.Reports(k5Percent, 5).back(), 1000000);
}

// Cuts are at least the decrease interval plus the round trip apart: 300 ms,
// or 2 s in the encoder's quality mode.
TEST(SendSideBandwidthEstimationTest, DecreaseIntervalFollowsQualityMode) {
  for (bool quality_mode : {false, true}) {
    SCOPED_TRACE(quality_mode);
    field_trial::InitFieldTrialsFromString(
        quality_mode ? "ZVRTC-Encoder-RC-QUALITY-MODE/Enabled/" : nullptr);
    Estimator estimator(3000000);
    field_trial::InitFieldTrialsFromString(nullptr);
    const int64_t interval_ms = quality_mode ? 2000 : 300;
    const int64_t rtt_ms = 100;
    // Reports every 100 ms: a cut each time one is due.
    const std::vector<int64_t> rates =
        estimator.Reports(k45Percent, 50, 100, rtt_ms);
    std::vector<int> cut_at;
    int64_t last = 3000000;
    for (size_t i = 0; i < rates.size(); ++i) {
      if (rates[i] < last)
        cut_at.push_back(static_cast<int>(i));
      last = rates[i];
    }
    ASSERT_GE(cut_at.size(), 2u);
    for (size_t i = 1; i < cut_at.size(); ++i) {
      EXPECT_GE((cut_at[i] - cut_at[i - 1]) * 100, interval_ms + rtt_ms);
      EXPECT_LT((cut_at[i] - cut_at[i - 1] - 1) * 100, interval_ms + rtt_ms);
    }
  }
}

TEST(SendSideBandwidthEstimationTest, ReceiverAndDelayEstimatesCap) {
  Estimator estimator(1000000);
  estimator.Reports(0, 3);
  estimator.estimator_.UpdateReceiverEstimate(700000);
  EXPECT_EQ(estimator.estimator_.target_bps(), 700000);
  estimator.estimator_.UpdateDelayBasedEstimate(500000);
  EXPECT_EQ(estimator.estimator_.target_bps(), 500000);
  estimator.estimator_.UpdateDelayBasedEstimate(0);
  estimator.estimator_.UpdateReceiverEstimate(0);
  EXPECT_GT(estimator.Reports(0, 1)[0], 500000);
}

// Before loss shows, in the first two seconds, a higher receiver estimate
// raises the start rate; later it only caps.
TEST(SendSideBandwidthEstimationTest, StartPhaseTakesTheReceiverEstimate) {
  Estimator early(300000);
  early.Reports(0, 1, 500);
  early.estimator_.UpdateReceiverEstimate(2000000);
  EXPECT_EQ(early.estimator_.target_bps(), 2000000);

  Estimator late(300000);
  late.Reports(0, 3);
  late.estimator_.UpdateReceiverEstimate(2000000);
  EXPECT_LT(late.estimator_.target_bps(), 500000);
}

TEST(SendSideBandwidthEstimationTest, BacksOffWithoutFeedbackAndOnLongRtt) {
  Estimator silent(1000000);
  silent.Reports(k5Percent, 1);
  // Within the loss report's life the rate holds.
  silent.clock_.AdvanceTimeMilliseconds(5000);
  silent.estimator_.UpdateEstimate();
  EXPECT_EQ(silent.estimator_.target_bps(), 1000000);
  silent.clock_.AdvanceTimeMilliseconds(1500);
  silent.estimator_.UpdateEstimate();
  EXPECT_EQ(silent.estimator_.target_bps(), 800000);
  // At most once a second.
  silent.clock_.AdvanceTimeMilliseconds(500);
  silent.estimator_.UpdateEstimate();
  EXPECT_EQ(silent.estimator_.target_bps(), 800000);
  silent.clock_.AdvanceTimeMilliseconds(600);
  silent.estimator_.UpdateEstimate();
  EXPECT_EQ(silent.estimator_.target_bps(), 640000);

  Estimator far(1000000);
  const std::vector<int64_t> rates = far.Reports(0, 3, 200, 4000);
  EXPECT_EQ(rates[0], 500000);
  EXPECT_EQ(rates[1], 500000);
  EXPECT_EQ(rates[2], 250000);
}

}  // namespace
}  // namespace webrtc
