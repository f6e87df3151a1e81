/*
 * Turns encoded frames into RTP packets for the pacer, one layer per configured SSRC, and answers
 * NACKs from each layer's packet history. The encoder calls OnEncodedImage, which packetizes the
 * frame; SendPacket then numbers, stamps and stores each packet, offers it to the FEC coder and
 * queues it. The mutex guards the layers, rates, statistics and stop flag. Calls into the encoder
 * are made without it, because the encoder's callback takes it. StopSending hands the RTP state to
 * a later stream, which gets it through the configuration.
 */
#include "call/video_send_stream.h"

#include <algorithm>
#include <utility>

#include "api/video/video_codec_type.h"
#include "modules/rtp_rtcp/source/byte_io.h"
#include "modules/rtp_rtcp/source/rtp_format.h"
#include "modules/video_coding/include/video_codec_interface.h"
#include "rtc_base/logging.h"
#include "rtc_base/random.h"
#include "rtc_base/time_utils.h"
#include "system_wrappers/include/clock.h"
#include "system_wrappers/include/metrics.h"

namespace webrtc {

namespace {

// The original sequence number, which MakeRtxPacket puts before the media payload.
constexpr size_t kRtxHeaderSize = 2;
// Room for the fixed header, our extensions and the RTX header.
constexpr size_t kMaxHeaderBytes = 12 + 4 + 3 + 2 + kRtxHeaderSize + 8;
constexpr size_t kRsfecAllowance = 50;

// The 6.18 fixed-point seconds of the abs-send-time extension.
uint32_t AbsSendTime24(int64_t time_ms) {
  // Shifting by 18 before dividing keeps the fraction: 1500 ms gives 393216, which is 1.5 times
  // 2^18. The mask keeps 24 bits, so the value returns to 0 every 64 seconds.
  return static_cast<uint32_t>(((time_ms << 18) + 500) / 1000) & 0x00FFFFFF;
}

bool WriteAbsSendTime(RtpPacketToSend* packet, uint8_t id, int64_t now_ms) {
  // The first call allocates the three bytes; a later call for the same packet finds them and
  // overwrites them, leaving the packet's layout unchanged.
  rtc::ArrayView<uint8_t> raw = packet->MutableRawExtension(id);
  if (raw.empty())
    raw = packet->AllocateRawExtension(id, 3);
  if (raw.size() != 3)
    return false;
  ByteWriter<uint32_t, 3>::WriteBigEndian(raw.data(), AbsSendTime24(now_ms));
  return true;
}

// Coordination of video orientation: the rotation in quarter turns.
bool WriteVideoOrientation(RtpPacketToSend* packet,
                           uint8_t id,
                           VideoRotation rotation) {
  rtc::ArrayView<uint8_t> raw = packet->AllocateRawExtension(id, 1);
  if (raw.size() != 1)
    return false;
  // 0, 90, 180 and 270 degrees become 0, 1, 2 and 3.
  raw[0] = static_cast<uint8_t>((static_cast<int>(rotation) / 90) & 0x03);
  return true;
}

// Returns null whenever FEC cannot run, and the stream then sends media alone. A negative payload
// type means FEC was not asked for and is passed over silently; the unusable configurations below
// it log a warning.
std::unique_ptr<RSfecSender> MaybeCreateRSfecSender(
    const VideoSendStream::Config& config) {
  const VideoSendStream::Config::Rsfec& rsfec = config.rsfec;
  const auto state = config.rtp_states.find(rsfec.ssrc);
  if (rsfec.payload_type < 0)
    return nullptr;
  if (rsfec.ssrc == 0) {
    RTC_LOG(LS_WARNING) << "RSFEC is enabled, but no RSFEC SSRC given. "
                           "Therefore disabling RSFEC.";
    return nullptr;
  }
  if (rsfec.protected_media_ssrcs.empty()) {
    RTC_LOG(LS_WARNING) << "RSFEC is enabled, but no protected media SSRC "
                           "given. Therefore disabling RSFEC.";
    return nullptr;
  }
  if (rsfec.protected_media_ssrcs.size() > 1) {
    RTC_LOG(LS_WARNING)
        << "The supplied RSfecConfig contained multiple protected media "
           "streams, but our implementation currently only supports "
           "protecting a single media stream. To avoid confusion, disabling "
           "RSFEC completely.";
    return nullptr;
  }
  // Saved state for the FEC SSRC lets its numbering carry on from an earlier stream; without an
  // entry the sender gets nullopt.
  return std::make_unique<RSfecSender>(
      rsfec.payload_type, rsfec.ssrc, rsfec.protected_media_ssrcs[0],
      config.mid, config.extensions,
      state == config.rtp_states.end()
          ? absl::nullopt
          : absl::optional<RtpState>(state->second),
      Clock::GetRealTimeClock());
}

// What the header of a media packet may take beyond the fixed header and
// our extensions: RTX, and the room an FEC packet needs beyond the media
// it protects.
size_t MaxHeaderBytes(const VideoSendStream::Config& config) {
  // The sum is 31 bytes, or 81 with FEC configured, so a 1200-byte packet limit leaves 1169 or
  // 1119 bytes of payload. The test looks at the payload type alone, so the room is kept even when
  // MaybeCreateRSfecSender returned null.
  return kMaxHeaderBytes +
         (config.rsfec.payload_type >= 0 ? kRsfecAllowance : 0);
}

bool IsSingleNalMode(const SdpVideoFormat& format) {
  auto mode = format.parameters.find("packetization-mode");
  // A missing parameter means mode 0, the H.264 payload format's default; only "1" allows a NAL
  // unit to be split over packets.
  return mode == format.parameters.end() || mode->second != "1";
}

const char* DegradationPreferenceName(DegradationPreference preference) {
  switch (preference) {
    case DegradationPreference::DISABLED:
      return "DISABLED";
    case DegradationPreference::MAINTAIN_FRAMERATE:
      return "MAINTAIN_FRAMERATE";
    case DegradationPreference::MAINTAIN_RESOLUTION:
      return "MAINTAIN_RESOLUTION";
    case DegradationPreference::BALANCED:
      return "BALANCED";
  }
  // Reached only for a value outside the enumerators.
  return "";
}

}  // namespace

VideoSendStream::Config::Config() = default;
VideoSendStream::Config::Config(const Config&) = default;
VideoSendStream::Config::~Config() = default;
VideoSendStream::Stats::Stats() = default;
VideoSendStream::Stats::Stats(const Stats&) = default;
VideoSendStream::Stats::~Stats() = default;

VideoSendStream::VideoSendStream(const Config& config, PacedSender* pacer)
    : config_(config),
      pacer_(pacer),
      created_ms_(rtc::TimeMillis()),
      codec_type_(PayloadStringToCodecType(config.format.name.c_str())),
      h264_single_nal_(IsSingleNalMode(config.format)),
      rsfec_sender_(MaybeCreateRSfecSender(config)) {
  for (const RtpExtension& extension : config_.extensions) {
    // Only these two extensions are written by this class, so others in the configuration are not
    // registered for media packets. The FEC sender gets the full list.
    if (extension.uri == RtpExtension::kAbsSendTimeUri ||
        extension.uri == RtpExtension::kVideoRotationUri) {
      extensions_.RegisterByUri(extension.id, extension.uri);
    }
  }
  Random random(rtc::TimeMicros() ^
                (config.ssrcs.empty() ? 0 : config.ssrcs[0]));
  for (size_t i = 0; i < config_.ssrcs.size(); ++i) {
    Layer layer;
    layer.ssrc = config_.ssrcs[i];
    layer.rtx_ssrc = i < config_.rtx_ssrcs.size() ? config_.rtx_ssrcs[i] : 0;
    // The mask starts the number in the lower half of its range, so more than 32000 packets go out
    // before the first wrap to 0.
    layer.sequence_number = random.Rand<uint16_t>() & 0x7FFF;
    layer.rtx_sequence_number = random.Rand<uint16_t>() & 0x7FFF;
    layer.timestamp_offset = random.Rand<uint32_t>();
    layer.picture_id = static_cast<int16_t>(random.Rand<uint16_t>() & 0x7FFF);
    auto state = config_.rtp_states.find(layer.ssrc);
    // State kept from an earlier stream with this SSRC replaces the random start, so the receiver
    // sees one unbroken sequence.
    if (state != config_.rtp_states.end()) {
      layer.sequence_number = state->second.sequence_number;
      layer.timestamp_offset = state->second.timestamp_offset;
      layer.picture_id = state->second.picture_id;
    }
    auto rtx_state = config_.rtp_states.find(layer.rtx_ssrc);
    // An rtx_ssrc of 0 stands for no RTX, so an entry stored under key 0 must not be taken for it.
    if (layer.rtx_ssrc != 0 && rtx_state != config_.rtp_states.end())
      layer.rtx_sequence_number = rtx_state->second.sequence_number;
    layer.history = std::make_unique<RtpPacketHistory>();
    // Only the protected layer feeds the coder. The pointer is borrowed; rsfec_sender_ keeps the
    // ownership.
    if (rsfec_sender_ && rsfec_sender_->protected_media_ssrc() == layer.ssrc)
      layer.rsfec = rsfec_sender_.get();
    layer.stats.ssrc = layer.ssrc;
    layers_.push_back(std::move(layer));
  }
  VideoStreamEncoder::Settings settings;
  settings.encoder_factory = config_.encoder_factory;
  settings.format = config_.format;
  settings.num_layers = std::max<size_t>(layers_.size(), 1);
  settings.max_framerate = config_.max_framerate;
  // Must equal the limit OnEncodedImage gives the packetizer: in single NAL unit mode a larger
  // unit cannot be split to fit.
  settings.max_payload_size = config_.max_packet_size - MaxHeaderBytes(config_);
  settings.is_screencast = config_.is_screencast;
  // Created after the layers are complete, because it is handed `this` and its callback indexes
  // layers_.
  encoder_ = std::make_unique<VideoStreamEncoder>(settings, this);
  ApplyRates();
}

VideoSendStream::~VideoSendStream() {
  // The encoder goes first, so that no frame arrives while the rest is torn down and the FEC byte
  // count is final for the histogram.
  encoder_.reset();
  UpdateHistograms();
}

void VideoSendStream::UpdateHistograms() const {
  const int64_t elapsed_s = (rtc::TimeMillis() - created_ms_) / 1000;
  // Streams without FEC or with too short a run are left out, as a rate over a few seconds would
  // distort the figures.
  if (config_.rsfec.payload_type < 0 ||
      elapsed_s < metrics::kMinRunTimeInSeconds) {
    return;
  }
  const std::string prefix =
      config_.is_screencast ? "WebRTC.Video.Screenshare." : "WebRTC.Video.";
  int64_t fec_bytes;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    fec_bytes = rsfec_stats_.bytes_sent;
  }
  // For example, 1500000 FEC bytes over 60 seconds make 200000 bps, recorded as 200 kbps.
  const int64_t fec_bps = fec_bytes * 8 / elapsed_s;
  RTC_HISTOGRAM_COUNTS_10000(prefix + "FecBitrateSentInKbps",
                             static_cast<int>(fec_bps / 1000));
  RTC_LOG(LS_INFO) << prefix << "FecBitrateSentInBps " << fec_bps;
}

