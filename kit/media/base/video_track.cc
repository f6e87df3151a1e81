/*
 * Connects sinks to a video source while remembering the wants each sink asked for. The source
 * receives those wants with black_frames added while the track is disabled, and OnEnabledChanged
 * sends them again whenever the flag flips.
 */
#include "media/base/video_track.h"

#include <vector>

#include "rtc_base/checks.h"
#include "rtc_base/ref_counted_object.h"

namespace webrtc {

rtc::scoped_refptr<VideoTrack> VideoTrack::Create(
    const std::string& id,
    VideoTrackSourceInterface* source) {
  return new rtc::RefCountedObject<VideoTrack>(id, source);
}

VideoTrack::VideoTrack(const std::string& id, VideoTrackSourceInterface* source)
    : MediaStreamTrack<VideoTrackInterface>(id, source), source_(source) {
  // The base class accepts a null source, but the sink methods here dereference source_
  // unconditionally.
  RTC_CHECK(source_ != nullptr);
}

VideoTrack::~VideoTrack() = default;

std::string VideoTrack::kind() const {
  return kVideoKind;
}

void VideoTrack::OnEnabledChanged(bool enabled) {
  std::vector<rtc::VideoSourceBase::SinkPair> sinks;
  {
    rtc::CritScope lock(&sinks_crit_);
    sinks = sinks_.sink_pairs();
  }
  for (const rtc::VideoSourceBase::SinkPair& sink_pair : sinks) {
    rtc::VideoSinkWants wants = sink_pair.wants;
    // Starts from the stored wants, so a sink that asked for black frames itself still gets them
    // once the track is enabled again.
    wants.black_frames = wants.black_frames || !enabled;
    source_->AddOrUpdateSink(sink_pair.sink, wants);
  }
}

void VideoTrack::AddOrUpdateSink(rtc::VideoSinkInterface<VideoFrame>* sink,
                                 const rtc::VideoSinkWants& wants) {
  {
    rtc::CritScope lock(&sinks_crit_);
    // Stores the wants unmodified; the enabled flag goes only into the copy passed to the source.
    sinks_.AddOrUpdateSink(sink, wants);
  }
  rtc::VideoSinkWants applied = wants;
  applied.black_frames = wants.black_frames || !enabled();
  source_->AddOrUpdateSink(sink, applied);
}

void VideoTrack::RemoveSink(rtc::VideoSinkInterface<VideoFrame>* sink) {
  {
    rtc::CritScope lock(&sinks_crit_);
    sinks_.RemoveSink(sink);
  }
  source_->RemoveSink(sink);
}

VideoTrackSourceInterface* VideoTrack::GetSource() const {
  return source_.get();
}

VideoTrackInterface::ContentHint VideoTrack::content_hint() const {
  rtc::CritScope lock(&sinks_crit_);
  return content_hint_;
}

void VideoTrack::set_content_hint(ContentHint hint) {
  {
    rtc::CritScope lock(&sinks_crit_);
    if (content_hint_ == hint)
      return;
    content_hint_ = hint;
  }
  // Fired after sinks_crit_ is released, so observers do not run under it.
  FireOnChanged();
}

}  // namespace webrtc
