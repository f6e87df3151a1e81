#ifndef MODULES_RTP_RTCP_SOURCE_RTP_PACKET_H_
#define MODULES_RTP_RTCP_SOURCE_RTP_PACKET_H_

#include <stddef.h>
#include <stdint.h>

#include <string.h>

#include <vector>

#include "api/array_view.h"
#include "modules/rtp_rtcp/include/rtp_header_extension_map.h"

namespace webrtc {

// One RTP packet (RFC 3550) with its header extensions (RFC 8285, one- and
// two-byte forms). Parsing never trusts the input: a packet that does not
// hold together is refused and leaves the object empty. When building, the
// header extensions are set before the payload.
class RtpPacket {
 public:
  using ExtensionManager = RtpHeaderExtensionMap;

  static constexpr size_t kDefaultCapacity = 1500;

  RtpPacket();
  explicit RtpPacket(const ExtensionManager* extensions,
                     size_t capacity = kDefaultCapacity);
  RtpPacket(const RtpPacket&);
  RtpPacket& operator=(const RtpPacket&);
  RtpPacket(RtpPacket&&);
  RtpPacket& operator=(RtpPacket&&);
  ~RtpPacket();

  bool Parse(const uint8_t* buffer, size_t size);
  bool Parse(rtc::ArrayView<const uint8_t> packet) {
    return Parse(packet.data(), packet.size());
  }

  // Later lookups of extensions by type use this map (a copy is kept).
  void IdentifyExtensions(const ExtensionManager& extensions);

  bool Marker() const { return marker_; }
  uint8_t PayloadType() const { return payload_type_; }
  uint16_t SequenceNumber() const { return sequence_number_; }
  uint32_t Timestamp() const { return timestamp_; }
  uint32_t Ssrc() const { return ssrc_; }
  std::vector<uint32_t> Csrcs() const;

  size_t headers_size() const { return payload_offset_; }
  size_t payload_size() const { return payload_size_; }
  size_t padding_size() const { return padding_size_; }
  rtc::ArrayView<const uint8_t> payload() const {
    return rtc::ArrayView<const uint8_t>(data() + payload_offset_,
                                         payload_size_);
  }
  const uint8_t* data() const { return buffer_.data(); }
  size_t size() const { return buffer_.size(); }
  size_t capacity() const { return capacity_; }
  size_t FreeCapacity() const { return capacity_ - size(); }
  size_t MaxPayloadSize() const { return capacity_ - headers_size(); }
  rtc::ArrayView<const uint8_t> Buffer() const {
    return rtc::ArrayView<const uint8_t>(data(), size());
  }

  // Copies the fixed header, CSRCs and extensions, not the payload.
  void CopyHeaderFrom(const RtpPacket& packet);
  void SetMarker(bool marker_bit);
  void SetPayloadType(uint8_t payload_type);
  void SetSequenceNumber(uint16_t seq_no);
  void SetTimestamp(uint32_t timestamp);
  void SetSsrc(uint32_t ssrc);
  // Only before extensions and payload are set; at most 15 CSRCs.
  bool SetCsrcs(rtc::ArrayView<const uint32_t> csrcs);

  // Empties the payload and padding, keeping the header.
  void Clear();

  template <typename Extension>
  bool HasExtension() const {
    return !FindExtension(Extension::kId).empty();
  }
  template <typename Extension, typename... Values>
  bool GetExtension(Values... values) const {
    auto raw = FindExtension(Extension::kId);
    return !raw.empty() && Extension::Parse(raw, values...);
  }
  template <typename Extension, typename... Values>
  bool SetExtension(Values... values) {
    const size_t value_size = Extension::ValueSize(values...);
    auto buffer = AllocateExtension(Extension::kId, value_size);
    return !buffer.empty() && Extension::Write(buffer, values...);
  }
  // Makes room for a value written later (send times, sequence numbers).
  template <typename Extension>
  bool ReserveExtension() {
    auto buffer = AllocateExtension(Extension::kId, Extension::kValueSizeBytes);
    if (buffer.empty())
      return false;
    memset(buffer.data(), 0, buffer.size());
    return true;
  }

  // Raw access by id, for extensions the map does not name.
  rtc::ArrayView<const uint8_t> GetRawExtension(int id) const;
  rtc::ArrayView<uint8_t> AllocateRawExtension(int id, size_t length);
  // The bytes of an extension already present, for late writes.
  rtc::ArrayView<uint8_t> MutableRawExtension(int id);
  bool HasRawExtension(int id) const { return !GetRawExtension(id).empty(); }
  const ExtensionManager& extension_map() const { return extensions_; }

  // Resizes the payload to size_bytes (dropping padding) and returns it;
  // null when it does not fit the capacity.
  uint8_t* AllocatePayload(size_t size_bytes);
  uint8_t* SetPayloadSize(size_t size_bytes);
  uint8_t* MutablePayload() { return buffer_.data() + payload_offset_; }
  // Padding after the payload; the last byte says how many bytes.
  bool SetPadding(size_t padding_size);

 private:
  struct ExtensionInfo {
    uint8_t id;
    uint8_t length;
    uint32_t offset;
  };

  void Reset();
  bool ParseBuffer(const uint8_t* buffer, size_t size);
  bool ParseExtensionBlock(const uint8_t* block,
                           size_t block_size,
                           size_t block_offset,
                           bool two_byte);
  rtc::ArrayView<const uint8_t> FindExtension(RTPExtensionType type) const;
  rtc::ArrayView<uint8_t> AllocateExtension(RTPExtensionType type,
                                            size_t length);
  size_t csrcs_end() const { return kFixedHeaderSize + 4 * csrc_count_; }

  static constexpr size_t kFixedHeaderSize = 12;

  bool marker_ = false;
  uint8_t payload_type_ = 0;
  uint16_t sequence_number_ = 0;
  uint32_t timestamp_ = 0;
  uint32_t ssrc_ = 0;
  uint8_t csrc_count_ = 0;
  size_t payload_offset_ = kFixedHeaderSize;
  size_t payload_size_ = 0;
  size_t padding_size_ = 0;
  size_t capacity_ = kDefaultCapacity;
  bool two_byte_extensions_ = false;
  ExtensionManager extensions_;
  std::vector<ExtensionInfo> extension_entries_;
  std::vector<uint8_t> buffer_;
};

}  // namespace webrtc

#endif  // MODULES_RTP_RTCP_SOURCE_RTP_PACKET_H_
