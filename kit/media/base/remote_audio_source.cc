/*
 * Fans decoded remote audio out to the attached sinks and holds the playout gain and the ended
 * state. OnData, AddSink and RemoveSink share sinks_crit_, while the volume observers have a list
 * and lock of their own, so a gain change does not wait for audio delivery. The gain and the ended
 * flag are atomics, read without either lock.
 */
#include "media/base/remote_audio_source.h"

#include <algorithm>

#include "rtc_base/ref_counted_object.h"

namespace webrtc {

// std::min takes its arguments by reference, so kMaxVolume needs storage; this definition supplies
// it where constexpr members are not implicitly inline.
constexpr double RemoteAudioSource::kMaxVolume;

rtc::scoped_refptr<RemoteAudioSource> RemoteAudioSource::Create() {
  return new rtc::RefCountedObject<RemoteAudioSource>();
}

RemoteAudioSource::RemoteAudioSource() = default;
RemoteAudioSource::~RemoteAudioSource() = default;

MediaSourceInterface::SourceState RemoteAudioSource::state() const {
  return ended_ ? kEnded : kLive;
}

bool RemoteAudioSource::remote() const {
  return true;
}

void RemoteAudioSource::SetVolume(double volume) {
  // NaN compares false both ways; treat it as silence.
  if (!(volume >= 0.0))
    volume = 0.0;
  volume = std::min(volume, kMaxVolume);
  volume_ = volume;
  std::vector<AudioObserver*> observers;
  {
    rtc::CritScope lock(&observers_crit_);
    observers = audio_observers_;
  }
  for (AudioObserver* observer : observers)
    observer->OnSetVolume(volume);
}

double RemoteAudioSource::volume() const {
  return volume_;
}

void RemoteAudioSource::RegisterAudioObserver(AudioObserver* observer) {
  rtc::CritScope lock(&observers_crit_);
  // A second registration is ignored, so an observer hears each change once and one unregister
  // call removes it.
  if (std::find(audio_observers_.begin(), audio_observers_.end(), observer) ==
      audio_observers_.end()) {
    audio_observers_.push_back(observer);
  }
}

void RemoteAudioSource::UnregisterAudioObserver(AudioObserver* observer) {
  rtc::CritScope lock(&observers_crit_);
  audio_observers_.erase(
      std::remove(audio_observers_.begin(), audio_observers_.end(), observer),
      audio_observers_.end());
}

void RemoteAudioSource::AddSink(AudioTrackSinkInterface* sink) {
  if (sink == nullptr)
    return;
  rtc::CritScope lock(&sinks_crit_);
  if (!IsAttached(sink))
    sinks_.push_back(sink);
}

void RemoteAudioSource::RemoveSink(AudioTrackSinkInterface* sink) {
  rtc::CritScope lock(&sinks_crit_);
  sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), sink), sinks_.end());
}

// Reads sinks_ without locking: callers already hold sinks_crit_.
bool RemoteAudioSource::IsAttached(AudioTrackSinkInterface* sink) const {
  return std::find(sinks_.begin(), sinks_.end(), sink) != sinks_.end();
}

void RemoteAudioSource::OnData(const void* audio_data,
                               int bits_per_sample,
                               int sample_rate,
                               size_t number_of_channels,
                               size_t number_of_frames) {
  // Held across delivery so that RemoveSink waits for it.
  rtc::CritScope lock(&sinks_crit_);
  // A sink may call RemoveSink from its own OnData, since the lock is recursive. That would
  // invalidate iterators into sinks_, hence the copy; IsAttached then skips sinks removed earlier
  // in this pass.
  const std::vector<AudioTrackSinkInterface*> sinks = sinks_;
  for (AudioTrackSinkInterface* sink : sinks) {
    if (IsAttached(sink)) {
      sink->OnData(audio_data, bits_per_sample, sample_rate, number_of_channels,
                   number_of_frames);
    }
  }
}

void RemoteAudioSource::SetEnded() {
  // exchange returns the previous value, so only the first call notifies, and observers that read
  // state() already see kEnded.
  if (ended_.exchange(true))
    return;
  FireOnChanged();
}

}  // namespace webrtc
