/*
 * Decodes the header at the front of an RTCP packet and leaves payload_ pointing into the caller's
 * buffer, which must outlive any use of the payload. Fields are assigned before the last checks,
 * so they must not be used after a false return.
 */
#include "modules/rtp_rtcp/source/rtcp_packet/common_header.h"

#include "modules/rtp_rtcp/source/byte_io.h"
#include "rtc_base/logging.h"

namespace webrtc {
namespace rtcp {

bool CommonHeader::Parse(const uint8_t* buffer, size_t size) {
  constexpr uint8_t kVersion = 2;
  if (!buffer || size < kHeaderSizeBytes) {
    RTC_LOG(LS_WARNING) << "Too little data remaining in buffer to parse "
                           "RTCP header (4 bytes).";
    return false;
  }
  if ((buffer[0] >> 6) != kVersion) {
    RTC_LOG(LS_WARNING) << "Invalid RTCP header: version must be 2.";
    return false;
  }
  const bool has_padding = (buffer[0] & 0x20) != 0;
  count_or_format_ = buffer[0] & 0x1F;
  packet_type_ = buffer[1];
  // The length field counts the 32-bit words after the header: 7 means 28 bytes.
  payload_size_ = ByteReader<uint16_t>::ReadBigEndian(&buffer[2]) * 4u;
  payload_ = buffer + kHeaderSizeBytes;
  padding_size_ = 0;
  if (size < kHeaderSizeBytes + payload_size_) {
    RTC_LOG(LS_WARNING) << "RTCP packet longer than the buffer.";
    return false;
  }
  if (has_padding) {
    if (payload_size_ == 0) {
      RTC_LOG(LS_WARNING) << "Invalid RTCP header: padding bit set without "
                             "padding size.";
      return false;
    }
    // The last byte holds the padding length, itself included, so 0 is invalid.
    padding_size_ = payload_[payload_size_ - 1];
    if (padding_size_ == 0 || padding_size_ > payload_size_) {
      RTC_LOG(LS_WARNING) << "Invalid RTCP padding size.";
      return false;
    }
    // From here the payload excludes padding; packet_size() and NextPacket() add it back.
    payload_size_ -= padding_size_;
  }
  return true;
}

}  // namespace rtcp
}  // namespace webrtc
