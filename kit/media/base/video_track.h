#ifndef MEDIA_BASE_VIDEO_TRACK_H_
#define MEDIA_BASE_VIDEO_TRACK_H_

#include <string>

#include "api/media_stream_interface.h"
#include "api/scoped_refptr.h"
#include "media/base/media_stream_track.h"
#include "media/base/video_source_base.h"
#include "rtc_base/critical_section.h"

namespace webrtc {

// A video track over a source. Sinks attach to the source through the
// track, which adds black_frames to their wants while it is disabled. Any
// thread.
class VideoTrack : public MediaStreamTrack<VideoTrackInterface> {
 public:
  static rtc::scoped_refptr<VideoTrack> Create(
      const std::string& id,
      VideoTrackSourceInterface* source);

  std::string kind() const override;

  void AddOrUpdateSink(rtc::VideoSinkInterface<VideoFrame>* sink,
                       const rtc::VideoSinkWants& wants) override;
  // Returns when no delivery to |sink| is running.
  void RemoveSink(rtc::VideoSinkInterface<VideoFrame>* sink) override;

  VideoTrackSourceInterface* GetSource() const override;
  ContentHint content_hint() const override;
  void set_content_hint(ContentHint hint) override;

 protected:
  VideoTrack(const std::string& id, VideoTrackSourceInterface* source);
  ~VideoTrack() override;

 private:
  void OnEnabledChanged(bool enabled) override;

  const rtc::scoped_refptr<VideoTrackSourceInterface> source_;

  mutable rtc::CriticalSection sinks_crit_;
  ContentHint content_hint_ = ContentHint::kNone;
  // The wants each sink asked for, before the enabled flag is applied.
  rtc::VideoSourceBase sinks_;
};

}  // namespace webrtc

#endif  // MEDIA_BASE_VIDEO_TRACK_H_
