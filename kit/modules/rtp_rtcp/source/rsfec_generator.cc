#include "modules/rtp_rtcp/source/rsfec_generator.h"

#include <cstring>
#include <utility>

#include "modules/rtp_rtcp/source/rsfec_format.h"

namespace webrtc {

namespace {

// A group is encoded early, before the frame count is reached, once the
// protection asked for is this close to what the group would cost.
constexpr int kMaxExcessOverhead = 50;

}  // namespace

RSfecGenerator::RSfecGenerator(std::unique_ptr<RSForwardErrorCorrection> fec)
    : fec_(std::move(fec)) {}

RSfecGenerator::~RSfecGenerator() = default;

void RSfecGenerator::SetFecParameters(const FecProtectionParams& params) {
  new_params_ = params;
}

int RSfecGenerator::AddRtpPacketAndGenerateFec(const uint8_t* packet,
                                               size_t payload_length,
                                               size_t rtp_header_length) {
  // The FEC packets of the last group have been taken or are given up.
  generated_fec_packets_.clear();
  if (media_packets_.empty())
    params_ = new_params_;
  const size_t copy_length = rtp_header_length + payload_length;
  if (media_packets_.size() < kRsFecMaxMediaPacketsPerGroup &&
      copy_length <= kRsFecPacketBufferBytes) {
    // Byte 0 is copied as sent, padding bit included, so that the block the
    // receiver builds from the packet it gets is the one coded here.
    auto copy = std::make_unique<RSForwardErrorCorrection::Packet>();
    std::memcpy(copy->data, packet, copy_length);
    copy->length = copy_length;
    copy->header_length = static_cast<uint32_t>(rtp_header_length);
    media_packets_.push_back(std::move(copy));
    last_media_packet_rtp_header_length_ = rtp_header_length;
  }
  const bool marker = (packet[1] & kRtpMarkerBit) != 0;
  if (!marker)
    return 0;
  ++num_protected_frames_;
  const bool complete_frames =
      num_protected_frames_ >= params_.max_fec_frames &&
      media_packets_.size() >= kMinMediaPackets;
  const bool cheap_enough =
      Overhead() - params_.fec_rate < kMaxExcessOverhead &&
      MinimumMediaPacketsReached();
  if (!complete_frames && !cheap_enough)
    return 0;
  const int result =
      fec_->EncodeRsFec(media_packets_, static_cast<uint8_t>(params_.fec_rate),
                        params_.fec_mask_type, &generated_fec_packets_);
  // The media copies are not needed once the FEC payloads exist.
  media_packets_.clear();
  num_protected_frames_ = 0;
  if (generated_fec_packets_.empty())
    ResetState();
  return result;
}

void RSfecGenerator::ResetState() {
  media_packets_.clear();
  generated_fec_packets_.clear();
  num_protected_frames_ = 0;
  last_media_packet_rtp_header_length_ = 0;
}

int RSfecGenerator::Overhead() const {
  if (media_packets_.empty())
    return 0;
  const size_t media = media_packets_.size();
  return static_cast<int>(RsFecPacketCount(media) * 256 / media);
}

bool RSfecGenerator::MinimumMediaPacketsReached() const {
  if (num_protected_frames_ == 0)
    return false;
  const float average = static_cast<float>(media_packets_.size()) /
                        static_cast<float>(num_protected_frames_);
  const size_t needed =
      average < 2.0f ? kMinMediaPackets : kMinMediaPackets + 1;
  return media_packets_.size() >= needed;
}

}  // namespace webrtc
