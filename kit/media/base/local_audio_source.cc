/*
 * Holds a local source's audio options, fixed at creation, and reports the source as live and not
 * remote.
 */
#include "media/base/local_audio_source.h"

#include "rtc_base/ref_counted_object.h"

namespace webrtc {

rtc::scoped_refptr<LocalAudioSource> LocalAudioSource::Create(
    const cricket::AudioOptions& options) {
  return new rtc::RefCountedObject<LocalAudioSource>(options);
}

// Defaults are filled in once here, so options() returns the completed set rather than the
// caller's.
LocalAudioSource::LocalAudioSource(const cricket::AudioOptions& options)
    : options_(options.WithDefaults()) {}

LocalAudioSource::~LocalAudioSource() = default;

MediaSourceInterface::SourceState LocalAudioSource::state() const {
  return kLive;
}

bool LocalAudioSource::remote() const {
  return false;
}

const cricket::AudioOptions LocalAudioSource::options() const {
  return options_;
}

}  // namespace webrtc
