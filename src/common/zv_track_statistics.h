#ifndef SRC_COMMON_ZV_TRACK_STATISTICS_H_
#define SRC_COMMON_ZV_TRACK_STATISTICS_H_

#include <cstdint>
#include <memory>
#include <string>

#include "zvrtc/zv_types.h"

namespace rtc {
class ExpFilter;
}  // namespace rtc

namespace zelvo {

// Statistics of one sent or received stream: the block every ZVTrackInfo
// embeds for its own stream, and one per lower simulcast layer. Written by the
// statistics collector, read by the client's statistics getters and telemetry.
struct ZVTrackStatistics {
  // Counters of an audio record.
  struct AudioCounters {
    double volume = 0.0;
    double jitter_buffer_delay_s = 0.0;
    uint64_t jitter_buffer_emitted = 0;
    uint64_t red_count = 0;  // redundant audio packets sent
    uint64_t total_samples_received = 0;
    uint64_t samples_concealed = 0;
  };

  // Counters of a video record.
  struct VideoCounters {
    int32_t width = 0;
    int32_t height = 0;
    int32_t frame_rate = 0;
    int32_t input_frame_rate = 0;
    int32_t capture_dropped_frames = 0;
    int32_t encoder_dropped_frames = 0;
    int32_t rate_limiter_dropped_frames = 0;
    uint64_t frames_encoded = 0;
    int32_t encode_avg_ms = 0;
    uint64_t frames_decoded = 0;
    int32_t decode_cost_ms = 0;
    uint64_t qp_sum = 0;
    double jitter_buffer_delay_s = 0.0;
    uint64_t jitter_buffer_emitted = 0;
    uint64_t fec_packets_sent = 0;
    uint64_t fec_packets_received = 0;
    uint64_t total_frame_duration_ms = 0;
    uint64_t total_freezes_duration_ms = 0;
    // Frame counts of the previous report, for the frame rates.
    int32_t previous_frames_sent = 0;
    int32_t previous_frames_received = 0;
  };

  // Both times are the kit clock's current time.
  explicit ZVTrackStatistics(int32_t profile = kProfileHigh);
  ZVTrackStatistics(const ZVTrackStatistics& other);
  ZVTrackStatistics& operator=(const ZVTrackStatistics& other);
  ~ZVTrackStatistics();

  int32_t bitrate_bps = 0;
  int64_t rtt_ms = 0;
  int32_t send_loss_rate = 0;     // percent
  int32_t receive_loss_rate = 0;  // percent
  uint64_t packets_received = 0;
  uint64_t packets_sent = 0;
  uint64_t bytes_sent = 0;
  uint64_t bytes_received = 0;
  uint64_t nack_count = 0;
  uint64_t fir_count = 0;
  uint64_t pli_count = 0;
  int32_t video_profile = kProfileHigh;  // ZVTrackProfile
  std::string codec_name;
  double available_outgoing_bitrate = 0.0;  // bits per second
  AudioCounters audio;
  VideoCounters video;
  int32_t uplink_grade = kNetworkGradeInvalid;
  int32_t downlink_grade = kNetworkGradeInvalid;
  int64_t created_at_ms = 0;
  int64_t updated_at_ms = 0;
  // Loss filter of the statistics collector; made on its first parse.
  std::shared_ptr<rtc::ExpFilter> smoothing;
};

}  // namespace zelvo

#endif  // SRC_COMMON_ZV_TRACK_STATISTICS_H_
