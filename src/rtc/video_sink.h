#ifndef SRC_RTC_VIDEO_SINK_H_
#define SRC_RTC_VIDEO_SINK_H_

#include <cstdint>
#include <mutex>
#include <string>

#include "api/video/video_frame.h"
#include "api/video/video_sink_interface.h"
#include "src/common/i420_frame_packer.h"
#include "src/rtc/listener_call_gate.h"

namespace zelvo {

class VideoFrameCallback;
class ZVVideoFrameListener;

// Freeze accounting of one received stream: gaps between frames longer than
// a threshold add up, and once a minute the total is reported. Used by one
// thread (the one that delivers the stream's frames).
class PlayQualityWindow {
 public:
  using Report = void (*)(const std::string& track_id,
                          int freeze_ms,
                          int total_ms);

  PlayQualityWindow(int freeze_threshold_ms, Report report);
  void OnFrame(const std::string& track_id);

 private:
  const int freeze_threshold_ms_;
  const Report report_;
  int64_t first_frame_ms_ = 0;
  int64_t last_frame_ms_ = 0;
  int64_t freeze_total_ms_ = 0;
  int64_t window_start_ms_;
};

// The kit's sink of one subscribed remote video track. Every decoded frame
// goes, as one packed I420 block, to the application's ZVVideoFrameListener
// and, as it is, to the track's renderer; the first one and the playback
// freezes are reported to telemetry.
//
// OnFrame runs on the kit's decoding thread; the setters come from the
// application's and the kit's signalling threads. Listeners are called
// without a lock held; a setter returns only once the listener or renderer it
// replaced is no longer being called.
class VideoSink : public rtc::VideoSinkInterface<webrtc::VideoFrame> {
 public:
  VideoSink();
  ~VideoSink() override;

  void SetRenderCallback(const std::string& track_id,
                         VideoFrameCallback* renderer);
  void SetFrameListener(const std::string& user_id,
                        const std::string& track_id,
                        ZVVideoFrameListener* listener);

  // rtc::VideoSinkInterface.
  void OnFrame(const webrtc::VideoFrame& frame) override;

 private:
  void DeliverToListener(const webrtc::VideoFrame& frame,
                         ZVVideoFrameListener* listener,
                         const std::string& user_id,
                         const std::string& track_id);

  std::mutex mutex_;
  VideoFrameCallback* renderer_ = nullptr;          // mutex_
  ZVVideoFrameListener* frame_listener_ = nullptr;  // mutex_
  std::string user_id_;                             // mutex_
  std::string track_id_;                            // mutex_
  ListenerCallGate calls_;

  // Decoding thread only.
  bool first_frame_reported_ = false;
  I420FramePacker packer_;
  PlayQualityWindow play_quality_;
};

}  // namespace zelvo

#endif  // SRC_RTC_VIDEO_SINK_H_
