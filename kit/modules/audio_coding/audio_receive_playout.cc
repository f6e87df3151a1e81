/*
 * Takes one received stream from network packets to the mix: packets go into the jitter buffer,
 * and each mixer call pulls one 10 ms block, measures it, offers it to the sink and then scales
 * it. One lock guards the buffer and another the sink pointer; the first is released before the
 * sink is called, so a slow sink doesn't hold up arriving packets. The gain, playing flag and
 * level are atomics and need neither lock.
 */
#include "modules/audio_coding/audio_receive_playout.h"

#include "common_audio/include/audio_util.h"

#include <algorithm>
#include <limits>

namespace webrtc {

AudioReceivePlayout::AudioReceivePlayout(
    uint32_t ssrc,
    std::unique_ptr<AudioDecoder> decoder,
    const AudioJitterBuffer::Config& config)
    : ssrc_(ssrc), jitter_buffer_(std::move(decoder), config) {}

AudioReceivePlayout::~AudioReceivePlayout() = default;

bool AudioReceivePlayout::InsertPacket(uint32_t timestamp,
                                       int payload_type,
                                       rtc::ArrayView<const uint8_t> payload) {
  rtc::CritScope lock(&buffer_crit_);
  return jitter_buffer_.InsertPacket(timestamp, payload_type, payload);
}

void AudioReceivePlayout::SetSink(AudioTrackSinkInterface* sink) {
  rtc::CritScope lock(&sink_crit_);
  sink_ = sink;
}

namespace {

// NaN counts as silence.
double ClampGain(double gain) {
  // The comparison is false for NaN, so NaN gives 0 just as -2 does; 12 gives 10.
  return gain >= 0.0 ? std::min(gain, 10.0) : 0.0;
}

}  // namespace

void AudioReceivePlayout::SetGain(double gain) {
  gain_ = ClampGain(gain);
}

void AudioReceivePlayout::SetGainSource(std::function<double()> gain_source) {
  gain_source_ = std::move(gain_source);
}

void AudioReceivePlayout::SetPlaying(bool playing) {
  playing_ = playing;
}

AudioJitterBuffer::Stats AudioReceivePlayout::stats() const {
  rtc::CritScope lock(&buffer_crit_);
  return jitter_buffer_.stats();
}

AudioMixer::Source::AudioFrameInfo AudioReceivePlayout::GetAudioFrameWithInfo(
    int sample_rate_hz,
    size_t* channels,
    int16_t* samples) {
  bool muted = false;
  size_t count = 0;
  {
    rtc::CritScope lock(&buffer_crit_);
    // The buffer decodes at its own rate; the mix asks for the same.
    if (sample_rate_hz != 48000)
      return AudioFrameInfo::kError;
    jitter_buffer_.GetAudio(samples, &muted);
    *channels = jitter_buffer_.channels();
    count = jitter_buffer_.samples_per_block();
  }
  // Measured before the gain, so the volume doesn't change the reported level.
  audio_level_ = PeakLevel(samples, count);
  {
    // Held through OnData, so a SetSink on another thread can't return while the old sink is still
    // being called.
    rtc::CritScope lock(&sink_crit_);
    if (sink_ != nullptr && !muted) {
      sink_->OnData(samples, 16, sample_rate_hz, *channels, count / *channels);
    }
  }
  if (muted || !playing_)
    return AudioFrameInfo::kMuted;
  // Once a source is set, the value from SetGain is no longer used.
  const double gain = gain_source_ ? ClampGain(gain_source_()) : gain_.load();
  if (gain != 1.0) {
    for (size_t i = 0; i < count; ++i) {
      const double scaled = samples[i] * gain;
      // Clamped before the cast: 20000 at gain 2 is 40000, which becomes 32767 instead of
      // overflowing.
      samples[i] = static_cast<int16_t>(std::max(
          static_cast<double>(std::numeric_limits<int16_t>::min()),
          std::min(static_cast<double>(std::numeric_limits<int16_t>::max()),
                   scaled)));
    }
  }
  return AudioFrameInfo::kNormal;
}

}  // namespace webrtc
