#ifndef MEDIA_BASE_ADAPTED_VIDEO_TRACK_SOURCE_H_
#define MEDIA_BASE_ADAPTED_VIDEO_TRACK_SOURCE_H_

#include <cstdint>

#include "absl/types/optional.h"
#include "api/media_stream_interface.h"
#include "api/notifier.h"
#include "api/video/video_frame.h"
#include "media/base/video_adapter.h"
#include "media/base/video_broadcaster.h"
#include "rtc_base/critical_section.h"

namespace rtc {

// Base of video sources fed by a capturer. The capturer asks AdaptFrame
// whether and how to deliver each frame, crops and scales it as told, and
// hands it to OnFrame, which broadcasts it to the sinks. Called from the
// capturer's thread; sinks attach from any thread.
class AdaptedVideoTrackSource
    : public webrtc::Notifier<webrtc::VideoTrackSourceInterface> {
 public:
  AdaptedVideoTrackSource();
  ~AdaptedVideoTrackSource() override;

  bool GetStats(Stats* stats) override;

  void AddOrUpdateSink(rtc::VideoSinkInterface<webrtc::VideoFrame>* sink,
                       const rtc::VideoSinkWants& wants) override;
  void RemoveSink(rtc::VideoSinkInterface<webrtc::VideoFrame>* sink) override;

 protected:
  // Output sizes are multiples of |required_alignment|.
  explicit AdaptedVideoTrackSource(int required_alignment);

  // Broadcasts |frame|; sinks that want rotation applied get it upright.
  void OnFrame(const webrtc::VideoFrame& frame);

  // False: drop the frame (no sink, or the adapter drops it). Otherwise the
  // capturer crops the rectangle (crop_x, crop_y, crop_width, crop_height)
  // and scales it to adapted_width x adapted_height.
  bool AdaptFrame(int width,
                  int height,
                  int64_t time_us,
                  int* out_width,
                  int* out_height,
                  int* crop_width,
                  int* crop_height,
                  int* crop_x,
                  int* crop_y);

  // Whether some sink wants frames upright.
  bool apply_rotation();

  cricket::VideoAdapter* video_adapter() { return &video_adapter_; }

 private:
  void OnSinkWantsChanged(const rtc::VideoSinkWants& wants);

  cricket::VideoAdapter video_adapter_;
  rtc::VideoBroadcaster broadcaster_;

  rtc::CriticalSection stats_crit_;
  absl::optional<Stats> stats_;
};

}  // namespace rtc

#endif  // MEDIA_BASE_ADAPTED_VIDEO_TRACK_SOURCE_H_
