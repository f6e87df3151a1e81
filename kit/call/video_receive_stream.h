#ifndef CALL_VIDEO_RECEIVE_STREAM_H_
#define CALL_VIDEO_RECEIVE_STREAM_H_

#include <stdint.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/video/video_frame.h"
#include "api/video/video_sink_interface.h"
#include "api/video_codecs/sdp_video_format.h"
#include "api/video_codecs/video_decoder_factory.h"
#include "call/rtp_packet_sink_interface.h"
#include "modules/video_coding/include/video_coding_defines.h"
#include "modules/video_coding/video_receive_pipeline.h"

namespace webrtc {

class ReceiveStatistics;
class RemoteBitrateEstimatorAbsSendTime;
class RtcpTransceiver;

// One remote video SSRC (with its RTX partner) from the demultiplexer to
// the track's sink: RTX is unwrapped, the payloads go through the receive
// pipeline, and its NACKs and key-frame requests leave as RTCP about the
// SSRC. Packets of other payload types are dropped and counted.
class VideoReceiveStream : public RtpPacketSinkInterface,
                           public KeyFrameRequestSender,
                           public NackSender {
 public:
  struct Config {
    Config();
    Config(const Config&);
    ~Config();
    uint32_t remote_ssrc = 0;
    // 0: no RTX.
    uint32_t rtx_ssrc = 0;
    // Media payload type -> codec.
    std::map<int, SdpVideoFormat> codecs;
    // RTX payload type -> the media payload type it carries.
    std::map<int, int> rtx_associated_payload_types;
    VideoDecoderFactory* decoder_factory = nullptr;
    rtc::VideoSinkInterface<VideoFrame>* sink = nullptr;
    // Where NACK and key-frame requests go; must outlive the stream.
    RtcpTransceiver* rtcp = nullptr;
    // Key frames are asked for by FIR: the far end takes no PLI.
    bool key_frame_request_by_fir = false;
    // Also see every packet of remote_ssrc (an RS-FEC receive stream);
    // must outlive the stream.
    std::vector<RtpPacketSinkInterface*> secondary_sinks;
    // The user data of every SEI message in the received H.264 frames,
    // with the frame's RTP timestamp; on the decoding queue.
    std::function<void(uint32_t rtp_timestamp,
                       const std::string& uuid,
                       const std::string& content)>
        sei_callback;
    // Takes the send time and arrival of every received media and RTX
    // packet, from the abs-send-time extension of this id (0: none); must
    // outlive the stream.
    RemoteBitrateEstimatorAbsSendTime* bitrate_estimator = nullptr;
    int abs_send_time_id = 0;
    // Told of each lost packet that RTX or FEC repaired, for the loss the
    // receiver reports; may be null, must outlive the stream.
    ReceiveStatistics* receive_statistics = nullptr;
  };

  struct Stats {
    VideoReceivePipeline::Stats pipeline;
    int64_t rtx_packets_received = 0;
    // Media and RTX packets taken, headers included.
    int64_t bytes_received = 0;
    int64_t packets_dropped = 0;
    int64_t pli_sent = 0;
    int64_t fir_sent = 0;
    int64_t nack_sent = 0;
  };

  explicit VideoReceiveStream(const Config& config);
  // No sink call after it returns.
  ~VideoReceiveStream() override;
  VideoReceiveStream(const VideoReceiveStream&) = delete;
  VideoReceiveStream& operator=(const VideoReceiveStream&) = delete;

  const Config& config() const { return config_; }

  void OnRtpPacket(const RtpPacketReceived& packet) override;
  void OnRtt(int64_t rtt_ms);
  Stats GetStats() const;

 private:
  // KeyFrameRequestSender and NackSender, from the pipeline.
  void RequestKeyFrame() override;
  void SendNack(const std::vector<uint16_t>& sequence_numbers) override;

  void OnRtxPacket(const RtpPacketReceived& packet);
  void ReportRepair(uint16_t sequence_number);
  void ReportSendTime(const RtpPacketReceived& packet);
  void ReportSei(const video_coding::EncodedFrame& frame);

  const Config config_;
  std::atomic<int64_t> rtx_packets_received_{0};
  std::atomic<int64_t> bytes_received_{0};
  std::atomic<int64_t> packets_dropped_{0};
  std::atomic<int64_t> pli_sent_{0};
  std::atomic<int64_t> fir_sent_{0};
  std::atomic<int64_t> nack_sent_{0};
  // Last: its threads call the members above.
  std::unique_ptr<VideoReceivePipeline> pipeline_;
};

}  // namespace webrtc

#endif  // CALL_VIDEO_RECEIVE_STREAM_H_