bool VideoSendStream::HasSsrc(uint32_t ssrc) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::any_of(layers_.begin(), layers_.end(), [ssrc](const Layer& l) {
    // The test for 0 keeps a layer without RTX from matching a request for SSRC 0.
    return l.ssrc == ssrc || (l.rtx_ssrc != 0 && l.rtx_ssrc == ssrc);
  });
}

void VideoSendStream::SetSource(rtc::VideoSourceInterface<VideoFrame>* source,
                                DegradationPreference preference) {
  // A null source is passed on as well; it is just not logged.
  if (source) {
    RTC_LOG(LS_INFO) << "VideoSendStream::SetSource, degradation preference: "
                     << DegradationPreferenceName(preference);
  }
  encoder_->SetSource(source, preference);
}

void VideoSendStream::SetMaxBitrate(absl::optional<int> max_top_layer_bps) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // An unchanged limit does not reach the encoder. An unset limit differs from every number, so
    // going from a value to none does take effect.
    if (max_top_layer_bps_ == max_top_layer_bps)
      return;
    max_top_layer_bps_ = max_top_layer_bps;
  }
  ApplyRates();
}

// The lock ends before ApplyRates, which takes the same non-recursive mutex and would otherwise
// deadlock.
void VideoSendStream::SetTargetBitrate(int target_bps) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (target_bps_ == target_bps)
      return;
    target_bps_ = target_bps;
  }
  ApplyRates();
}

