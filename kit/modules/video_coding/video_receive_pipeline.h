#ifndef MODULES_VIDEO_CODING_VIDEO_RECEIVE_PIPELINE_H_
#define MODULES_VIDEO_CODING_VIDEO_RECEIVE_PIPELINE_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "api/array_view.h"
#include "api/video/video_frame.h"
#include "api/video/video_sink_interface.h"
#include "api/video_codecs/sdp_video_format.h"
#include "api/video_codecs/video_decoder.h"
#include "api/video_codecs/video_decoder_factory.h"
#include "modules/rtp_rtcp/include/video_rtp_depacketizer.h"
#include "modules/video_coding/frame_buffer.h"
#include "modules/video_coding/include/video_coding_defines.h"
#include "modules/video_coding/nack_module.h"
#include "modules/video_coding/packet_buffer.h"
#include "rtc_base/critical_section.h"
#include "rtc_base/task_queue.h"

namespace webrtc {

// The receive side of one video stream, from RTP payloads to decoded
// frames: depacketizing, packet buffer and frame assembly, NACK, ordering
// and key-frame requests, decoding on the stream's own "DecodingThread"
// queue and delivery to the sink there. Packets come in on any one thread.
// Bad input (unknown payload types, malformed payloads, undecodable
// frames) is dropped and counted.
class VideoReceivePipeline : public DecodedImageCallback {
 public:
  struct Config {
    Config();
    Config(const Config&);
    ~Config();

    // Payload type -> codec of the stream.
    std::map<int, SdpVideoFormat> codecs;
    VideoDecoderFactory* decoder_factory = nullptr;
    rtc::VideoSinkInterface<VideoFrame>* sink = nullptr;
    KeyFrameRequestSender* key_frame_request_sender = nullptr;
    // Null: no retransmission requests.
    NackSender* nack_sender = nullptr;
    size_t max_packets = 2048;
    size_t max_frames = 60;
    // How long a frame waits for a lost predecessor.
    int64_t max_wait_ms = 250;
    // Sees every complete frame before it is decoded, on the decoding
    // queue.
    std::function<void(const video_coding::EncodedFrame&)> frame_observer;
  };

  struct Stats {
    int64_t packets_received = 0;
    int64_t packets_unknown_payload_type = 0;
    int64_t packets_malformed = 0;
    int64_t packets_discarded = 0;
    int64_t frames_received = 0;
    int64_t frames_decoded = 0;
    int64_t frames_dropped = 0;
    int64_t decode_errors = 0;
    int64_t key_frames_received = 0;
    int64_t key_frame_requests = 0;
    int64_t nack_requests = 0;
    int64_t nacked_packets = 0;
    int frame_width = 0;
    int frame_height = 0;
    std::string decoder_implementation;
    int64_t total_decode_time_ms = 0;
    // Between delivered frames, and the part of it spent in freezes.
    int64_t total_frames_duration_ms = 0;
    int64_t total_freezes_duration_ms = 0;
    int64_t freeze_count = 0;
    // Frames handed to the decoder, and the sum of their times from the
    // first packet's arrival until then.
    int64_t jitter_buffer_emitted_count = 0;
    int64_t total_jitter_buffer_delay_ms = 0;
    // The playout timing now: the jitter it allows for, and its target.
    int64_t jitter_estimate_ms = 0;
    int64_t target_delay_ms = 0;
    // Lost packets that came back by retransmission.
    int64_t packets_recovered = 0;
  };

  explicit VideoReceivePipeline(const Config& config);
  // Waits for a decode in progress; no sink call after it returns.
  ~VideoReceivePipeline() override;

  // True when the packet filled a gap that was asked for again (a
  // repair).
  bool OnRtpPayload(int payload_type,
                    uint16_t seq_num,
                    uint32_t timestamp,
                    bool marker,
                    rtc::ArrayView<const uint8_t> payload,
                    int64_t receive_time_ms);
  // A packet of the stream with no payload (padding): its sequence number
  // is not missing.
  void OnPaddingPacket(uint16_t seq_num);
  void OnRttUpdate(int64_t rtt_ms);
  // A key frame is needed (a stream restart, a lost FEC recovery).
  void RequestKeyFrame();

  Stats GetStats() const;

 private:
  struct Decoder {
    SdpVideoFormat format;
    VideoCodecType type;
    std::unique_ptr<VideoRtpDepacketizer> depacketizer;
    std::unique_ptr<VideoDecoder> decoder;
    bool initialized = false;
  };

  // DecodedImageCallback, on the decoding queue.
  int32_t Decoded(VideoFrame& frame) override;
  void Decoded(VideoFrame& frame,
               absl::optional<int32_t> decode_time_ms,
               absl::optional<uint8_t> qp) override;

  void DecodeReadyFrames();
  void ScheduleWakeUp(int64_t wait_ms, int64_t now_ms);
  // Forgets what is missing of frames the frame buffer dropped.
  void ClearDroppedFrames();
  void ScheduleTick();
  void OnTick();
  void MaybeRequestKeyFrame(int64_t now_ms);
  void SendNacks(const std::vector<uint16_t>& batch);
  // Asks for the packet after |seq_num| if nothing newer came a little
  // while after it: the last packet of a frame has no later one of its
  // own to show that it is missing.
  void WatchUnfinishedFrame(uint16_t seq_num);
  // |seq_num| (a repair of the newest gap, or a packet nothing followed)
  // left its frame unfinished: asks for the packet after it at once, unless
  // a newer packet came meanwhile.
  void AskAfterStalledRepair(uint16_t seq_num);
  VideoDecoder* DecoderFor(int payload_type);

  const Config config_;

  mutable rtc::CriticalSection crit_;
  std::map<int, Decoder> decoders_;
  video_coding::PacketBuffer packet_buffer_;
  video_coding::NackModule nack_module_;
  video_coding::FrameBuffer frame_buffer_;
  int64_t last_key_frame_request_ms_ = -1;
  int64_t cleared_through_seq_ = -1;
  int64_t last_delivered_ms_ = -1;
  Stats stats_;
  // Decoding queue only.
  bool stopping_ = false;
  int64_t wake_up_at_ms_ = -1;

  // Last: destroyed first, so no task runs on a half-destroyed pipeline.
  std::unique_ptr<rtc::TaskQueue> decode_queue_;
};

}  // namespace webrtc

#endif  // MODULES_VIDEO_CODING_VIDEO_RECEIVE_PIPELINE_H_
