#ifndef CALL_AUDIO_SEND_STREAM_H_
#define CALL_AUDIO_SEND_STREAM_H_

#include <stdint.h>

#include <memory>
#include <mutex>
#include <vector>

#include "absl/types/optional.h"
#include "api/rtp_parameters.h"
#include "audio/audio_send_encoder.h"
#include "modules/pacing/paced_sender.h"
#include "modules/rtp_rtcp/include/rtp_header_extension_map.h"
#include "modules/rtp_rtcp/include/rtp_rtcp_defines.h"

namespace webrtc {

// One local audio track on the network: processed capture is encoded
// (Opus, RED-wrapped when negotiated) and each payload leaves as one RTP
// packet through the pacer, ahead of video.
class AudioSendStream {
 public:
  struct Config {
    Config();
    Config(const Config&);
    ~Config();
    uint32_t ssrc = 0;
    AudioSendEncoder::Config encoder;
    std::vector<RtpExtension> extensions;
    // Where an earlier stream on the SSRC stopped.
    absl::optional<RtpState> rtp_state;
  };

  struct Stats {
    AudioSendEncoder::Stats encoder;
    int64_t packets_sent = 0;
    int64_t bytes_sent = 0;
  };

  // Null when no encoder is made for the format. `pacer` must outlive it.
  static std::unique_ptr<AudioSendStream> Create(const Config& config,
                                                 PacedSender* pacer);
  ~AudioSendStream();
  AudioSendStream(const AudioSendStream&) = delete;
  AudioSendStream& operator=(const AudioSendStream&) = delete;

  const Config& config() const { return config_; }
  // Where the capture goes (register it with the audio transport).
  AudioTransportImpl::CaptureSink* capture_sink() { return encoder_.get(); }

  void SetTargetBitrate(int target_bps, absl::optional<int> max_bitrate_bps);
  void SetMuted(bool muted);
  Stats GetStats() const;
  // Sends nothing more, and tells where the SSRC got to.
  RtpState StopSending();

 private:
  AudioSendStream(const Config& config, PacedSender* pacer);
  void SendPayload(rtc::ArrayView<const uint8_t> payload,
                   uint32_t timestamp,
                   int payload_type);

  const Config config_;
  PacedSender* const pacer_;
  RtpHeaderExtensionMap extensions_;

  mutable std::mutex mutex_;
  uint16_t sequence_number_;
  uint32_t timestamp_offset_;
  // A stream that goes on from an earlier one fixes its timestamp offset at
  // its first packet, from where the earlier one ended.
  absl::optional<RtpState> resume_from_;
  uint32_t last_timestamp_ = 0;
  int64_t last_send_time_ms_ = -1;
  bool stopped_ = false;
  int64_t packets_sent_ = 0;
  int64_t bytes_sent_ = 0;

  // Last: its queue calls SendPayload until it is gone.
  std::unique_ptr<AudioSendEncoder> encoder_;
};

}  // namespace webrtc

#endif  // CALL_AUDIO_SEND_STREAM_H_