void VideoSendStream::UpdateSeiInfo(absl::optional<int> sei_times,
                                    const std::string& sei_content,
                                    const std::string& sei_uuid) {
  encoder_->UpdateSeiInfo(sei_times, sei_content, sei_uuid);
}

void VideoSendStream::ApplyRates() {
  int target;
  absl::optional<int> max_top;
  {
    // Copies both rates under one lock so they belong together, then releases it before calling
    // the encoder.
    std::lock_guard<std::mutex> lock(mutex_);
    target = target_bps_;
    max_top = max_top_layer_bps_;
  }
  encoder_->SetRates(target, max_top);
}

void VideoSendStream::OnKeyFrameRequest(uint32_t ssrc) {
  // The RTX SSRC is accepted too. The request names no layer, so it goes to the encoder as a
  // whole.
  if (HasSsrc(ssrc))
    encoder_->SendKeyFrame();
}

void VideoSendStream::OnRtt(int64_t rtt_ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (Layer& layer : layers_)
    layer.history->SetRtt(rtt_ms);
}

void VideoSendStream::OnNack(uint32_t ssrc,
                             const std::vector<uint16_t>& sequence_numbers) {
  const int64_t now_ms = rtc::TimeMillis();
  std::vector<std::vector<uint8_t>> resend;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Layer* layer = FindLayerLocked(ssrc);
    // FindLayerLocked also matches RTX SSRCs, so the last comparison turns away a NACK that names
    // one. After StopSending nothing is resent, since the RTX sequence numbers have been handed
    // over.
    if (stopped_ || layer == nullptr || layer->ssrc != ssrc)
      return;
    for (uint16_t seq : sequence_numbers) {
      absl::optional<RtpPacketToSend> packet =
          layer->history->GetPacketForResend(seq, now_ms);
      if (!packet)
        continue;
      // With RTX the payload travels under a new SSRC and sequence number; without it the stored
      // packet goes out again byte for byte.
      if (config_.rtx_payload_type >= 0 && layer->rtx_ssrc != 0) {
        resend.push_back(MakeRtxPacket(layer, *packet));
      } else {
        resend.emplace_back(packet->data(), packet->data() + packet->size());
      }
      ++layer->stats.retransmitted_packets;
      layer->stats.retransmitted_bytes +=
          static_cast<int64_t>(resend.back().size());
    }
  }
  // The packets were gathered under the lock and are queued after it, ahead of new media by their
  // priority.
  for (auto& packet : resend)
    pacer_->EnqueuePacket(PacedSender::Priority::kHigh, std::move(packet));
}

