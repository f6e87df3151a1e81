#ifndef MEDIA_BASE_REMOTE_VIDEO_TRACK_SOURCE_H_
#define MEDIA_BASE_REMOTE_VIDEO_TRACK_SOURCE_H_

#include <atomic>

#include "absl/types/optional.h"
#include "api/media_stream_interface.h"
#include "api/notifier.h"
#include "api/scoped_refptr.h"
#include "api/video/video_frame.h"
#include "media/base/video_broadcaster.h"

namespace webrtc {

// The source of a remote video track: the receive stream's decoder thread
// delivers decoded frames into sink(), which broadcasts them to the
// track's sinks.
class RemoteVideoTrackSource : public Notifier<VideoTrackSourceInterface> {
 public:
  static rtc::scoped_refptr<RemoteVideoTrackSource> Create();

  SourceState state() const override;
  bool remote() const override;
  bool is_screencast() const override;
  absl::optional<bool> needs_denoising() const override;
  bool GetStats(Stats* stats) override;

  void AddOrUpdateSink(rtc::VideoSinkInterface<VideoFrame>* sink,
                       const rtc::VideoSinkWants& wants) override;
  void RemoveSink(rtc::VideoSinkInterface<VideoFrame>* sink) override;

  // Where the decoder delivers.
  rtc::VideoSinkInterface<VideoFrame>* sink() { return &broadcaster_; }

  void SetEnded();

 protected:
  RemoteVideoTrackSource();
  ~RemoteVideoTrackSource() override;

 private:
  rtc::VideoBroadcaster broadcaster_;
  std::atomic<bool> ended_{false};
};

}  // namespace webrtc

#endif  // MEDIA_BASE_REMOTE_VIDEO_TRACK_SOURCE_H_
