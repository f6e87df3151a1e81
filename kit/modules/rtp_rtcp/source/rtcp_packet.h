#ifndef MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_H_
#define MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace webrtc {
namespace rtcp {

// One RTCP packet of a compound packet. Subclasses write themselves with
// Create and read themselves from a parsed CommonHeader with Parse; Parse
// never trusts the input and returns false for anything that does not hold
// together.
class RtcpPacket {
 public:
  virtual ~RtcpPacket() = default;

  // Size on the wire, header included.
  virtual size_t BlockLength() const = 0;
  // Writes at buffer[*index], advancing it; false when it does not fit.
  virtual bool Create(uint8_t* buffer,
                      size_t* index,
                      size_t max_length) const = 0;

  std::vector<uint8_t> Build() const;

  void SetSenderSsrc(uint32_t ssrc) { sender_ssrc_ = ssrc; }
  uint32_t sender_ssrc() const { return sender_ssrc_; }

 protected:
  static void CreateHeader(uint8_t count_or_format,
                           uint8_t packet_type,
                           size_t block_length,
                           uint8_t* buffer,
                           size_t* pos);
  // The length field in 32-bit words minus one.
  static size_t HeaderLength(size_t block_length) {
    return (block_length - 4) / 4;
  }

  uint32_t sender_ssrc_ = 0;
};

// Packets of several kinds one after another.
class CompoundPacket : public RtcpPacket {
 public:
  // Not owned; each must outlive Build.
  void Append(const RtcpPacket* packet) { packets_.push_back(packet); }
  size_t BlockLength() const override;
  bool Create(uint8_t* buffer, size_t* index, size_t max_length) const override;

 private:
  std::vector<const RtcpPacket*> packets_;
};

}  // namespace rtcp
}  // namespace webrtc

#endif  // MODULES_RTP_RTCP_SOURCE_RTCP_PACKET_H_