// Needs mutex_ held, because it advances the layer's RTX sequence number. A 1000-byte payload
// becomes 1002 bytes.
std::vector<uint8_t> VideoSendStream::MakeRtxPacket(
    Layer* layer,
    const RtpPacketToSend& original) {
  RtpPacketToSend rtx(&extensions_, original.size() + kRtxHeaderSize);
  // The copy comes first, so the three setters after it replace the original's SSRC, payload type
  // and sequence number.
  rtx.CopyHeaderFrom(original);
  rtx.SetSsrc(layer->rtx_ssrc);
  rtx.SetPayloadType(static_cast<uint8_t>(config_.rtx_payload_type));
  rtx.SetSequenceNumber(layer->rtx_sequence_number++);
  rtc::ArrayView<const uint8_t> payload = original.payload();
  uint8_t* out = rtx.AllocatePayload(kRtxHeaderSize + payload.size());
  if (out == nullptr)
    return {};
  ByteWriter<uint16_t>::WriteBigEndian(out, original.SequenceNumber());
  std::copy(payload.begin(), payload.end(), out + kRtxHeaderSize);
  return std::vector<uint8_t>(rtx.data(), rtx.data() + rtx.size());
}

// Accepts a media or RTX SSRC and returns null for others. The caller must hold mutex_ while using
// the pointer, which refers into layers_.
VideoSendStream::Layer* VideoSendStream::FindLayerLocked(uint32_t ssrc) {
  for (Layer& layer : layers_) {
    if (layer.ssrc == ssrc || (layer.rtx_ssrc != 0 && layer.rtx_ssrc == ssrc))
      return &layer;
  }
  return nullptr;
}

