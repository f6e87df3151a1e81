/*
 * Turns audio options into a processing config and builds the object behind the AudioProcessing
 * interface. The builder collects an optional echo control factory, then Create loads the
 * processing library and hands it, with the config, to SystemAudioProcessing. A failed load is
 * logged and gives null, so callers have to test the result.
 */
#include "modules/audio_processing/include/audio_processing.h"

#include "modules/audio_processing/system_audio_processing.h"
#include "rtc_base/logging.h"
#include "system_wrappers/include/field_trial.h"

namespace webrtc {

bool SampleRateSupportsMultiBand(int sample_rate_hz) {
  return (sample_rate_hz == 32000 || sample_rate_hz == 48000) &&
         !field_trial::IsEnabled("ZVRTC-DisableApmMultiBand");
}

// Value-initialises the const config; "= default" would leave it default-
// initialised, which clang refuses for a const member.
EchoCanceller3Factory::EchoCanceller3Factory()
    : EchoCanceller3Factory(EchoCanceller3Config()) {}

EchoCanceller3Factory::EchoCanceller3Factory(const EchoCanceller3Config& config)
    : config_(config) {}

AudioProcessing::Config AudioProcessing::ConfigForOptions(
    const cricket::AudioOptions& options) {
  // WithDefaults has to come first: the four fields below are dereferenced without a test, so each
  // must hold a value by then.
  const cricket::AudioOptions applied = options.WithDefaults();
  Config config;
  config.echo_canceller.enabled = *applied.echo_cancellation;
  config.noise_suppression.enabled = *applied.noise_suppression;
  config.gain_controller1.enabled = *applied.auto_gain_control;
  config.high_pass_filter.enabled = *applied.highpass_filter;
  return config;
}

AudioProcessingBuilder::AudioProcessingBuilder() = default;
AudioProcessingBuilder::~AudioProcessingBuilder() = default;

AudioProcessingBuilder& AudioProcessingBuilder::SetEchoControlFactory(
    std::unique_ptr<EchoControlFactory> echo_control_factory) {
  echo_control_factory_ = std::move(echo_control_factory);
  return *this;
}

rtc::scoped_refptr<AudioProcessing> AudioProcessingBuilder::Create() {
  return Create(AudioProcessing::Config());
}

rtc::scoped_refptr<AudioProcessing> AudioProcessingBuilder::Create(
    const AudioProcessing::Config& config) {
  std::unique_ptr<ApmLibrary> library = ApmLibrary::Create();
  if (library == nullptr) {
    RTC_LOG(LS_ERROR) << "webrtc::AudioProcessingBuilder::Create "
                      << "cannot load the audio processing library";
    return nullptr;
  }
  // Only the presence of a factory is passed on, as a bool. The builder keeps the factory, so a
  // later Create gives the same answer but calls ApmLibrary::Create again.
  return SystemAudioProcessing::Create(
      std::move(library), echo_control_factory_ != nullptr, config);
}

}  // namespace webrtc
