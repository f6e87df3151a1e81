#include "modules/audio_mixer/audio_mixer_impl.h"

#include <algorithm>
#include <limits>

#include "rtc_base/ref_counted_object.h"

namespace webrtc {

constexpr size_t AudioMixer::kMaxSamplesPerBlock;

rtc::scoped_refptr<AudioMixerImpl> AudioMixerImpl::Create() {
  return new rtc::RefCountedObject<AudioMixerImpl>();
}

AudioMixerImpl::AudioMixerImpl()
    : sum_(kMaxSamplesPerBlock), block_(kMaxSamplesPerBlock) {}

AudioMixerImpl::~AudioMixerImpl() = default;

bool AudioMixerImpl::AddSource(Source* source) {
  rtc::CritScope lock(&crit_);
  if (std::find(sources_.begin(), sources_.end(), source) != sources_.end())
    return false;
  sources_.push_back(source);
  return true;
}

void AudioMixerImpl::RemoveSource(Source* source) {
  rtc::CritScope lock(&crit_);
  sources_.erase(std::remove(sources_.begin(), sources_.end(), source),
                 sources_.end());
}

void AudioMixerImpl::Mix(int sample_rate_hz, size_t channels, int16_t* out) {
  const size_t frames = static_cast<size_t>(sample_rate_hz / 100);
  const size_t out_samples = std::min(frames * channels, kMaxSamplesPerBlock);
  rtc::CritScope lock(&crit_);
  std::fill(sum_.begin(), sum_.begin() + out_samples, 0);
  for (Source* source : sources_) {
    size_t source_channels = 1;
    if (source->GetAudioFrameWithInfo(sample_rate_hz, &source_channels,
                                      block_.data()) !=
        Source::AudioFrameInfo::kNormal) {
      continue;
    }
    for (size_t i = 0; i < frames && i * channels < out_samples; ++i) {
      if (channels == source_channels) {
        for (size_t c = 0; c < channels; ++c)
          sum_[i * channels + c] += block_[i * channels + c];
      } else if (channels == 2) {
        sum_[2 * i] += block_[i];
        sum_[2 * i + 1] += block_[i];
      } else {
        // Integer average, as the frame operations down-mix.
        sum_[i] += (block_[2 * i] + block_[2 * i + 1]) / 2;
      }
    }
  }
  for (size_t i = 0; i < out_samples; ++i) {
    out[i] = static_cast<int16_t>(std::max<int32_t>(
        std::numeric_limits<int16_t>::min(),
        std::min<int32_t>(std::numeric_limits<int16_t>::max(), sum_[i])));
  }
}

}  // namespace webrtc
