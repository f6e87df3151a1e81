#ifndef MEDIA_BASE_LOCAL_AUDIO_SOURCE_H_
#define MEDIA_BASE_LOCAL_AUDIO_SOURCE_H_

#include "api/audio_options.h"
#include "api/media_stream_interface.h"
#include "api/notifier.h"
#include "api/scoped_refptr.h"

namespace webrtc {

// The source of a local audio track: the capture options. The captured PCM
// itself flows from the audio device module to the send streams.
class LocalAudioSource : public Notifier<AudioSourceInterface> {
 public:
  // Unset options take the kit's defaults.
  static rtc::scoped_refptr<LocalAudioSource> Create(
      const cricket::AudioOptions& options);

  SourceState state() const override;
  bool remote() const override;
  const cricket::AudioOptions options() const override;

 protected:
  explicit LocalAudioSource(const cricket::AudioOptions& options);
  ~LocalAudioSource() override;

 private:
  const cricket::AudioOptions options_;
};

}  // namespace webrtc

#endif  // MEDIA_BASE_LOCAL_AUDIO_SOURCE_H_
