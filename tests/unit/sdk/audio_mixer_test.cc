/*
 * Checks the gain, channel-picking and mixing code on small blocks whose results can be worked out
 * by hand. The mixer tests pass Mix an array of input pointers, a parallel array of gains, a frame
 * count and an input count, then compare the output samples and the gain the call leaves behind.
 * That gain carries over from one Mix to the next, so the limiter test depends on the order of its
 * blocks.
 */
#include "src/sdk/audio_mixer.h"

#include <cstdint>
#include <vector>

#include "gtest/gtest.h"

namespace zelvo {
namespace {

TEST(ApplyGainTest, ScalesTruncatesAndClamps) {
  // Rows with 2.0 on 20000 and -20000 would reach 40000 and -40000, so they show both ends
  // clamping instead of wrapping.
  struct Case {
    float gain;
    int16_t in;
    int16_t out;
  } cases[] = {
      {1.0f, 12345, 12345},   {1.0000005f, 32767, 32767},
      {2.0f, 1000, 2000},     {2.0f, 20000, 32767},
      {2.0f, -20000, -32768}, {0.5f, 3, 1},  // 1.5 truncated toward zero
      {0.5f, -3, -1},         {0.0f, 1234, 0},
  };
  for (const Case& c : cases) {
    int16_t sample = c.in;
    ApplyGain(&sample, 1, c.gain);
    EXPECT_EQ(c.out, sample) << "gain " << c.gain << " on " << c.in;
  }
}

TEST(PickLeftChannelTest, TakesEverySecondSampleInPlace) {
  std::vector<int16_t> stereo = {1, -1, 2, -2, 3, -3};
  PickLeftChannel(stereo.data(), 3, stereo.data());
  EXPECT_EQ(1, stereo[0]);
  EXPECT_EQ(2, stereo[1]);
  EXPECT_EQ(3, stereo[2]);
}

TEST(AudioMixerTest, RefusesNothingToMix) {
  AudioMixer mixer(0);
  int16_t block[4] = {};
  int16_t* inputs[] = {block};
  // The array itself is valid here and only its single entry is null, which is enough for Mix to
  // refuse.
  int16_t* none[] = {nullptr};
  const float gains[] = {1.0f};
  EXPECT_FALSE(mixer.Mix(none, gains, 4, 1, block));
  EXPECT_FALSE(mixer.Mix(inputs, gains, 0, 1, block));
  EXPECT_FALSE(mixer.Mix(inputs, gains, 4, 0, block));
  EXPECT_FALSE(mixer.Mix(inputs, gains, 4, 1, nullptr));
}

TEST(AudioMixerTest, OneInputIsGainedAndCopied) {
  AudioMixer mixer(0);
  std::vector<int16_t> input = {100, -100, 30000};
  std::vector<int16_t> output(3);
  int16_t* inputs[] = {input.data()};
  const float gains[] = {2.0f};
  ASSERT_TRUE(mixer.Mix(inputs, gains, 3, 1, output.data()));
  EXPECT_EQ((std::vector<int16_t>{200, -200, 32767}), output);
  // 30000 at gain 2 is clipped to 32767 by the input's own gain, so the limiter sees no excess and
  // stays at 1.
  EXPECT_EQ(1.0f, mixer.gain());
}

TEST(AudioMixerTest, LimitsFullScaleSumsAndRecovers) {
  AudioMixer mixer(0);
  std::vector<int16_t> a(480, 32767);
  std::vector<int16_t> b(480, 32767);
  std::vector<int16_t> output(480);
  int16_t* inputs[] = {a.data(), b.data()};
  const float gains[] = {1.0f, 1.0f};
  ASSERT_TRUE(mixer.Mix(inputs, gains, 480, 2, output.data()));
  // The peak 65534 halves the gain; the output stays in 16 bits.
  EXPECT_EQ(32767, output[0]);
  // The recovery step already runs within the call that limited: 0.5 plus 1/32 of the missing 0.5
  // leaves 0.515625.
  EXPECT_FLOAT_EQ(0.5f + 0.5f * 0.03125f, mixer.gain());

  // Quiet blocks let it climb 1/32 of the way back each time.
  std::vector<int16_t> quiet(480, 100);
  int16_t* quiet_inputs[] = {quiet.data(), quiet.data()};
  // The block is scaled with the gain from before its own recovery step: 200 * 0.515625 = 103.125,
  // stored as 103. Only then does the gain rise to about 0.5308.
  const float before = mixer.gain();
  ASSERT_TRUE(mixer.Mix(quiet_inputs, gains, 480, 2, output.data()));
  EXPECT_EQ(static_cast<int16_t>(200 * before), output[0]);
  EXPECT_FLOAT_EQ(before + (1.0f - before) * 0.03125f, mixer.gain());
}

TEST(AudioMixerTest, MixesWithPerInputGainsAndGrowsForLongBlocks) {
  // The mixer is built with 4 but given 4000 samples, so the last sample is checked as well as the
  // first. Each is 1000 + 800 * 0.5 = 1400, below the limit.
  AudioMixer mixer(4);
  std::vector<int16_t> mic(4000, 1000);
  std::vector<int16_t> desktop(4000, 800);
  std::vector<int16_t> output(4000);
  int16_t* inputs[] = {mic.data(), desktop.data()};
  const float gains[] = {1.0f, 0.5f};
  ASSERT_TRUE(mixer.Mix(inputs, gains, 4000, 2, output.data()));
  EXPECT_EQ(1400, output[0]);
  EXPECT_EQ(1400, output[3999]);
  EXPECT_EQ(1.0f, mixer.gain());
}

}  // namespace
}  // namespace zelvo
