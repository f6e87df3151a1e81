#ifndef CALL_VIDEO_SEND_STREAM_H_
#define CALL_VIDEO_SEND_STREAM_H_

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "absl/types/optional.h"
#include "api/rtp_parameters.h"
#include "api/video/video_frame.h"
#include "api/video/video_source_interface.h"
#include "api/video_codecs/sdp_video_format.h"
#include "api/video_codecs/video_encoder.h"
#include "api/video_codecs/video_encoder_factory.h"
#include "modules/pacing/paced_sender.h"
#include "modules/rtp_rtcp/include/rtp_header_extension_map.h"
#include "modules/rtp_rtcp/include/rtp_rtcp_defines.h"
#include "modules/rtp_rtcp/include/rtp_video_header.h"
#include "modules/rtp_rtcp/source/rsfec_sender.h"
#include "modules/rtp_rtcp/source/rtp_packet_history.h"
#include "modules/rtp_rtcp/source/rtp_packet_to_send.h"
#include "video/video_stream_encoder.h"

namespace webrtc {

// One local video track on the network: its encoder, and for every
// simulcast layer an SSRC whose packets go through the pacer and are kept
// for retransmission, answered over RTX when the far end asks by NACK.
class VideoSendStream : public EncodedImageCallback {
 public:
  struct Config {
    Config();
    Config(const Config&);
    ~Config();
    // Primary SSRCs, lowest layer first; RTX SSRCs in the same order (or
    // none).
    std::vector<uint32_t> ssrcs;
    std::vector<uint32_t> rtx_ssrcs;
    int payload_type = 96;
    // -1: no RTX.
    int rtx_payload_type = -1;
    SdpVideoFormat format = SdpVideoFormat("H264");
    VideoEncoderFactory* encoder_factory = nullptr;
    std::vector<RtpExtension> extensions;
    size_t max_packet_size = 1200;
    int max_framerate = 30;
    bool is_screencast = false;
    // By SSRC (media and RTX): where an earlier stream on it stopped.
    std::map<uint32_t, RtpState> rtp_states;
    // The RS-FEC stream protecting one primary SSRC; payload type -1: none.
    struct Rsfec {
      int payload_type = -1;
      uint32_t ssrc = 0;
      // Exactly one is supported.
      std::vector<uint32_t> protected_media_ssrcs;
    } rsfec;
    std::string mid;
  };

  struct LayerStats {
    uint32_t ssrc = 0;
    int64_t packets_sent = 0;
    int64_t bytes_sent = 0;
    int64_t retransmitted_packets = 0;
    int64_t retransmitted_bytes = 0;
    int64_t frames_sent = 0;
    int64_t frames_encoded = 0;
    int64_t key_frames_encoded = 0;
    int64_t qp_sum = 0;
    int width = 0;
    int height = 0;
  };

  struct RsfecStats {
    uint32_t ssrc = 0;
    int64_t packets_sent = 0;
    int64_t bytes_sent = 0;
  };

  struct Stats {
    Stats();
    Stats(const Stats&);
    ~Stats();
    VideoStreamEncoder::Stats encoder;
    std::vector<LayerStats> layers;
    int target_bitrate_bps = 0;
    // Frames the packetizer could not send (no packetizer for the frame).
    int64_t frames_not_packetized = 0;
    // Set when an RS-FEC stream protects a layer.
    absl::optional<RsfecStats> rsfec;
  };

  // `pacer` must outlive the stream.
  VideoSendStream(const Config& config, PacedSender* pacer);
  // Detaches from the source and waits for the encoder.
  ~VideoSendStream() override;
  VideoSendStream(const VideoSendStream&) = delete;
  VideoSendStream& operator=(const VideoSendStream&) = delete;

  const Config& config() const { return config_; }
  bool HasSsrc(uint32_t ssrc) const;

  void SetSource(rtc::VideoSourceInterface<VideoFrame>* source,
                 DegradationPreference preference);
  // The sender's per-encoding maxima; only the top layer's is applied.
  void SetMaxBitrate(absl::optional<int> max_top_layer_bps);
  // The share of the send-side estimate this stream may use.
  void SetTargetBitrate(int target_bps);
  // SEI user data for the coming H.264 images (see VideoStreamEncoder).
  void UpdateSeiInfo(absl::optional<int> sei_times,
                     const std::string& sei_content,
                     const std::string& sei_uuid);

  // Feedback from the far end about one of our SSRCs.
  void OnNack(uint32_t ssrc, const std::vector<uint16_t>& sequence_numbers);
  void OnKeyFrameRequest(uint32_t ssrc);
  void OnRtt(int64_t rtt_ms);

  Stats GetStats() const;
  // Sends nothing more, and tells where each SSRC (media and RTX) got to.
  std::map<uint32_t, RtpState> StopSending();

 private:
  struct Layer {
    uint32_t ssrc = 0;
    uint32_t rtx_ssrc = 0;
    uint16_t sequence_number = 0;
    uint16_t rtx_sequence_number = 0;
    uint32_t timestamp_offset = 0;
    int16_t picture_id = 0;
    std::unique_ptr<RtpPacketHistory> history;
    // The stream's RS-FEC sender when it protects this layer.
    RSfecSender* rsfec = nullptr;
    LayerStats stats;
  };

  Result OnEncodedImage(const EncodedImage& image,
                        const CodecSpecificInfo* codec_specific_info,
                        const RTPFragmentationHeader* fragmentation) override;
  RTPVideoHeader MakeVideoHeader(const EncodedImage& image,
                                 const CodecSpecificInfo* info,
                                 Layer* layer) const;
  void SendPacket(Layer* layer, RtpPacketToSend packet);
  void SendRsfecPackets(RSfecSender* rsfec, int64_t now_ms);
  std::vector<uint8_t> MakeRtxPacket(Layer* layer,
                                     const RtpPacketToSend& original);
  Layer* FindLayerLocked(uint32_t ssrc);
  void ApplyRates();

  // Records what the stream sent over its life, once at its end: the
  // RS-FEC bitrate when RS-FEC was configured and the stream ran long
  // enough to average it.
  void UpdateHistograms() const;

  const Config config_;
  PacedSender* const pacer_;
  const int64_t created_ms_;
  RtpHeaderExtensionMap extensions_;
  const VideoCodecType codec_type_;
  const bool h264_single_nal_;
  // Before the layers, which point to it.
  const std::unique_ptr<RSfecSender> rsfec_sender_;

  mutable std::mutex mutex_;
  std::vector<Layer> layers_;
  int target_bps_ = 300000;
  absl::optional<int> max_top_layer_bps_;
  int64_t frames_not_packetized_ = 0;
  bool stopped_ = false;
  RsfecStats rsfec_stats_;

  // Last: it calls back into the members above until it is gone.
  std::unique_ptr<VideoStreamEncoder> encoder_;
};

}  // namespace webrtc

#endif  // CALL_VIDEO_SEND_STREAM_H_