RTPVideoHeader VideoSendStream::MakeVideoHeader(const EncodedImage& image,
                                                const CodecSpecificInfo* info,
                                                Layer* layer) const {
  RTPVideoHeader header;
  header.frame_type = image._frameType;
  header.width = static_cast<uint16_t>(image._encodedWidth);
  header.height = static_cast<uint16_t>(image._encodedHeight);
  header.rotation = image.rotation_;
  header.codec = codec_type_;
  // An image without a spatial index counts as layer 0, the same choice OnEncodedImage makes for
  // its layer.
  header.simulcastIdx = static_cast<uint8_t>(image.SpatialIndex().value_or(0));
  if (codec_type_ == kVideoCodecH264) {
    header.h264.packetization_mode =
        h264_single_nal_ ? H264PacketizationMode::SingleNalUnit
                         : H264PacketizationMode::NonInterleaved;
  } else if (codec_type_ == kVideoCodecVP8) {
    header.vp8.InitRTPVideoHeaderVP8();
    // Uses the current picture id; OnEncodedImage advances it only once the frame is known to give
    // packets.
    header.vp8.pictureId = layer->picture_id;
    header.vp8.beginningOfPartition = true;
    if (info != nullptr && info->codecType == kVideoCodecVP8)
      header.vp8.nonReference = info->codecSpecific.VP8.nonReference;
  }
  return header;
}

EncodedImageCallback::Result VideoSendStream::OnEncodedImage(
    const EncodedImage& image,
    const CodecSpecificInfo* codec_specific_info,
    const RTPFragmentationHeader* fragmentation) {
  const size_t index = static_cast<size_t>(image.SpatialIndex().value_or(0));
  // Held for the whole frame, so its packets get consecutive sequence numbers and StopSending
  // cannot cut in halfway.
  std::lock_guard<std::mutex> lock(mutex_);
  if (stopped_ || index >= layers_.size())
    return Result(Result::ERROR_SEND_FAILED);
  Layer* layer = &layers_[index];
  RTPVideoHeader header = MakeVideoHeader(image, codec_specific_info, layer);
  PayloadSizeLimits limits;
  limits.max_payload_len =
      static_cast<int>(config_.max_packet_size - MaxHeaderBytes(config_));
  std::unique_ptr<RtpPacketizer> packetizer = RtpPacketizer::Create(
      codec_type_, rtc::ArrayView<const uint8_t>(image.data(), image.size()),
      limits, header, fragmentation);
  // A frame that gives no packets uses up neither a picture id nor a sequence number.
  if (!packetizer || packetizer->NumPackets() == 0) {
    ++frames_not_packetized_;
    return Result(Result::ERROR_SEND_FAILED);
  }
  // The id has 15 bits: 32767 is followed by 0.
  layer->picture_id = static_cast<int16_t>((layer->picture_id + 1) & 0x7FFF);
  bool first = true;
  while (true) {
    RtpPacketToSend packet(&extensions_, config_.max_packet_size);
    packet.SetPayloadType(static_cast<uint8_t>(config_.payload_type));
    packet.SetSsrc(layer->ssrc);
    packet.SetTimestamp(image.Timestamp() + layer->timestamp_offset);
    if (extensions_.IsRegistered(kRtpExtensionAbsoluteSendTime)) {
      // Reserves the extension with time 0, since header space has to be taken before NextPacket
      // writes the payload. SendPacket fills in the real time.
      WriteAbsSendTime(&packet,
                       extensions_.GetId(kRtpExtensionAbsoluteSendTime), 0);
    }
    if (first && extensions_.IsRegistered(kRtpExtensionVideoRotation)) {
      WriteVideoOrientation(&packet,
                            extensions_.GetId(kRtpExtensionVideoRotation),
                            header.rotation);
    }
    // The packet built for the round that ends the loop is discarded. It costs no sequence number,
    // because SendPacket assigns those.
    if (!packetizer->NextPacket(&packet))
      break;
    SendPacket(layer, std::move(packet));
    first = false;
  }
  ++layer->stats.frames_sent;
  return Result(Result::OK);
}

