#ifndef MODULES_VIDEO_CODING_TIMING_H_
#define MODULES_VIDEO_CODING_TIMING_H_

#include <cstdint>

#include "absl/types/optional.h"
#include "modules/video_coding/sequence_number_unwrapper.h"

namespace webrtc {
namespace video_coding {

// Playout timing of a video stream: maps RTP timestamps to local times
// (the earliest arrival seen for the sender's clock, over a sliding
// window so that clock drift is followed) and holds each frame until its
// render time less what decoding and rendering take. The delay added to
// the mapped time moves towards the target (jitter + decode + render):
// up at once, so that no frame is late, and down slowly, so that playout
// does not speed up at every quiet moment. One thread.
class Timing {
 public:
  static constexpr int64_t kRenderDelayMs = 10;

  Timing();
  ~Timing();

  // A frame with this timestamp is complete now.
  void IncomingTimestamp(uint32_t rtp_timestamp, int64_t now_ms);
  void SetJitterDelayMs(int64_t jitter_delay_ms);
  void AddDecodeTime(int64_t decode_time_ms);
  // A frame goes to the decoder: the delay moves towards the target.
  void UpdateCurrentDelay(int64_t now_ms);

  int64_t RenderTimeMs(uint32_t rtp_timestamp) const;
  // How long a frame with this timestamp should wait before decoding; 0 or
  // less: now.
  int64_t MaxWaitingTimeMs(uint32_t rtp_timestamp, int64_t now_ms) const;

  int64_t TargetDelayMs() const;
  int64_t CurrentDelayMs() const { return current_delay_ms_; }
  int64_t DecodeTimeMs() const;
  bool HasTimestamp() const { return last_timestamp_.has_value(); }
  // Forgets the mapping (the sender's clock jumped); the delays stay.
  void ResetMapping();

 private:
  TimestampUnwrapper unwrapper_;
  absl::optional<int64_t> last_timestamp_;
  // Local time minus timestamp time, smallest in this and the last window.
  double offset_current_ms_ = 0;
  double offset_previous_ms_ = 0;
  int64_t window_start_ms_ = 0;
  int64_t jitter_delay_ms_ = 0;
  double decode_time_ms_ = 0;
  bool has_decode_time_ = false;
  int64_t current_delay_ms_ = -1;
  int64_t last_update_ms_ = -1;
};

}  // namespace video_coding
}  // namespace webrtc

#endif  // MODULES_VIDEO_CODING_TIMING_H_
