#ifndef MODULES_AUDIO_MIXER_AUDIO_MIXER_H_
#define MODULES_AUDIO_MIXER_AUDIO_MIXER_H_

#include <cstddef>
#include <cstdint>

#include "rtc_base/ref_count.h"

namespace webrtc {

// Mixes the 10 ms blocks of every playing stream into one playout block.
class AudioMixer : public rtc::RefCountInterface {
 public:
  // Room a source may fill: 10 ms of stereo at 48 kHz.
  static constexpr size_t kMaxSamplesPerBlock = 480 * 2;

  class Source {
   public:
    enum class AudioFrameInfo { kNormal, kMuted, kError };

    // On the playout thread: 10 ms at |sample_rate_hz| into |samples|,
    // interleaved, with its channel count in |*channels| (1 or 2).
    virtual AudioFrameInfo GetAudioFrameWithInfo(int sample_rate_hz,
                                                 size_t* channels,
                                                 int16_t* samples) = 0;
    virtual int Ssrc() const = 0;

   protected:
    virtual ~Source() {}
  };

  // False when already added. RemoveSource waits for a mix in progress.
  virtual bool AddSource(Source* source) = 0;
  virtual void RemoveSource(Source* source) = 0;

  // 10 ms of |channels| (1 or 2) at |sample_rate_hz| into |out|.
  virtual void Mix(int sample_rate_hz, size_t channels, int16_t* out) = 0;

 protected:
  ~AudioMixer() override {}
};

}  // namespace webrtc

#endif  // MODULES_AUDIO_MIXER_AUDIO_MIXER_H_
