/*
 * Strips the VP8 payload descriptor from an RTP payload and reports what it says. Parse first has
 * ParseDescriptor fill the VP8 header and return the descriptor's length, then treats the rest as
 * frame data. Only a frame's first packet is looked at further, for the key frame bit and the
 * picture size.
 */
#include "modules/rtp_rtcp/source/video_rtp_depacketizer_vp8.h"

namespace webrtc {
namespace {

// Frame tag (3 bytes), start code (3), width and height (2 each).
constexpr size_t kKeyFrameHeaderSize = 10;

void ParseKeyFrameSize(rtc::ArrayView<const uint8_t> data,
                       RTPVideoHeader* header) {
  // A key frame packet too short for the header, or without the start code, stays a key frame but
  // leaves width and height as they were.
  if (data.size() < kKeyFrameHeaderSize)
    return;
  if (data[3] != 0x9d || data[4] != 0x01 || data[5] != 0x2a)
    return;
  // Little-endian, with the size in the low 14 bits; the top two bits hold a scaling hint. Bytes
  // 0x80 0x02 give 0x0280 = 640.
  header->width = ((data[7] << 8) | data[6]) & 0x3FFF;
  header->height = ((data[9] << 8) | data[8]) & 0x3FFF;
}

}  // namespace

size_t VideoRtpDepacketizerVp8::ParseDescriptor(
    rtc::ArrayView<const uint8_t> payload,
    RTPVideoHeader* header) {
  if (payload.empty())
    return 0;
  RTPVideoHeaderVP8& vp8 = header->vp8;
  // Optional fields whose flag is clear keep the values set here.
  vp8.InitRTPVideoHeaderVP8();
  const uint8_t first = payload[0];
  vp8.nonReference = (first & vp8_descriptor::kNBit) != 0;
  vp8.beginningOfPartition = (first & vp8_descriptor::kSBit) != 0;
  vp8.partitionId = first & vp8_descriptor::kPartitionMask;
  size_t offset = 1;
  // Without the X bit the descriptor is this single byte.
  if ((first & vp8_descriptor::kXBit) == 0)
    return offset;
  if (offset >= payload.size())
    return 0;
  const uint8_t extension = payload[offset++];
  if (extension & vp8_descriptor::kIBit) {
    if (offset >= payload.size())
      return 0;
    // The M bit selects a 15-bit picture ID over a 7-bit one: 0x81 0x02 gives (0x01 << 8) | 0x02 =
    // 258, while 0x05 alone gives 5.
    uint16_t picture_id = payload[offset] & 0x7F;
    if (payload[offset++] & vp8_descriptor::kMBit) {
      if (offset >= payload.size())
        return 0;
      picture_id = static_cast<uint16_t>((picture_id << 8) | payload[offset++]);
    }
    vp8.pictureId = static_cast<int16_t>(picture_id);
  }
  if (extension & vp8_descriptor::kLBit) {
    if (offset >= payload.size())
      return 0;
    vp8.tl0PicIdx = payload[offset++];
  }
  // The temporal and key index fields share one byte, present if either flag is set, so it is
  // consumed once and each field is read only under its own flag.
  if (extension & (vp8_descriptor::kTBit | vp8_descriptor::kKBit)) {
    if (offset >= payload.size())
      return 0;
    const uint8_t tk = payload[offset++];
    if (extension & vp8_descriptor::kTBit) {
      vp8.temporalIdx = (tk >> 6) & 0x03;
      vp8.layerSync = (tk & vp8_descriptor::kYBit) != 0;
    }
    if (extension & vp8_descriptor::kKBit)
      vp8.keyIdx = tk & 0x1F;
  }
  return offset;
}

absl::optional<VideoRtpDepacketizer::ParsedRtpPayload>
VideoRtpDepacketizerVp8::Parse(rtc::ArrayView<const uint8_t> rtp_payload) {
  ParsedRtpPayload parsed;
  parsed.video_header.codec = kVideoCodecVP8;
  const size_t descriptor_size =
      ParseDescriptor(rtp_payload, &parsed.video_header);
  // A descriptor with nothing behind it carries no frame data.
  if (descriptor_size == 0 || descriptor_size >= rtp_payload.size())
    return absl::nullopt;
  const rtc::ArrayView<const uint8_t> data =
      rtp_payload.subview(descriptor_size);
  const RTPVideoHeaderVP8& vp8 = parsed.video_header.vp8;
  parsed.video_header.is_first_packet_in_frame =
      vp8.beginningOfPartition && vp8.partitionId == 0;
  parsed.video_header.frame_type = VideoFrameType::kVideoFrameDelta;
  // Reading data[0] needs the size check above, which leaves at least one byte behind the
  // descriptor. In later packets that byte is not a frame tag, hence the first-packet test.
  if (parsed.video_header.is_first_packet_in_frame && (data[0] & 0x01) == 0) {
    // The P bit of the frame tag is 0 on key frames.
    parsed.video_header.frame_type = VideoFrameType::kVideoFrameKey;
    ParseKeyFrameSize(data, &parsed.video_header);
  }
  parsed.video_payload.SetData(data.data(), data.size());
  return parsed;
}

}  // namespace webrtc
