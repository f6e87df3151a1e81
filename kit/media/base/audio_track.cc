/*
 * An audio track that passes its sinks on to the source and keeps no sink list itself.
 */
#include "media/base/audio_track.h"

#include "rtc_base/ref_counted_object.h"

namespace webrtc {

rtc::scoped_refptr<AudioTrack> AudioTrack::Create(
    const std::string& id,
    const rtc::scoped_refptr<AudioSourceInterface>& source) {
  // RefCountedObject supplies the reference counting that the returned scoped_refptr relies on.
  return new rtc::RefCountedObject<AudioTrack>(id, source);
}

AudioTrack::AudioTrack(const std::string& id,
                       const rtc::scoped_refptr<AudioSourceInterface>& source)
    : MediaStreamTrack<AudioTrackInterface>(id, source.get()),
      source_(source) {}

AudioTrack::~AudioTrack() = default;

std::string AudioTrack::kind() const {
  return kAudioKind;
}

AudioSourceInterface* AudioTrack::GetSource() const {
  // A borrowed pointer: the track's own reference keeps the source alive.
  return source_.get();
}

void AudioTrack::AddSink(AudioTrackSinkInterface* sink) {
  // Without a source the sink is silently ignored.
  if (source_ != nullptr)
    source_->AddSink(sink);
}

void AudioTrack::RemoveSink(AudioTrackSinkInterface* sink) {
  if (source_ != nullptr)
    source_->RemoveSink(sink);
}

}  // namespace webrtc
