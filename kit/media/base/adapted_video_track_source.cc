/*
 * Sits between a capturer and its video sinks. Sink changes reach the broadcaster first, and its
 * combined wants then set the adapter's limits. For each frame AdaptFrame asks the adapter for a
 * crop and an output size or drops the frame, and OnFrame passes the finished frame to the
 * broadcaster. The lock here guards the stats alone.
 */
#include "media/base/adapted_video_track_source.h"

namespace rtc {

AdaptedVideoTrackSource::AdaptedVideoTrackSource() = default;

AdaptedVideoTrackSource::AdaptedVideoTrackSource(int required_alignment)
    : video_adapter_(required_alignment) {}

AdaptedVideoTrackSource::~AdaptedVideoTrackSource() = default;

bool AdaptedVideoTrackSource::GetStats(Stats* stats) {
  rtc::CritScope lock(&stats_crit_);
  if (!stats_)
    return false;
  *stats = *stats_;
  return true;
}

void AdaptedVideoTrackSource::OnFrame(const webrtc::VideoFrame& frame) {
  broadcaster_.OnFrame(frame);
}

void AdaptedVideoTrackSource::AddOrUpdateSink(
    rtc::VideoSinkInterface<webrtc::VideoFrame>* sink,
    const rtc::VideoSinkWants& wants) {
  broadcaster_.AddOrUpdateSink(sink, wants);
  // Read after the update, so that the adapter gets wants that include this sink.
  OnSinkWantsChanged(broadcaster_.wants());
}

void AdaptedVideoTrackSource::RemoveSink(
    rtc::VideoSinkInterface<webrtc::VideoFrame>* sink) {
  broadcaster_.RemoveSink(sink);
  // Needed on removal too, or the adapter would keep limits set for a sink that is gone.
  OnSinkWantsChanged(broadcaster_.wants());
}

bool AdaptedVideoTrackSource::apply_rotation() {
  return broadcaster_.wants().rotation_applied;
}

void AdaptedVideoTrackSource::OnSinkWantsChanged(
    const rtc::VideoSinkWants& wants) {
  video_adapter_.OnResolutionFramerateRequest(
      wants.target_pixel_count, wants.max_pixel_count, wants.max_framerate_fps);
}

bool AdaptedVideoTrackSource::AdaptFrame(int width,
                                         int height,
                                         int64_t time_us,
                                         int* out_width,
                                         int* out_height,
                                         int* crop_width,
                                         int* crop_height,
                                         int* crop_x,
                                         int* crop_y) {
  {
    // Stored before any drop decision, so the stats give the captured size even for frames that
    // are dropped.
    rtc::CritScope lock(&stats_crit_);
    stats_ = Stats{width, height};
  }
  if (!broadcaster_.frame_wanted())
    return false;
  // The adapter takes nanoseconds. The crop is centred afterwards: 960 out of a width of 1280
  // gives crop_x 160.
  if (!video_adapter_.AdaptFrameResolution(width, height, time_us * 1000,
                                           crop_width, crop_height, out_width,
                                           out_height)) {
    broadcaster_.OnDiscardedFrame();
    return false;
  }
  *crop_x = (width - *crop_width) / 2;
  *crop_y = (height - *crop_height) / 2;
  return true;
}

}  // namespace rtc
