/*
 * Delivers each frame to the attached sinks and keeps a summary of what they want. Every change to
 * the sink list goes through the base class and is followed by UpdateWants under the same lock, so
 * wants() matches the list. OnFrame runs on the caller's thread and holds that lock throughout, so
 * a slow sink delays the others as well as callers adding or removing sinks.
 */
#include "media/base/video_broadcaster.h"

#include <algorithm>
#include <vector>

#include "absl/types/optional.h"
#include "rtc_base/checks.h"

namespace rtc {

VideoBroadcaster::VideoBroadcaster() = default;
VideoBroadcaster::~VideoBroadcaster() = default;

void VideoBroadcaster::AddOrUpdateSink(
    VideoSinkInterface<webrtc::VideoFrame>* sink,
    const VideoSinkWants& wants) {
  RTC_DCHECK(sink != nullptr);
  CritScope lock(&sinks_and_wants_lock_);
  VideoSourceBase::AddOrUpdateSink(sink, wants);
  UpdateWants();
}

void VideoBroadcaster::RemoveSink(
    VideoSinkInterface<webrtc::VideoFrame>* sink) {
  RTC_DCHECK(sink != nullptr);
  CritScope lock(&sinks_and_wants_lock_);
  VideoSourceBase::RemoveSink(sink);
  UpdateWants();
}

bool VideoBroadcaster::frame_wanted() const {
  CritScope lock(&sinks_and_wants_lock_);
  return !sink_pairs().empty();
}

VideoSinkWants VideoBroadcaster::wants() const {
  CritScope lock(&sinks_and_wants_lock_);
  return current_wants_;
}

bool VideoBroadcaster::IsAttached(
    const VideoSinkInterface<webrtc::VideoFrame>* sink) {
  return FindSinkPair(sink) != nullptr;
}

void VideoBroadcaster::OnFrame(const webrtc::VideoFrame& frame) {
  CritScope lock(&sinks_and_wants_lock_);
  // Sinks may detach while we deliver; walk a copy and re-check each one.
  const std::vector<SinkPair> sinks = sink_pairs();
  // The rotated copy is made for the first sink that needs it and then shared by the rest, so a
  // frame is rotated at most once however many sinks ask.
  absl::optional<webrtc::VideoFrame> upright;
  for (const SinkPair& sink_pair : sinks) {
    // The lock is recursive, so an earlier sink's callback may have removed this one. A sink added
    // during delivery is not in the copy and starts with the next frame.
    if (!IsAttached(sink_pair.sink))
      continue;
    if (sink_pair.wants.black_frames) {
      sink_pair.sink->OnFrame(BlackFrameFor(frame));
      continue;
    }
    if (sink_pair.wants.rotation_applied &&
        frame.rotation() != webrtc::kVideoRotation_0) {
      if (!upright) {
        rtc::scoped_refptr<webrtc::I420BufferInterface> i420 =
            frame.video_frame_buffer()->ToI420();
        // The buffer could not be converted, so this sink misses the frame while the others are
        // still served.
        if (i420 == nullptr)
          continue;
        // Copying the frame first keeps its timestamps and id; only buffer and rotation are
        // replaced. A 640x480 frame rotated by 90 degrees becomes 480x640, and its rotation is
        // reset so that the sink does not turn it again.
        upright = frame;
        upright->set_video_frame_buffer(
            webrtc::I420Buffer::Rotate(*i420, frame.rotation()));
        upright->set_rotation(webrtc::kVideoRotation_0);
      }
      sink_pair.sink->OnFrame(*upright);
      continue;
    }
    sink_pair.sink->OnFrame(frame);
  }
}

void VideoBroadcaster::OnDiscardedFrame() {
  CritScope lock(&sinks_and_wants_lock_);
  const std::vector<SinkPair> sinks = sink_pairs();
  for (const SinkPair& sink_pair : sinks) {
    if (IsAttached(sink_pair.sink))
      sink_pair.sink->OnDiscardedFrame();
  }
}

// Rebuilds the summary from scratch, because removing the strictest sink must relax the limits.
// black_frames is not merged: OnFrame applies it sink by sink.
void VideoBroadcaster::UpdateWants() {
  VideoSinkWants wants;
  wants.rotation_applied = false;
  for (const SinkPair& sink_pair : sink_pairs()) {
    if (sink_pair.wants.rotation_applied)
      wants.rotation_applied = true;
    wants.max_pixel_count =
        std::min(wants.max_pixel_count, sink_pair.wants.max_pixel_count);
    if (sink_pair.wants.target_pixel_count &&
        (!wants.target_pixel_count ||
         *sink_pair.wants.target_pixel_count < *wants.target_pixel_count)) {
      wants.target_pixel_count = sink_pair.wants.target_pixel_count;
    }
    wants.max_framerate_fps =
        std::min(wants.max_framerate_fps, sink_pair.wants.max_framerate_fps);
  }
  // A target may come from one sink and the maximum from another. With a target of 500000 and a
  // maximum of 230400, the target becomes 230400.
  if (wants.target_pixel_count &&
      *wants.target_pixel_count >= wants.max_pixel_count) {
    wants.target_pixel_count = wants.max_pixel_count;
  }
  current_wants_ = wants;
}

webrtc::VideoFrame VideoBroadcaster::BlackFrameFor(
    const webrtc::VideoFrame& frame) {
  // One black buffer is reused while the frame size stays the same. A new size allocates another,
  // and frames already handed out keep the old one through their reference.
  if (black_frame_buffer_ == nullptr ||
      black_frame_buffer_->width() != frame.width() ||
      black_frame_buffer_->height() != frame.height()) {
    black_frame_buffer_ =
        webrtc::I420Buffer::Create(frame.width(), frame.height());
    webrtc::I420Buffer::SetBlack(black_frame_buffer_.get());
  }
  return webrtc::VideoFrame::Builder()
      .set_video_frame_buffer(black_frame_buffer_)
      .set_rotation(frame.rotation())
      .set_timestamp_us(frame.timestamp_us())
      .set_timestamp_rtp(frame.timestamp())
      .set_ntp_time_ms(frame.ntp_time_ms())
      .set_id(frame.id())
      .build();
}

}  // namespace rtc
