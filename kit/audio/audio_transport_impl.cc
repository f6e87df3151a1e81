/*
 * Moves 10 ms blocks of 16-bit audio between the device callbacks and the rest of the pipeline. A
 * captured block is checked and metered, then, under capture_crit_, remixed, resampled, run
 * through audio processing and handed to the registered sinks. The sink list and the scratch
 * buffers are touched only under that lock, so a new sink or send format waits for the block in
 * progress and applies from the next one. Playout does not take the lock: it fills the device's
 * buffer from the mixer and then shows the same samples to audio processing.
 */
#include "audio/audio_transport_impl.h"

#include <string.h>

#include <algorithm>

#include "common_audio/include/audio_util.h"
#include "rtc_base/logging.h"
#include "system_wrappers/include/field_trial.h"

namespace webrtc {
namespace {

constexpr int kForcedLowSendRateHz = 16000;
constexpr int kProcessingRates[] = {8000, 16000, 32000, 48000};

}  // namespace

AudioTransportImpl::AudioTransportImpl(rtc::scoped_refptr<AudioMixer> mixer,
                                       rtc::scoped_refptr<AudioProcessing> apm)
    : mixer_(mixer), apm_(apm) {}

AudioTransportImpl::~AudioTransportImpl() = default;

void AudioTransportImpl::AddCaptureSink(CaptureSink* sink) {
  rtc::CritScope lock(&capture_crit_);
  // Adding a sink twice keeps one entry, so it gets each block once and a single removal is
  // enough.
  if (std::find(capture_sinks_.begin(), capture_sinks_.end(), sink) ==
      capture_sinks_.end()) {
    capture_sinks_.push_back(sink);
  }
}

void AudioTransportImpl::RemoveCaptureSink(CaptureSink* sink) {
  // Capture holds this lock while it calls the sinks, so once it is acquired here no other thread
  // is still inside a delivery.
  rtc::CritScope lock(&capture_crit_);
  capture_sinks_.erase(
      std::remove(capture_sinks_.begin(), capture_sinks_.end(), sink),
      capture_sinks_.end());
}

void AudioTransportImpl::SetSendFormat(int send_sample_rate_hz,
                                       size_t send_num_channels) {
  rtc::CritScope lock(&capture_crit_);
  send_sample_rate_hz_ = send_sample_rate_hz;
  // Clamped to 1..2: 0 becomes 1, so a block is never remixed to no channels, and 6 becomes 2.
  send_num_channels_ =
      std::max<size_t>(1, std::min<size_t>(send_num_channels, 2));
}

int AudioTransportImpl::ProcessingRateHz(int device_rate_hz) const {
  int send_rate = send_sample_rate_hz_;
  if (field_trial::IsEnabled("ZVRTC-EnableForceLowSamplerate"))
    send_rate = kForcedLowSendRateHz;
  // A 44100 Hz device with a 48000 Hz send rate wants 44100 and gets 48000; with a 16000 Hz send
  // rate it gets 16000.
  const int wanted = std::min(device_rate_hz, send_rate);
  for (int rate : kProcessingRates) {
    if (rate >= wanted)
      return rate;
  }
  // Reached only when both rates exceed 48000, such as 96000 and 96000.
  return kProcessingRates[3];
}

int32_t AudioTransportImpl::RecordedDataIsAvailable(const void* audio_samples,
                                                    size_t number_of_frames,
                                                    size_t bytes_per_frame,
                                                    size_t number_of_channels,
                                                    uint32_t samples_per_sec,
                                                    uint32_t total_delay_ms,
                                                    int32_t clock_drift,
                                                    uint32_t current_mic_level,
                                                    bool key_pressed,
                                                    uint32_t& new_mic_level) {
  // Accepts only interleaved 16-bit mono or stereo in exact 10 ms blocks: 48000 Hz stereo must
  // come as 480 frames of 4 bytes. The buffer sizes below rely on this.
  if (audio_samples == nullptr || number_of_channels < 1 ||
      number_of_channels > 2 || bytes_per_frame != 2 * number_of_channels ||
      samples_per_sec == 0 || number_of_frames != samples_per_sec / 100) {
    return -1;
  }
  const int16_t* samples = static_cast<const int16_t*>(audio_samples);
  // Measured on the raw input, before remixing and processing, so the level is updated even when
  // the block is later dropped.
  capture_level_ = PeakLevel(samples, number_of_frames * number_of_channels);

  rtc::CritScope lock(&capture_crit_);
  // The smaller count wins, so a mono device stays mono for a stereo send format, and only stereo
  // to mono needs a downmix.
  const size_t channels = std::min(number_of_channels, send_num_channels_);
  remixed_.resize(number_of_frames * channels);
  if (channels == number_of_channels) {
    std::copy(samples, samples + remixed_.size(), remixed_.begin());
  } else {
    DownmixStereoToMono(samples, number_of_frames, remixed_.data());
  }

  const int rate = ProcessingRateHz(static_cast<int>(samples_per_sec));
  const size_t out_frames = static_cast<size_t>(rate / 100);
  processed_.resize(out_frames * channels);
  // At equal rates the resampler is skipped. Otherwise it must accept the rate pair and then fill
  // processed_ exactly: 10 ms of stereo from 48000 to 16000 Hz turns 960 samples into 320.
  if (rate == static_cast<int>(samples_per_sec)) {
    processed_ = remixed_;
  } else if (capture_resampler_.InitializeIfNeeded(
                 static_cast<int>(samples_per_sec), rate, channels) != 0 ||
             capture_resampler_.Resample(
                 remixed_.data(), remixed_.size(), processed_.data(),
                 processed_.size()) != static_cast<int>(processed_.size())) {
    RTC_LOG(LS_ERROR) << "webrtc::AudioTransportImpl cannot resample "
                      << samples_per_sec << " Hz to " << rate << " Hz";
    return -1;
  }

  if (apm_ != nullptr) {
    // The delay belongs to the block about to be processed, so it is set before ProcessStream.
    apm_->set_stream_delay_ms(static_cast<int>(total_delay_ms));
    apm_->ProcessStream(processed_.data(), rate, channels);
  }
  // The sinks share processed_, which the next block overwrites, so a sink must copy what it wants
  // to keep.
  for (CaptureSink* sink : capture_sinks_)
    sink->OnProcessedCapture(processed_.data(), out_frames, channels, rate);
  return 0;
}

int32_t AudioTransportImpl::NeedMorePlayData(size_t number_of_frames,
                                             size_t bytes_per_frame,
                                             size_t number_of_channels,
                                             uint32_t samples_per_sec,
                                             void* audio_samples,
                                             size_t& number_of_frames_out,
                                             int64_t* elapsed_time_ms,
                                             int64_t* ntp_time_ms) {
  // Cleared first, so a refused request reports no frames.
  number_of_frames_out = 0;
  if (audio_samples == nullptr || number_of_channels < 1 ||
      number_of_channels > 2 || number_of_frames != samples_per_sec / 100 ||
      number_of_frames * number_of_channels > AudioMixer::kMaxSamplesPerBlock) {
    return -1;
  }
  int16_t* out = static_cast<int16_t*>(audio_samples);
  if (mixer_ != nullptr) {
    mixer_->Mix(static_cast<int>(samples_per_sec), number_of_channels, out);
  } else {
    memset(out, 0, number_of_frames * number_of_channels * sizeof(int16_t));
  }
  // Done after mixing, so the echo canceller's reference is what the device is given, silence
  // included.
  if (apm_ != nullptr) {
    apm_->ProcessReverseStream(out, static_cast<int>(samples_per_sec),
                               number_of_channels);
  }
  number_of_frames_out = number_of_frames;
  // Both times are optional outputs; -1 is reported because no capture time is tracked for the
  // mix.
  if (elapsed_time_ms != nullptr)
    *elapsed_time_ms = -1;
  if (ntp_time_ms != nullptr)
    *ntp_time_ms = -1;
  return 0;
}

}  // namespace webrtc
