/*
 * Keeps an ordered list of sinks keyed by pointer, with one entry per sink. Both adding and
 * updating go through FindSinkPair, a linear search.
 */
#include "media/base/video_source_base.h"

#include <algorithm>

#include "rtc_base/checks.h"

namespace rtc {

VideoSourceBase::VideoSourceBase() = default;
VideoSourceBase::~VideoSourceBase() = default;

void VideoSourceBase::AddOrUpdateSink(
    VideoSinkInterface<webrtc::VideoFrame>* sink,
    const VideoSinkWants& wants) {
  RTC_DCHECK(sink != nullptr);
  SinkPair* sink_pair = FindSinkPair(sink);
  if (sink_pair == nullptr) {
    sinks_.push_back(SinkPair(sink, wants));
  } else {
    // A known sink keeps its place in the list and its old wants are replaced as a whole, not
    // merged.
    sink_pair->wants = wants;
  }
}

void VideoSourceBase::RemoveSink(VideoSinkInterface<webrtc::VideoFrame>* sink) {
  // Removing a sink that is not in the list does nothing.
  sinks_.erase(std::remove_if(sinks_.begin(), sinks_.end(),
                              [sink](const SinkPair& sink_pair) {
                                return sink_pair.sink == sink;
                              }),
               sinks_.end());
}

VideoSourceBase::SinkPair* VideoSourceBase::FindSinkPair(
    const VideoSinkInterface<webrtc::VideoFrame>* sink) {
  for (SinkPair& sink_pair : sinks_) {
    if (sink_pair.sink == sink)
      return &sink_pair;
  }
  return nullptr;
}

}  // namespace rtc
