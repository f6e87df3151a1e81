/*
 * Keeps the audio and video tracks of a named stream in two separate lists behind one lock. The
 * getters and finders return copies made under that lock, so a caller can go on using them while
 * the lists change. Adding and removing run through two shared templates, which change a list
 * under the lock and tell the observers after releasing it.
 */
#include "pc/media_stream.h"

#include <algorithm>

#include "rtc_base/ref_counted_object.h"

namespace webrtc {
namespace {

// Returns a counted reference, so the track found outlives the lock its caller holds.
template <typename Vector>
typename Vector::value_type FindTrack(const Vector& tracks,
                                      const std::string& track_id) {
  for (const auto& track : tracks) {
    if (track->id() == track_id)
      return track;
  }
  return nullptr;
}

}  // namespace

rtc::scoped_refptr<MediaStream> MediaStream::Create(const std::string& id) {
  return new rtc::RefCountedObject<MediaStream>(id);
}

MediaStream::MediaStream(const std::string& id) : id_(id) {}

AudioTrackVector MediaStream::GetAudioTracks() {
  rtc::CritScope lock(&lock_);
  return audio_tracks_;
}

VideoTrackVector MediaStream::GetVideoTracks() {
  rtc::CritScope lock(&lock_);
  return video_tracks_;
}

rtc::scoped_refptr<AudioTrackInterface> MediaStream::FindAudioTrack(
    const std::string& track_id) {
  rtc::CritScope lock(&lock_);
  return FindTrack(audio_tracks_, track_id);
}

rtc::scoped_refptr<VideoTrackInterface> MediaStream::FindVideoTrack(
    const std::string& track_id) {
  rtc::CritScope lock(&lock_);
  return FindTrack(video_tracks_, track_id);
}

bool MediaStream::AddTrack(AudioTrackInterface* track) {
  return AddTrackTo(&audio_tracks_, track);
}

bool MediaStream::AddTrack(VideoTrackInterface* track) {
  return AddTrackTo(&video_tracks_, track);
}

bool MediaStream::RemoveTrack(AudioTrackInterface* track) {
  return RemoveTrackFrom(&audio_tracks_, track);
}

bool MediaStream::RemoveTrack(VideoTrackInterface* track) {
  return RemoveTrackFrom(&video_tracks_, track);
}

template <typename Vector, typename Track>
bool MediaStream::AddTrackTo(Vector* tracks, Track* track) {
  if (!track)
    return false;
  {
    rtc::CritScope lock(&lock_);
    // Ids are compared within one kind, so an audio and a video track may share an id.
    if (FindTrack(*tracks, track->id()))
      return false;
    tracks->emplace_back(track);
  }
  // Outside the lock: observers call back into the stream.
  FireOnChanged();
  return true;
}

template <typename Vector, typename Track>
bool MediaStream::RemoveTrackFrom(Vector* tracks, Track* track) {
  if (!track)
    return false;
  {
    rtc::CritScope lock(&lock_);
    // Matched by object, not by id: another track object with the same id is not removed, and no
    // notification follows.
    auto it = std::find(tracks->begin(), tracks->end(), track);
    if (it == tracks->end())
      return false;
    tracks->erase(it);
  }
  FireOnChanged();
  return true;
}

}  // namespace webrtc
