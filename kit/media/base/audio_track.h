#ifndef MEDIA_BASE_AUDIO_TRACK_H_
#define MEDIA_BASE_AUDIO_TRACK_H_

#include <string>

#include "api/media_stream_interface.h"
#include "api/scoped_refptr.h"
#include "media/base/media_stream_track.h"

namespace webrtc {

// An audio track over a local or remote source; sinks attach to the source.
// Any thread.
class AudioTrack : public MediaStreamTrack<AudioTrackInterface> {
 public:
  static rtc::scoped_refptr<AudioTrack> Create(
      const std::string& id,
      const rtc::scoped_refptr<AudioSourceInterface>& source);

  std::string kind() const override;
  AudioSourceInterface* GetSource() const override;
  void AddSink(AudioTrackSinkInterface* sink) override;
  void RemoveSink(AudioTrackSinkInterface* sink) override;

 protected:
  AudioTrack(const std::string& id,
             const rtc::scoped_refptr<AudioSourceInterface>& source);
  ~AudioTrack() override;

 private:
  const rtc::scoped_refptr<AudioSourceInterface> source_;
};

}  // namespace webrtc

#endif  // MEDIA_BASE_AUDIO_TRACK_H_
