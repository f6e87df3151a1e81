/*
 * Declares a sink list that can serve as a base class, or as a plain member holding wants. Sinks
 * are held as raw pointers and not owned, so a sink must be removed before it is destroyed.
 */
#ifndef MEDIA_BASE_VIDEO_SOURCE_BASE_H_
#define MEDIA_BASE_VIDEO_SOURCE_BASE_H_

#include <vector>

#include "api/video/video_frame.h"
#include "api/video/video_sink_interface.h"
#include "api/video/video_source_interface.h"

namespace rtc {

// The sink list of a video source with each sink's wants. Not thread-safe:
// the owner locks.
class VideoSourceBase : public VideoSourceInterface<webrtc::VideoFrame> {
 public:
  VideoSourceBase();
  ~VideoSourceBase() override;

  void AddOrUpdateSink(VideoSinkInterface<webrtc::VideoFrame>* sink,
                       const VideoSinkWants& wants) override;
  void RemoveSink(VideoSinkInterface<webrtc::VideoFrame>* sink) override;

  struct SinkPair {
    SinkPair(VideoSinkInterface<webrtc::VideoFrame>* sink, VideoSinkWants wants)
        : sink(sink), wants(wants) {}
    VideoSinkInterface<webrtc::VideoFrame>* sink;
    VideoSinkWants wants;
  };

  // Refers to the live list: copy it before calling code that may add or remove sinks.
  const std::vector<SinkPair>& sink_pairs() const { return sinks_; }

 protected:
  // Null when not found. The pointer is valid only until the list next changes.
  SinkPair* FindSinkPair(const VideoSinkInterface<webrtc::VideoFrame>* sink);

 private:
  std::vector<SinkPair> sinks_;
};

}  // namespace rtc

#endif  // MEDIA_BASE_VIDEO_SOURCE_BASE_H_
