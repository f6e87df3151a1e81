#ifndef MODULES_RTP_RTCP_INCLUDE_RTP_RTCP_DEFINES_H_
#define MODULES_RTP_RTCP_INCLUDE_RTP_RTCP_DEFINES_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// Header extensions the kit reads and writes, one value per wire format.
enum RTPExtensionType : int {
  kRtpExtensionNone,
  kRtpExtensionTransmissionTimeOffset,
  kRtpExtensionAudioLevel,
  kRtpExtensionAbsoluteSendTime,
  kRtpExtensionVideoRotation,
  kRtpExtensionTransportSequenceNumber,
  kRtpExtensionPlayoutDelay,
  kRtpExtensionVideoContentType,
  kRtpExtensionVideoTiming,
  kRtpExtensionMid,
  kRtpExtensionNumberOfExtensions,
};

enum StorageType { kDontRetransmit, kAllowRetransmission };

enum RtpPacketMediaType {
  kAudio,
  kVideo,
  kRetransmission,
  kForwardErrorCorrection,
  kPadding
};

// Where the packets of one SSRC had got to: a stream rebuilt on the same
// SSRC (a new codec or payload type) goes on from here, so the far end and
// SRTP, which refuses a packet index used before, see one sequence.
struct RtpState {
  uint16_t sequence_number = 0;
  uint32_t timestamp_offset = 0;
  // The RTP timestamp of the last packet and when it was sent; -1: none.
  uint32_t last_timestamp = 0;
  int64_t last_send_time_ms = -1;
  int16_t picture_id = 0;
};

constexpr size_t kRtpHeaderSize = 12;
constexpr size_t kIpPacketSize = 1500;

}  // namespace webrtc

#endif  // MODULES_RTP_RTCP_INCLUDE_RTP_RTCP_DEFINES_H_
