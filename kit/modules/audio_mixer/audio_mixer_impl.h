#ifndef MODULES_AUDIO_MIXER_AUDIO_MIXER_IMPL_H_
#define MODULES_AUDIO_MIXER_AUDIO_MIXER_IMPL_H_

#include <vector>

#include "api/scoped_refptr.h"
#include "modules/audio_mixer/audio_mixer.h"
#include "rtc_base/critical_section.h"

namespace webrtc {

// Sums every source's block (mono sources spread to both channels, stereo
// ones averaged for a mono output) and saturates to 16 bits.
class AudioMixerImpl : public AudioMixer {
 public:
  static rtc::scoped_refptr<AudioMixerImpl> Create();

  bool AddSource(Source* source) override;
  void RemoveSource(Source* source) override;
  void Mix(int sample_rate_hz, size_t channels, int16_t* out) override;

 protected:
  AudioMixerImpl();
  ~AudioMixerImpl() override;

 private:
  rtc::CriticalSection crit_;
  std::vector<Source*> sources_;
  std::vector<int32_t> sum_;
  std::vector<int16_t> block_;
};

}  // namespace webrtc

#endif  // MODULES_AUDIO_MIXER_AUDIO_MIXER_IMPL_H_
