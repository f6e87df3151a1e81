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

constexpr size_t kRtpHeaderSize = 12;
constexpr size_t kIpPacketSize = 1500;

}  // namespace webrtc

#endif  // MODULES_RTP_RTCP_INCLUDE_RTP_RTCP_DEFINES_H_
