/*
 * Feeds 10 ms blocks of 16-bit audio to the audio processing module and checks what comes back,
 * which formats it refuses and how its configuration is derived. CreateApm builds a module with an
 * echo controller factory, while one test uses the bare builder to show the difference.
 * ProcessStream works in place, so the tests read the result from the block they passed in. The
 * multi-band test changes process-wide field trials and has to clear them when it ends.
 */
#include "modules/audio_processing/include/audio_processing.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "system_wrappers/include/field_trial.h"

namespace webrtc {
namespace {

// Having the factory is what gives the module an echo controller: the high-pass test finds one
// although its options turn echo cancellation off.
rtc::scoped_refptr<AudioProcessing> CreateApm(
    const AudioProcessing::Config& config) {
  EchoCanceller3Config aec3;
  aec3.ep_strength.bounded_erl = false;
  aec3.echo_audibility.use_stationary_properties = false;
  aec3.echo_removal_control.has_clock_drift = false;
  return AudioProcessingBuilder()
      .SetEchoControlFactory(std::make_unique<EchoCanceller3Factory>(aec3))
      .Create(config);
}

// The vector must not be empty, as the sum is divided by its size.
double Mean(const std::vector<int16_t>& samples) {
  double sum = 0;
  for (int16_t s : samples)
    sum += s;
  return sum / samples.size();
}

TEST(AudioProcessingTest, HighPassRemovesDcOnlyWhenAsked) {
  for (bool high_pass : {false, true}) {
    SCOPED_TRACE(high_pass);
    cricket::AudioOptions options;
    options.echo_cancellation = false;
    options.noise_suppression = false;
    options.auto_gain_control = false;
    options.highpass_filter = high_pass;
    rtc::scoped_refptr<AudioProcessing> apm =
        CreateApm(AudioProcessing::ConfigForOptions(options));
    ASSERT_TRUE(apm);
    EXPECT_TRUE(apm->has_echo_controller());
    std::vector<int16_t> block(480);
    for (int b = 0; b < 100; ++b) {
      // A 1 kHz tone on a constant offset of 6000. A block of 480 samples at 48 kHz holds exactly
      // ten periods, so the tone averages out and the mean is the offset. Counting from b * 480
      // keeps the phase continuous between blocks.
      for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<int16_t>(
            6000 + 2000 * std::sin(2 * M_PI * 1000 * (b * 480 + i) / 48000.0));
      // The render side gets the block first, while it still holds the input; ProcessStream then
      // overwrites it.
      apm->ProcessReverseStream(block.data(), 48000, 1);
      ASSERT_EQ(AudioProcessing::kNoError,
                apm->ProcessStream(block.data(), 48000, 1));
    }
    // Only the last of 100 blocks is measured, which gives the filter about a second to settle.
    if (high_pass) {
      EXPECT_LT(std::abs(Mean(block)), 500);
    } else {
      EXPECT_NEAR(6000, Mean(block), 100);
    }
  }
}

TEST(AudioProcessingTest, RejectsUnsupportedFormats) {
  rtc::scoped_refptr<AudioProcessing> apm =
      CreateApm(AudioProcessing::Config());
  ASSERT_TRUE(apm);
  // Room for the accepted cases: 480 samples for 48 kHz mono and 320 for 16 kHz stereo.
  std::vector<int16_t> block(441 * 2);
  const struct {
    int rate;
    size_t channels;
    bool ok;
  } cases[] = {{48000, 1, true},
               {16000, 2, true},
               {44100, 1, false},
               {48000, 3, false},
               {0, 1, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.ok, apm->ProcessStream(block.data(), c.rate, c.channels) ==
                        AudioProcessing::kNoError)
        << c.rate << " Hz, " << c.channels;
  }
  // Rate and channel count are valid here, so only the null pointer can be the reason for the
  // refusal.
  EXPECT_NE(AudioProcessing::kNoError, apm->ProcessStream(nullptr, 48000, 1));
}

TEST(AudioProcessingTest, DefaultsFollowAudioOptions) {
  // No option is set here, so the flags below show that an unset option counts as on.
  const AudioProcessing::Config config =
      AudioProcessing::ConfigForOptions(cricket::AudioOptions());
  EXPECT_TRUE(config.echo_canceller.enabled);
  EXPECT_TRUE(config.noise_suppression.enabled);
  EXPECT_TRUE(config.gain_controller1.enabled);
  EXPECT_TRUE(config.high_pass_filter.enabled);
  // Without an echo controller, echo cancellation stays off.
  rtc::scoped_refptr<AudioProcessing> plain =
      AudioProcessingBuilder().Create(config);
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->has_echo_controller());
}

TEST(AudioProcessingTest, MultiBandFollowsTheSwitch) {
  // The switch can only take multi-band away: 16000 Hz has none even without it, and the group
  // Disabled gives the same answer as no trial at all.
  const struct {
    const char* trials;
    int rate;
    bool multi_band;
  } cases[] = {
      {"", 48000, true},
      {"", 32000, true},
      {"", 16000, false},
      {"ZVRTC-DisableApmMultiBand/Disabled/", 48000, true},
      {"ZVRTC-DisableApmMultiBand/Enabled/", 48000, false},
      {"ZVRTC-DisableApmMultiBand/Enabled/", 32000, false},
  };
  for (const auto& c : cases) {
    field_trial::InitFieldTrialsFromString(c.trials);
    EXPECT_EQ(c.multi_band, SampleRateSupportsMultiBand(c.rate))
        << c.trials << " " << c.rate;
  }
  // The trial string is global to the process, so it is emptied here to keep later tests from
  // running with the last case's switch.
  field_trial::InitFieldTrialsFromString("");
}

}  // namespace
}  // namespace webrtc
