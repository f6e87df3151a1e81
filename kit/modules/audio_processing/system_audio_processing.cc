/*
 * Runs 10 ms blocks of 16-bit interleaved audio through a library that works on one float plane
 * per channel. Both stream directions first go through LoadPlanes, which checks the format and
 * fills the shared planes; capture then writes the processed planes back over the caller's
 * samples, while render only feeds the library. The lock is held from loading to the last use of
 * the planes, since both directions reuse them.
 */
#include "modules/audio_processing/system_audio_processing.h"

#include <algorithm>
#include <cmath>

#include "rtc_base/logging.h"
#include "rtc_base/ref_counted_object.h"

namespace webrtc {
namespace {

bool SupportedRate(int sample_rate_hz) {
  return sample_rate_hz == 8000 || sample_rate_hz == 16000 ||
         sample_rate_hz == 32000 || sample_rate_hz == 48000;
}

ApmLibrary::Features FeaturesOf(const AudioProcessing::Config& config,
                                bool has_echo_controller) {
  ApmLibrary::Features features;
  // Asking for echo cancellation is not enough: without an installed echo controller the feature
  // stays off, though GetConfig still reports it as enabled.
  features.echo_cancellation =
      config.echo_canceller.enabled && has_echo_controller;
  features.noise_suppression = config.noise_suppression.enabled;
  features.gain_control = config.gain_controller1.enabled;
  features.high_pass_filter = config.high_pass_filter.enabled;
  return features;
}

}  // namespace

rtc::scoped_refptr<SystemAudioProcessing> SystemAudioProcessing::Create(
    std::unique_ptr<ApmLibrary> library,
    bool has_echo_controller,
    const Config& config) {
  if (library == nullptr)
    return nullptr;
  return new rtc::RefCountedObject<SystemAudioProcessing>(
      std::move(library), has_echo_controller, config);
}

SystemAudioProcessing::SystemAudioProcessing(
    std::unique_ptr<ApmLibrary> library,
    bool has_echo_controller,
    const Config& config)
    : library_(std::move(library)), has_echo_controller_(has_echo_controller) {
  // A virtual call from a constructor runs this class's own version; the members it uses are
  // already initialised here.
  ApplyConfig(config);
}

SystemAudioProcessing::~SystemAudioProcessing() = default;

void SystemAudioProcessing::ApplyConfig(const Config& config) {
  rtc::CritScope lock(&crit_);
  // Stored before the library answers, so GetConfig returns what was asked for even when Configure
  // refuses part of it.
  config_ = config;
  if (!library_->Configure(FeaturesOf(config, has_echo_controller_))) {
    RTC_LOG(LS_WARNING) << "webrtc::AudioProcessing the library refused "
                        << "part of the configuration";
  }
}

AudioProcessing::Config SystemAudioProcessing::GetConfig() const {
  rtc::CritScope lock(&crit_);
  return config_;
}

bool SystemAudioProcessing::has_echo_controller() const {
  return has_echo_controller_;
}

bool SystemAudioProcessing::LoadPlanes(const int16_t* samples,
                                       int sample_rate_hz,
                                       size_t num_channels) {
  if (samples == nullptr || !SupportedRate(sample_rate_hz) ||
      num_channels < 1 || num_channels > 2) {
    return false;
  }
  // Samples per channel in 10 ms: 48000 Hz gives 480, 8000 Hz gives 80.
  const size_t frames = static_cast<size_t>(sample_rate_hz / 100);
  planes_.resize(num_channels);
  plane_pointers_.resize(num_channels);
  for (size_t c = 0; c < num_channels; ++c) {
    planes_[c].resize(frames);
    // Taken again on each call, because a resize may move the plane's storage.
    plane_pointers_[c] = planes_[c].data();
    // In stereo, frame 3 of channel 1 is samples[7]. Dividing by 32768 maps -32768 to exactly -1.0
    // and keeps 32767 just below 1.0.
    for (size_t i = 0; i < frames; ++i)
      planes_[c][i] = samples[i * num_channels + c] / 32768.f;
  }
  return true;
}

int SystemAudioProcessing::ProcessStream(int16_t* samples,
                                         int sample_rate_hz,
                                         size_t num_channels) {
  rtc::CritScope lock(&crit_);
  if (!LoadPlanes(samples, sample_rate_hz, num_channels))
    return kBadParameterError;
  const size_t frames = static_cast<size_t>(sample_rate_hz / 100);
  const int result = library_->ProcessCapture(plane_pointers_.data(), frames,
                                              sample_rate_hz, num_channels);
  // On an error the caller's samples are left as they came in.
  if (result != kNoError)
    return result;
  for (size_t c = 0; c < num_channels; ++c) {
    for (size_t i = 0; i < frames; ++i) {
      // The library's output may exceed full scale; without the clamp the cast to int16_t could
      // overflow. A value of 1.2 becomes 32767 and -1.2 becomes -32767.
      const float value = std::max(-1.f, std::min(1.f, planes_[c][i]));
      samples[i * num_channels + c] =
          static_cast<int16_t>(std::lrintf(value * 32767.f));
    }
  }
  return kNoError;
}

int SystemAudioProcessing::ProcessReverseStream(const int16_t* samples,
                                                int sample_rate_hz,
                                                size_t num_channels) {
  rtc::CritScope lock(&crit_);
  if (!LoadPlanes(samples, sample_rate_hz, num_channels))
    return kBadParameterError;
  return library_->ProcessRender(plane_pointers_.data(),
                                 static_cast<size_t>(sample_rate_hz / 100),
                                 sample_rate_hz, num_channels);
}

int SystemAudioProcessing::set_stream_delay_ms(int delay_ms) {
  rtc::CritScope lock(&crit_);
  return library_->SetStreamDelayMs(delay_ms);
}

}  // namespace webrtc
