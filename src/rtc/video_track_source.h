#ifndef SRC_RTC_VIDEO_TRACK_SOURCE_H_
#define SRC_RTC_VIDEO_TRACK_SOURCE_H_

#include <atomic>
#include <string>

#include "api/scoped_refptr.h"
#include "media/base/adapted_video_track_source.h"
#include "src/common/video_frame_callback.h"

namespace zelvo {

// The kit's video source of every local video track (camera, screen or
// window, custom). The capturer asks AdaptFrame and delivers into
// OnVideoFrame on its own thread; the kit's adapter decides size and rate,
// and the frames go on to the encoder's sinks. The first frame is reported
// to telemetry. Reference counted by the kit.
class VideoTrackSource : public rtc::AdaptedVideoTrackSource,
                         public VideoFrameCallback {
 public:
  static rtc::scoped_refptr<VideoTrackSource> Create(bool is_screencast);

  // The encoder's size and rate. A width, height or rate of 0 leaves that
  // limit open, so a track configured without one still delivers frames.
  void SetOutputFormat(int width, int height, int fps);

  // webrtc::VideoTrackSourceInterface.
  SourceState state() const override { return kLive; }
  bool remote() const override { return false; }
  bool is_screencast() const override { return is_screencast_; }
  absl::optional<bool> needs_denoising() const override { return false; }

  // VideoFrameCallback; the id is the capturer's and not used.
  bool AdaptFrame(const std::string& id,
                  int width,
                  int height,
                  int64_t time_us,
                  int* adapted_width,
                  int* adapted_height,
                  int* crop_width,
                  int* crop_height,
                  int* crop_x,
                  int* crop_y) override;
  void OnVideoFrame(const std::string& id,
                    const webrtc::VideoFrame& frame) override;

 protected:
  explicit VideoTrackSource(bool is_screencast);
  ~VideoTrackSource() override;

 private:
  const bool is_screencast_;
  std::atomic<bool> first_frame_{true};
};

}  // namespace zelvo

#endif  // SRC_RTC_VIDEO_TRACK_SOURCE_H_
