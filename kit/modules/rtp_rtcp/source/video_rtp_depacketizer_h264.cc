/*
 * Turns one H.264 RTP payload into Annex B bytes plus the header fields that describe them. Parse
 * picks a path by the NAL type in the first byte, and the path fills a shared ParsedRtpPayload
 * with packetization type, NAL list, frame type, first-packet flag and payload. No state is kept
 * between packets, so FU-A fragments come out as separate pieces that form a whole NAL unit only
 * when joined in order.
 */
#include "modules/rtp_rtcp/source/video_rtp_depacketizer_h264.h"

#include "common_video/h264/h264_common.h"

namespace webrtc {
namespace {

constexpr uint8_t kStartCode[] = {0, 0, 0, 1};
constexpr size_t kNalHeaderSize = 1;
constexpr size_t kFuAHeaderSize = 2;
constexpr size_t kLengthFieldSize = 2;
constexpr uint8_t kTypeMask = 0x1F;
constexpr uint8_t kFuStart = 0x80;

bool IsSlice(uint8_t type) {
  return type == H264::kSlice || type == H264::kIdr;
}

// first_mb_in_slice is ue(v); the value 0 is coded as a single 1 bit.
bool StartsPicture(uint8_t type, rtc::ArrayView<const uint8_t> slice_data) {
  // These units precede the slices of a picture, so their type alone is enough. For slices the top
  // bit of the first byte after the NAL header decides: 0x88 begins with a 1 bit, so
  // first_mb_in_slice is 0, while 0x40 begins 010, which codes 1.
  if (type == H264::kSps || type == H264::kPps || type == H264::kAud ||
      type == H264::kSei) {
    return true;
  }
  return IsSlice(type) && !slice_data.empty() && (slice_data[0] & 0x80) != 0;
}

void AddNaluInfo(uint8_t type, RTPVideoHeaderH264* h264) {
  // Units beyond the array's capacity go unrecorded, but the callers still append their bytes to
  // the payload.
  if (h264->nalus_length >= kMaxNalusPerPacket)
    return;
  h264->nalus[h264->nalus_length++] = NaluInfo{type, -1, -1};
}

void AppendWithStartCode(rtc::ArrayView<const uint8_t> nalu,
                         rtc::CopyOnWriteBuffer* out) {
  out->AppendData(kStartCode, sizeof(kStartCode));
  out->AppendData(nalu.data(), nalu.size());
}

}  // namespace

absl::optional<VideoRtpDepacketizer::ParsedRtpPayload>
VideoRtpDepacketizerH264::Parse(rtc::ArrayView<const uint8_t> rtp_payload) {
  if (rtp_payload.empty())
    return absl::nullopt;
  ParsedRtpPayload parsed;
  parsed.video_header.codec = kVideoCodecH264;
  // Delta is the starting value; the parsers raise it to key when they meet an IDR unit.
  parsed.video_header.frame_type = VideoFrameType::kVideoFrameDelta;
  const uint8_t type = rtp_payload[0] & kTypeMask;
  bool ok = true;
  if (type == H264::kStapA) {
    ok = ParseStapA(rtp_payload, &parsed);
  } else if (type == H264::kFuA) {
    ok = ParseFuA(rtp_payload, &parsed);
  } else if (type >= 1 && type <= 23) {
    ParseSingleNalu(rtp_payload, &parsed);
  } else {
    // 0, STAP-B, MTAP and FU-B: not spoken here.
    ok = false;
  }
  // A failed parser may already have appended some units, so the partial result is dropped as a
  // whole.
  if (!ok)
    return absl::nullopt;
  return parsed;
}

void VideoRtpDepacketizerH264::ParseSingleNalu(
    rtc::ArrayView<const uint8_t> payload,
    ParsedRtpPayload* parsed) {
  const uint8_t type = payload[0] & kTypeMask;
  RTPVideoHeaderH264& h264 = parsed->video_header.h264;
  h264.packetization_type = kH264SingleNalu;
  h264.nalu_type = type;
  AddNaluInfo(type, &h264);
  if (type == H264::kIdr)
    parsed->video_header.frame_type = VideoFrameType::kVideoFrameKey;
  // A payload of just the NAL header gives an empty view here, which StartsPicture answers with
  // false for a slice.
  parsed->video_header.is_first_packet_in_frame =
      StartsPicture(type, payload.subview(kNalHeaderSize));
  AppendWithStartCode(payload, &parsed->video_payload);
}

// Walks the units behind the aggregate's own header byte, each led by a 16-bit big-endian length:
// bytes 0x01 0x02 mean 258. Any length that is zero or runs past the payload fails the whole
// packet. One IDR unit among them makes the packet a key frame.
bool VideoRtpDepacketizerH264::ParseStapA(rtc::ArrayView<const uint8_t> payload,
                                          ParsedRtpPayload* parsed) {
  RTPVideoHeaderH264& h264 = parsed->video_header.h264;
  h264.packetization_type = kH264StapA;
  h264.nalu_type = H264::kStapA;
  size_t offset = kNalHeaderSize;
  bool first_unit = true;
  while (offset < payload.size()) {
    if (payload.size() - offset < kLengthFieldSize)
      return false;
    const size_t length = (payload[offset] << 8) | payload[offset + 1];
    offset += kLengthFieldSize;
    // Since offset never exceeds the payload size, this subtraction cannot wrap; nalu[0] below
    // relies on the zero check.
    if (length == 0 || length > payload.size() - offset)
      return false;
    const rtc::ArrayView<const uint8_t> nalu = payload.subview(offset, length);
    const uint8_t type = nalu[0] & kTypeMask;
    AddNaluInfo(type, &h264);
    if (type == H264::kIdr)
      parsed->video_header.frame_type = VideoFrameType::kVideoFrameKey;
    // Only the first unit can open the frame; a slice further in may follow others of the same
    // picture.
    if (first_unit) {
      parsed->video_header.is_first_packet_in_frame =
          StartsPicture(type, nalu.subview(kNalHeaderSize));
      first_unit = false;
    }
    AppendWithStartCode(nalu, &parsed->video_payload);
    offset += length;
  }
  // An aggregate with no unit carries nothing.
  return !first_unit;
}

bool VideoRtpDepacketizerH264::ParseFuA(rtc::ArrayView<const uint8_t> payload,
                                        ParsedRtpPayload* parsed) {
  // At least one byte must follow the FU indicator and the FU header.
  if (payload.size() <= kFuAHeaderSize)
    return false;
  const uint8_t fu_header = payload[1];
  const uint8_t type = fu_header & kTypeMask;
  const bool start = (fu_header & kFuStart) != 0;
  const rtc::ArrayView<const uint8_t> body = payload.subview(kFuAHeaderSize);
  RTPVideoHeaderH264& h264 = parsed->video_header.h264;
  h264.packetization_type = kH264FuA;
  h264.nalu_type = type;
  if (type == H264::kIdr)
    parsed->video_header.frame_type = VideoFrameType::kVideoFrameKey;
  // Only the starting fragment gets a start code and a NAL header. Later ones append bare body
  // bytes, since a start code there would split the unit in two.
  if (start) {
    AddNaluInfo(type, &h264);
    parsed->video_header.is_first_packet_in_frame = StartsPicture(type, body);
    // The NAL header is not sent as such: its top three bits come from the FU indicator and its
    // type from the FU header. Indicator 0x7C with FU header 0x85 gives 0x60 | 0x05 = 0x65, an IDR
    // slice.
    const uint8_t original_header = (payload[0] & 0xE0) | type;
    parsed->video_payload.AppendData(kStartCode, sizeof(kStartCode));
    parsed->video_payload.AppendData(&original_header, 1);
  }
  parsed->video_payload.AppendData(body.data(), body.size());
  return true;
}

}  // namespace webrtc
