/*
 * Sorts the packets of one remote video stream into media, RTX and padding and feeds them to the
 * receive pipeline, which calls back for NACKs, key frames and finished frames. Media and
 * unwrapped RTX payloads meet in the same OnRtpPayload call, whose result tells whether a loss was
 * repaired. The counters are atomics, since packets and pipeline callbacks may come on different
 * threads.
 */
#include "call/video_receive_stream.h"

#include "common_video/h264/h264_common.h"
#include "common_video/h264/sei_user_data.h"
#include "modules/remote_bitrate_estimator/remote_bitrate_estimator_abs_send_time.h"
#include "modules/rtp_rtcp/include/receive_statistics.h"
#include "modules/rtp_rtcp/source/byte_io.h"
#include "modules/rtp_rtcp/source/rtcp_transceiver.h"
#include "modules/rtp_rtcp/source/rtp_packet_received.h"

namespace webrtc {

namespace {
constexpr size_t kRtxHeaderSize = 2;
}  // namespace

VideoReceiveStream::Config::Config() = default;
VideoReceiveStream::Config::Config(const Config&) = default;
VideoReceiveStream::Config::~Config() = default;

VideoReceiveStream::VideoReceiveStream(const Config& config) : config_(config) {
  VideoReceivePipeline::Config pipeline;
  pipeline.codecs = config_.codecs;
  pipeline.decoder_factory = config_.decoder_factory;
  pipeline.sink = config_.sink;
  pipeline.key_frame_request_sender = this;
  pipeline.nack_sender = this;
  if (config_.sei_callback) {
    // Installed only when a callback is set, which is why ReportSei can call sei_callback without
    // testing it.
    pipeline.frame_observer = [this](const video_coding::EncodedFrame& frame) {
      ReportSei(frame);
    };
  }
  pipeline_ = std::make_unique<VideoReceivePipeline>(pipeline);
}

VideoReceiveStream::~VideoReceiveStream() {
  // Ends the pipeline while the counters, the configuration and the overrides it calls through
  // `this` are all still in place.
  pipeline_.reset();
}

void VideoReceiveStream::OnRtpPacket(const RtpPacketReceived& packet) {
  // Done before any sorting, so RTX, padding and packets dropped further down also reach the
  // bandwidth estimate.
  ReportSendTime(packet);
  if (config_.rtx_ssrc != 0 && packet.Ssrc() == config_.rtx_ssrc) {
    OnRtxPacket(packet);
    return;
  }
  // The secondary sinks come before the payload type check, so they see padding and unknown
  // payload types on the media SSRC too.
  if (packet.Ssrc() == config_.remote_ssrc) {
    for (RtpPacketSinkInterface* sink : config_.secondary_sinks)
      sink->OnRtpPacket(packet);
  }
  if (packet.Ssrc() != config_.remote_ssrc ||
      config_.codecs.count(packet.PayloadType()) == 0) {
    ++packets_dropped_;
    return;
  }
  bytes_received_ += static_cast<int64_t>(packet.size());
  // An empty packet still uses up a media sequence number, so the pipeline is told of that number.
  if (packet.payload_size() == 0) {
    pipeline_->OnPaddingPacket(packet.SequenceNumber());
    return;
  }
  const bool repaired = pipeline_->OnRtpPayload(
      packet.PayloadType(), packet.SequenceNumber(), packet.Timestamp(),
      packet.Marker(), packet.payload(), packet.arrival_time_ms());
  // A packet that came on the media SSRC was counted as it arrived; one
  // rebuilt by FEC never arrived.
  if (repaired && packet.recovered())
    ReportRepair(packet.SequenceNumber());
}

void VideoReceiveStream::ReportRepair(uint16_t sequence_number) {
  if (config_.receive_statistics != nullptr) {
    config_.receive_statistics->OnPacketRepaired(config_.remote_ssrc,
                                                 sequence_number);
  }
}

void VideoReceiveStream::ReportSendTime(const RtpPacketReceived& packet) {
  // A rebuilt packet did not cross the path.
  if (config_.bitrate_estimator == nullptr || config_.abs_send_time_id == 0 ||
      packet.recovered()) {
    return;
  }
  rtc::ArrayView<const uint8_t> send_time =
      packet.GetRawExtension(config_.abs_send_time_id);
  // The send time is a 24-bit value; a packet whose extension is absent or of another length gives
  // no sample.
  if (send_time.size() != 3)
    return;
  config_.bitrate_estimator->IncomingPacket(
      packet.arrival_time_ms(),
      ByteReader<uint32_t, 3>::ReadBigEndian(send_time.data()), packet.size());
}

void VideoReceiveStream::OnRtxPacket(const RtpPacketReceived& packet) {
  auto associated =
      config_.rtx_associated_payload_types.find(packet.PayloadType());
  // Padding on the RTX SSRC leaves before the counters, so it is neither dropped nor received in
  // the statistics.
  if (packet.payload_size() == 0)
    return;  // padding only
  // A payload of exactly two bytes holds only the original sequence number and no media, so it is
  // dropped as well.
  if (associated == config_.rtx_associated_payload_types.end() ||
      packet.payload_size() <= kRtxHeaderSize) {
    ++packets_dropped_;
    return;
  }
  ++rtx_packets_received_;
  bytes_received_ += static_cast<int64_t>(packet.size());
  rtc::ArrayView<const uint8_t> payload = packet.payload();
  // The payload starts with the lost packet's sequence number: bytes 0x12 0x34 give 4660. The rest
  // goes in as media under that number and the associated payload type, while timestamp and marker
  // come from the RTX header.
  const uint16_t original_seq =
      ByteReader<uint16_t>::ReadBigEndian(payload.data());
  if (pipeline_->OnRtpPayload(
          associated->second, original_seq, packet.Timestamp(), packet.Marker(),
          payload.subview(kRtxHeaderSize), packet.arrival_time_ms())) {
    ReportRepair(original_seq);
  }
}

void VideoReceiveStream::ReportSei(const video_coding::EncodedFrame& frame) {
  if (frame.codec_type != kVideoCodecH264)
    return;
  for (const H264::NaluIndex& index :
       H264::FindNaluIndices(frame.data(), frame.size())) {
    const uint8_t* nalu = frame.data() + index.payload_start_offset;
    std::string uuid;
    std::string content;
    // The size test must come first, as nalu[0] is read right after it. A frame with several
    // matching SEI units causes one callback for each.
    if (index.payload_size > 0 && H264::ParseNaluType(nalu[0]) == H264::kSei &&
        H264::ParseSeiUserData(nalu, index.payload_size, &uuid, &content)) {
      config_.sei_callback(frame.Timestamp(), uuid, content);
    }
  }
}

void VideoReceiveStream::OnRtt(int64_t rtt_ms) {
  pipeline_->OnRttUpdate(rtt_ms);
}

void VideoReceiveStream::RequestKeyFrame() {
  if (config_.rtcp == nullptr)
    return;
  if (!config_.key_frame_request_by_fir) {
    // A request counts only when the RTCP sender reports it as sent; the same holds for FIR and
    // NACK.
    if (config_.rtcp->SendPli(config_.remote_ssrc))
      ++pli_sent_;
  } else if (config_.rtcp->SendFir(config_.remote_ssrc)) {
    ++fir_sent_;
  }
}

void VideoReceiveStream::SendNack(
    const std::vector<uint16_t>& sequence_numbers) {
  if (config_.rtcp != nullptr &&
      config_.rtcp->SendNack(config_.remote_ssrc, sequence_numbers)) {
    ++nack_sent_;
  }
}

// Each counter is read on its own, so the values need not all belong to the same instant.
VideoReceiveStream::Stats VideoReceiveStream::GetStats() const {
  Stats stats;
  stats.pipeline = pipeline_->GetStats();
  stats.rtx_packets_received = rtx_packets_received_;
  stats.bytes_received = bytes_received_;
  stats.packets_dropped = packets_dropped_;
  stats.pli_sent = pli_sent_;
  stats.fir_sent = fir_sent_;
  stats.nack_sent = nack_sent_;
  return stats;
}

}  // namespace webrtc