// Runs with mutex_ held by OnEncodedImage. Number and send time are set before the packet is
// stored, coded or queued, so all three get the same bytes.
void VideoSendStream::SendPacket(Layer* layer, RtpPacketToSend packet) {
  const int64_t now_ms = rtc::TimeMillis();
  packet.SetSequenceNumber(layer->sequence_number++);
  if (extensions_.IsRegistered(kRtpExtensionAbsoluteSendTime)) {
    // Rewritten in place: the reservation made before the payload.
    WriteAbsSendTime(&packet, extensions_.GetId(kRtpExtensionAbsoluteSendTime),
                     now_ms);
  }
  layer->history->PutRtpPacket(packet, now_ms);
  ++layer->stats.packets_sent;
  layer->stats.bytes_sent += static_cast<int64_t>(packet.size());
  // The coder takes the packet exactly as it leaves: the pacer sends these
  // bytes unchanged, so a receiver's block of it is the one coded.
  if (layer->rsfec)
    layer->rsfec->AddRtpPacketAndGenerateFec(packet);
  pacer_->EnqueuePacket(
      PacedSender::Priority::kNormal,
      std::vector<uint8_t>(packet.data(), packet.data() + packet.size()));
  // Checked after the media packet is queued, so repair data enters the pacer behind the packet
  // that completed it.
  if (layer->rsfec && layer->rsfec->FecAvailable())
    SendRsfecPackets(layer->rsfec, now_ms);
}

void VideoSendStream::SendRsfecPackets(RSfecSender* rsfec, int64_t now_ms) {
  for (std::unique_ptr<RtpPacketToSend>& fec : rsfec->GetFecPackets()) {
    // The id comes from the FEC packet's own extension map, not from extensions_, as the FEC
    // sender was given its own list of extensions.
    const uint8_t ast_id =
        fec->extension_map().GetId(kRtpExtensionAbsoluteSendTime);
    if (ast_id != RtpHeaderExtensionMap::kInvalidId)
      WriteAbsSendTime(fec.get(), ast_id, now_ms);
    // Low priority lets media go ahead of repair data. A packet the pacer refuses is logged and
    // stays out of the statistics, so the FEC bitrate covers accepted packets only.
    if (!pacer_->EnqueuePacket(
            PacedSender::Priority::kLow,
            std::vector<uint8_t>(fec->data(), fec->data() + fec->size()))) {
      RTC_LOG(LS_WARNING) << "Failed to send RSFEC packet "
                          << fec->SequenceNumber();
      continue;
    }
    ++rsfec_stats_.packets_sent;
    rsfec_stats_.bytes_sent += static_cast<int64_t>(fec->size());
  }
}

std::map<uint32_t, RtpState> VideoSendStream::StopSending() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Set under the same lock that reads the counters, so no later frame or NACK can use a number
  // already handed out. The saved value is the next unused one: after packet 499 it is 500, and a
  // successor begins there.
  stopped_ = true;
  std::map<uint32_t, RtpState> states;
  for (const Layer& layer : layers_) {
    RtpState& state = states[layer.ssrc];
    state.sequence_number = layer.sequence_number;
    state.timestamp_offset = layer.timestamp_offset;
    state.picture_id = layer.picture_id;
    if (layer.rtx_ssrc != 0)
      states[layer.rtx_ssrc].sequence_number = layer.rtx_sequence_number;
  }
  if (rsfec_sender_)
    states[rsfec_sender_->ssrc()] = rsfec_sender_->GetRtpState();
  return states;
}

VideoSendStream::Stats VideoSendStream::GetStats() const {
  Stats stats;
  // Fetched before the lock is taken, to keep encoder calls outside the mutex.
  stats.encoder = encoder_->GetStats();
  std::lock_guard<std::mutex> lock(mutex_);
  stats.target_bitrate_bps = target_bps_;
  stats.frames_not_packetized = frames_not_packetized_;
  // Without an FEC sender the field stays unset, which tells "no FEC" from "no FEC packets yet".
  if (rsfec_sender_) {
    stats.rsfec = rsfec_stats_;
    stats.rsfec->ssrc = rsfec_sender_->ssrc();
  }
  for (size_t i = 0; i < layers_.size(); ++i) {
    LayerStats layer = layers_[i].stats;
    // The encoder may report fewer layers than there are SSRCs; the remaining ones keep their
    // sending counters and the defaults for the rest.
    if (i < stats.encoder.layers.size()) {
      const VideoStreamEncoder::LayerStats& encoded = stats.encoder.layers[i];
      layer.width = encoded.width;
      layer.height = encoded.height;
      layer.frames_encoded = encoded.frames_encoded;
      layer.key_frames_encoded = encoded.key_frames_encoded;
      layer.qp_sum = encoded.qp_sum;
    }
    stats.layers.push_back(layer);
  }
  return stats;
}

}  // namespace webrtc
