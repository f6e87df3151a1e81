#ifndef MODULES_AUDIO_CODING_AUDIO_RECEIVE_PLAYOUT_H_
#define MODULES_AUDIO_CODING_AUDIO_RECEIVE_PLAYOUT_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "api/array_view.h"
#include "api/audio_codecs/audio_decoder.h"
#include "api/media_stream_interface.h"
#include "modules/audio_coding/audio_jitter_buffer.h"
#include "modules/audio_mixer/audio_mixer.h"
#include "rtc_base/critical_section.h"

namespace webrtc {

// One received audio stream on its way to playout: packets from the
// network into its jitter buffer, and on the playout thread 10 ms blocks
// out to the stream's sink (the remote track's source) and, scaled by the
// stream's gain, into the mix. A stream that is not playing still reaches
// its sink but adds nothing to the mix.
class AudioReceivePlayout : public AudioMixer::Source {
 public:
  AudioReceivePlayout(uint32_t ssrc,
                      std::unique_ptr<AudioDecoder> decoder,
                      const AudioJitterBuffer::Config& config);
  ~AudioReceivePlayout() override;

  // Network side.
  bool InsertPacket(uint32_t timestamp,
                    int payload_type,
                    rtc::ArrayView<const uint8_t> payload);

  // Not owned; null detaches. Called on the playout thread.
  void SetSink(AudioTrackSinkInterface* sink);
  // Playout gain, 0..10.
  void SetGain(double gain);
  // Where the gain comes from instead, read for every block (the remote
  // track's volume); set before the stream joins the mix.
  void SetGainSource(std::function<double()> gain_source);
  void SetPlaying(bool playing);

  // Level of the last block, 0..32767.
  int audio_level() const { return audio_level_; }
  AudioJitterBuffer::Stats stats() const;

  AudioFrameInfo GetAudioFrameWithInfo(int sample_rate_hz,
                                       size_t* channels,
                                       int16_t* samples) override;
  int Ssrc() const override { return static_cast<int>(ssrc_); }

 private:
  const uint32_t ssrc_;
  mutable rtc::CriticalSection buffer_crit_;
  AudioJitterBuffer jitter_buffer_;
  rtc::CriticalSection sink_crit_;
  AudioTrackSinkInterface* sink_ = nullptr;
  std::atomic<double> gain_{1.0};
  std::function<double()> gain_source_;
  std::atomic<bool> playing_{true};
  std::atomic<int> audio_level_{0};
};

}  // namespace webrtc

#endif  // MODULES_AUDIO_CODING_AUDIO_RECEIVE_PLAYOUT_H_
