#ifndef MEDIA_BASE_VIDEO_BROADCASTER_H_
#define MEDIA_BASE_VIDEO_BROADCASTER_H_

#include "api/scoped_refptr.h"
#include "api/video/i420_buffer.h"
#include "api/video/video_frame.h"
#include "api/video/video_sink_interface.h"
#include "media/base/video_source_base.h"
#include "rtc_base/critical_section.h"

namespace rtc {

// Hands each frame to every sink, upright for sinks that want rotation
// applied and black for sinks that want black frames. Sinks may be added and
// removed from any thread; RemoveSink waits until a delivery to that sink in
// progress on another thread has returned, and a sink may remove itself (or
// another sink) from inside OnFrame.
class VideoBroadcaster : public VideoSourceBase,
                         public VideoSinkInterface<webrtc::VideoFrame> {
 public:
  VideoBroadcaster();
  ~VideoBroadcaster() override;

  void AddOrUpdateSink(VideoSinkInterface<webrtc::VideoFrame>* sink,
                       const VideoSinkWants& wants) override;
  void RemoveSink(VideoSinkInterface<webrtc::VideoFrame>* sink) override;

  // True when at least one sink is attached.
  bool frame_wanted() const;

  // The combined wants of all sinks: rotation applied when any sink asks,
  // the smallest pixel and frame-rate limits, the smallest target.
  VideoSinkWants wants() const;

  void OnFrame(const webrtc::VideoFrame& frame) override;
  void OnDiscardedFrame() override;

 private:
  void UpdateWants();
  bool IsAttached(const VideoSinkInterface<webrtc::VideoFrame>* sink);
  webrtc::VideoFrame BlackFrameFor(const webrtc::VideoFrame& frame);

  // Held for the whole delivery so that RemoveSink waits for it. Recursive,
  // so sinks may call back into the broadcaster.
  mutable CriticalSection sinks_and_wants_lock_;
  VideoSinkWants current_wants_;
  // Replaced, never written, once handed out: sinks may keep frames.
  scoped_refptr<webrtc::I420Buffer> black_frame_buffer_;
};

}  // namespace rtc

#endif  // MEDIA_BASE_VIDEO_BROADCASTER_H_
