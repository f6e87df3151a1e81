/*
 * Relays decoded remote video to sinks through broadcaster_, which does its own locking, and
 * reports the stream as live until SetEnded. The ended flag is atomic, so state() takes no lock.
 */
#include "media/base/remote_video_track_source.h"

#include "rtc_base/ref_counted_object.h"

namespace webrtc {

rtc::scoped_refptr<RemoteVideoTrackSource> RemoteVideoTrackSource::Create() {
  return new rtc::RefCountedObject<RemoteVideoTrackSource>();
}

RemoteVideoTrackSource::RemoteVideoTrackSource() = default;
RemoteVideoTrackSource::~RemoteVideoTrackSource() = default;

MediaSourceInterface::SourceState RemoteVideoTrackSource::state() const {
  return ended_ ? kEnded : kLive;
}

bool RemoteVideoTrackSource::remote() const {
  return true;
}

bool RemoteVideoTrackSource::is_screencast() const {
  return false;
}

absl::optional<bool> RemoteVideoTrackSource::needs_denoising() const {
  return absl::nullopt;
}

bool RemoteVideoTrackSource::GetStats(Stats* stats) {
  // No statistics are available: |stats| is left untouched.
  return false;
}

void RemoteVideoTrackSource::AddOrUpdateSink(
    rtc::VideoSinkInterface<VideoFrame>* sink,
    const rtc::VideoSinkWants& wants) {
  broadcaster_.AddOrUpdateSink(sink, wants);
}

void RemoteVideoTrackSource::RemoveSink(
    rtc::VideoSinkInterface<VideoFrame>* sink) {
  broadcaster_.RemoveSink(sink);
}

void RemoteVideoTrackSource::SetEnded() {
  // Setting the flag before notifying lets the track's OnChanged read kEnded from state();
  // repeated calls notify nobody.
  if (ended_.exchange(true))
    return;
  FireOnChanged();
}

}  // namespace webrtc
