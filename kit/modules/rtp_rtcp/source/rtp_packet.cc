/*
 * Parses, edits and builds RTP packets in one contiguous byte buffer, with header fields mirrored
 * in members that the setters keep in step with the bytes. The buffer holds fixed header, CSRCs,
 * extension block, payload and padding in that order, so the position of a part depends on the
 * sizes before it. Building follows the same order: CSRCs are refused once extensions or payload
 * exist, and a new extension is refused once payload or padding exists. Extensions are found
 * through a list of ids and buffer offsets, filled by parsing or allocation; the type map only
 * turns a type into an id.
 */
#include "modules/rtp_rtcp/source/rtp_packet.h"

#include <algorithm>
#include <utility>

#include "modules/rtp_rtcp/source/byte_io.h"
#include "rtc_base/logging.h"

namespace webrtc {
namespace {

constexpr uint8_t kRtpVersion = 2;
constexpr uint16_t kOneByteExtensionProfileId = 0xBEDE;
constexpr uint16_t kTwoByteExtensionProfileId = 0x1000;
// The low four bits of a two-byte profile are ignored when matching: 0x1005 & 0xFFF0 gives 0x1000,
// so it is accepted.
constexpr uint16_t kTwoByteExtensionProfileMask = 0xFFF0;
constexpr size_t kExtensionBlockHeaderSize = 4;
constexpr int kOneByteMaxId = 14;
// A one-byte element stores length - 1 in four bits, hence 1 to 16 bytes.
constexpr size_t kOneByteMaxLength = 16;
constexpr size_t kMaxPadding = 255;
constexpr uint8_t kPaddingBit = 0x20;
constexpr uint8_t kExtensionBit = 0x10;

}  // namespace

RtpPacket::RtpPacket() : RtpPacket(nullptr, kDefaultCapacity) {}

// Capacity is raised to at least the fixed header size, because Reset() always lays down that many
// bytes and the setters write into them without a size check.
RtpPacket::RtpPacket(const ExtensionManager* extensions, size_t capacity)
    : capacity_(std::max(capacity, kFixedHeaderSize)) {
  if (extensions)
    extensions_ = *extensions;
  buffer_.reserve(capacity_);
  Reset();
}

// Memberwise copying is enough because extension entries hold offsets into buffer_, not pointers,
// so they stay valid against the copied bytes.
RtpPacket::RtpPacket(const RtpPacket&) = default;
RtpPacket& RtpPacket::operator=(const RtpPacket&) = default;
RtpPacket::RtpPacket(RtpPacket&&) = default;
RtpPacket& RtpPacket::operator=(RtpPacket&&) = default;
RtpPacket::~RtpPacket() = default;

// Entries are stored by id, so the map can be replaced after parsing without walking the block
// again.
void RtpPacket::IdentifyExtensions(const ExtensionManager& extensions) {
  extensions_ = extensions;
}

bool RtpPacket::Parse(const uint8_t* buffer, size_t size) {
  if (buffer == nullptr || !ParseBuffer(buffer, size)) {
    Reset();
    return false;
  }
  return true;
}

// Leaves an empty but well-formed header. The extension map and the capacity are kept, so the
// object can be parsed into again.
void RtpPacket::Reset() {
  marker_ = false;
  payload_type_ = 0;
  sequence_number_ = 0;
  timestamp_ = 0;
  ssrc_ = 0;
  csrc_count_ = 0;
  payload_offset_ = kFixedHeaderSize;
  payload_size_ = 0;
  padding_size_ = 0;
  two_byte_extensions_ = false;
  extension_entries_.clear();
  buffer_.assign(kFixedHeaderSize, 0);
  buffer_[0] = kRtpVersion << 6;
}

// Scalar header fields are stored only after every size check has passed, but the extension list
// is changed earlier; Parse() calls Reset() on failure to drop such a partial result.
bool RtpPacket::ParseBuffer(const uint8_t* buffer, size_t size) {
  if (size < kFixedHeaderSize || (buffer[0] >> 6) != kRtpVersion)
    return false;
  const bool has_padding = (buffer[0] & kPaddingBit) != 0;
  const bool has_extension = (buffer[0] & kExtensionBit) != 0;
  const uint8_t csrc_count = buffer[0] & 0x0F;
  size_t payload_offset = kFixedHeaderSize + 4u * csrc_count;
  if (size < payload_offset)
    return false;

  extension_entries_.clear();
  two_byte_extensions_ = false;
  if (has_extension) {
    if (size < payload_offset + kExtensionBlockHeaderSize)
      return false;
    const uint16_t profile =
        ByteReader<uint16_t>::ReadBigEndian(buffer + payload_offset);
    // The length field counts 32-bit words after the four-byte block header: a field of 2 means 8
    // bytes of elements.
    const size_t block_size =
        4u * ByteReader<uint16_t>::ReadBigEndian(buffer + payload_offset + 2);
    const size_t block_offset = payload_offset + kExtensionBlockHeaderSize;
    if (size < block_offset + block_size)
      return false;
    if (profile == kOneByteExtensionProfileId ||
        (profile & kTwoByteExtensionProfileMask) ==
            kTwoByteExtensionProfileId) {
      two_byte_extensions_ = profile != kOneByteExtensionProfileId;
      ParseExtensionBlock(buffer + block_offset, block_size, block_offset,
                          two_byte_extensions_);
    }
    // Blocks of other profiles are skipped as a whole.
    payload_offset = block_offset + block_size;
  }

  size_t padding_size = 0;
  if (has_padding) {
    // Without this check the last byte read as the padding count would belong to the header.
    if (size == payload_offset)
      return false;
    padding_size = buffer[size - 1];
    // The count includes its own byte, so 0 is invalid. With 40 bytes and a payload offset of 12,
    // a count of 28 is accepted and leaves an empty payload, while 29 is refused.
    if (padding_size == 0 || padding_size > size - payload_offset)
      return false;
  }

  marker_ = (buffer[1] & 0x80) != 0;
  payload_type_ = buffer[1] & 0x7F;
  sequence_number_ = ByteReader<uint16_t>::ReadBigEndian(buffer + 2);
  timestamp_ = ByteReader<uint32_t>::ReadBigEndian(buffer + 4);
  ssrc_ = ByteReader<uint32_t>::ReadBigEndian(buffer + 8);
  csrc_count_ = csrc_count;
  payload_offset_ = payload_offset;
  padding_size_ = padding_size;
  payload_size_ = size - payload_offset - padding_size;
  // A packet larger than the configured capacity is still accepted; raising the limit keeps
  // capacity_ - size() from wrapping below zero.
  capacity_ = std::max(capacity_, size);
  buffer_.assign(buffer, buffer + size);
  return true;
}

// A malformed element ends the walk; the elements before it stay usable and
// the packet itself is still accepted, as its payload is intact.
bool RtpPacket::ParseExtensionBlock(const uint8_t* block,
                                    size_t block_size,
                                    size_t block_offset,
                                    bool two_byte) {
  const size_t element_header = two_byte ? 2 : 1;
  size_t pos = 0;
  while (pos < block_size) {
    const uint8_t first = block[pos];
    if (first == 0) {  // Padding between elements.
      ++pos;
      continue;
    }
    uint8_t id;
    size_t length;
    if (two_byte) {
      if (pos + element_header > block_size)
        break;
      id = first;
      length = block[pos + 1];
    } else {
      // One-byte form packs id and length - 1 together: 0x32 is id 3 with 3 bytes of data.
      id = first >> 4;
      length = (first & 0x0F) + 1u;
      if (id == 15 || id == 0)  // Reserved id, or padding with a length.
        break;
    }
    if (pos + element_header + length > block_size) {
      RTC_LOG(LS_WARNING) << "Oversized rtp header extension.";
      break;
    }
    // The first element with a given id wins. Later duplicates and zero-length elements are
    // stepped over but not recorded, which lets an empty view mean "absent" in the lookups.
    const bool duplicate =
        std::any_of(extension_entries_.begin(), extension_entries_.end(),
                    [id](const ExtensionInfo& e) { return e.id == id; });
    if (!duplicate && length > 0) {
      // The offset is counted from the start of the packet, not of the block, since lookups add it
      // directly to the buffer start.
      extension_entries_.push_back(
          {id, static_cast<uint8_t>(length),
           static_cast<uint32_t>(block_offset + pos + element_header)});
    }
    pos += element_header + length;
  }
  return true;
}

std::vector<uint32_t> RtpPacket::Csrcs() const {
  std::vector<uint32_t> csrcs(csrc_count_);
  for (size_t i = 0; i < csrc_count_; ++i) {
    csrcs[i] =
        ByteReader<uint32_t>::ReadBigEndian(data() + kFixedHeaderSize + 4 * i);
  }
  return csrcs;
}

void RtpPacket::CopyHeaderFrom(const RtpPacket& packet) {
  marker_ = packet.marker_;
  payload_type_ = packet.payload_type_;
  sequence_number_ = packet.sequence_number_;
  timestamp_ = packet.timestamp_;
  ssrc_ = packet.ssrc_;
  csrc_count_ = packet.csrc_count_;
  payload_offset_ = packet.payload_offset_;
  two_byte_extensions_ = packet.two_byte_extensions_;
  extensions_ = packet.extensions_;
  extension_entries_ = packet.extension_entries_;
  // The copied header may be longer than this packet's capacity, for example after parsing a large
  // extension block.
  capacity_ = std::max(capacity_, packet.payload_offset_);
  buffer_.assign(packet.data(), packet.data() + packet.payload_offset_);
  // The source may have had padding, but only its header bytes were copied, so the bit would
  // announce padding that is not there.
  buffer_[0] &= ~kPaddingBit;
  payload_size_ = 0;
  padding_size_ = 0;
}

void RtpPacket::SetMarker(bool marker_bit) {
  marker_ = marker_bit;
  // Marker and payload type share this byte, so both setters rebuild it from the two members.
  buffer_[1] = static_cast<uint8_t>((marker_ ? 0x80 : 0) | payload_type_);
}

void RtpPacket::SetPayloadType(uint8_t payload_type) {
  payload_type_ = payload_type & 0x7F;
  buffer_[1] = static_cast<uint8_t>((marker_ ? 0x80 : 0) | payload_type_);
}

void RtpPacket::SetSequenceNumber(uint16_t seq_no) {
  sequence_number_ = seq_no;
  ByteWriter<uint16_t>::WriteBigEndian(buffer_.data() + 2, seq_no);
}

void RtpPacket::SetTimestamp(uint32_t timestamp) {
  timestamp_ = timestamp;
  ByteWriter<uint32_t>::WriteBigEndian(buffer_.data() + 4, timestamp);
}

void RtpPacket::SetSsrc(uint32_t ssrc) {
  ssrc_ = ssrc;
  ByteWriter<uint32_t>::WriteBigEndian(buffer_.data() + 8, ssrc);
}

bool RtpPacket::SetCsrcs(rtc::ArrayView<const uint32_t> csrcs) {
  // All conditions are tested before anything changes, so a refused call leaves the packet as it
  // was.
  if (csrcs.size() > 15 || !extension_entries_.empty() || payload_size_ > 0 ||
      padding_size_ > 0 || kFixedHeaderSize + 4 * csrcs.size() > capacity_) {
    return false;
  }
  csrc_count_ = static_cast<uint8_t>(csrcs.size());
  buffer_.resize(csrcs_end());
  buffer_[0] = static_cast<uint8_t>((buffer_[0] & 0xF0) | csrc_count_);
  // The resize cuts off everything after the CSRCs. A parsed block with an unrecognised profile
  // has no entries yet still set this bit, so it must be cleared along with the bytes.
  buffer_[0] &= ~kExtensionBit;
  for (size_t i = 0; i < csrcs.size(); ++i) {
    ByteWriter<uint32_t>::WriteBigEndian(
        buffer_.data() + kFixedHeaderSize + 4 * i, csrcs[i]);
  }
  payload_offset_ = buffer_.size();
  return true;
}

void RtpPacket::Clear() {
  payload_size_ = 0;
  padding_size_ = 0;
  buffer_.resize(payload_offset_);
  buffer_[0] &= ~kPaddingBit;
}

rtc::ArrayView<const uint8_t> RtpPacket::GetRawExtension(int id) const {
  for (const ExtensionInfo& entry : extension_entries_) {
    if (entry.id == id)
      return rtc::ArrayView<const uint8_t>(data() + entry.offset, entry.length);
  }
  return rtc::ArrayView<const uint8_t>();
}

// The view points into buffer_, so it must not be used after a call that resizes or replaces the
// buffer.
rtc::ArrayView<uint8_t> RtpPacket::MutableRawExtension(int id) {
  for (const ExtensionInfo& entry : extension_entries_) {
    if (entry.id == id)
      return rtc::ArrayView<uint8_t>(buffer_.data() + entry.offset,
                                     entry.length);
  }
  return rtc::ArrayView<uint8_t>();
}

rtc::ArrayView<const uint8_t> RtpPacket::FindExtension(
    RTPExtensionType type) const {
  const uint8_t id = extensions_.GetId(type);
  if (id == RtpHeaderExtensionMap::kInvalidId)
    return rtc::ArrayView<const uint8_t>();
  return GetRawExtension(id);
}

rtc::ArrayView<uint8_t> RtpPacket::AllocateExtension(RTPExtensionType type,
                                                     size_t length) {
  const uint8_t id = extensions_.GetId(type);
  if (id == RtpHeaderExtensionMap::kInvalidId)
    return rtc::ArrayView<uint8_t>();
  return AllocateRawExtension(id, length);
}

// Adds an element by rewriting the whole block, because a new element may force a switch to the
// two-byte form and changes the block's length and padding. Returns an empty view on failure.
rtc::ArrayView<uint8_t> RtpPacket::AllocateRawExtension(int id, size_t length) {
  if (id < RtpExtension::kMinId || id > RtpExtension::kMaxId || length == 0 ||
      length > 255) {
    return rtc::ArrayView<uint8_t>();
  }
  for (const ExtensionInfo& entry : extension_entries_) {
    if (entry.id == id) {
      // An existing element is handed back in place with its current value, even after the payload
      // is set, as nothing moves. Its length cannot change.
      if (entry.length != length)
        return rtc::ArrayView<uint8_t>();
      return rtc::ArrayView<uint8_t>(buffer_.data() + entry.offset,
                                     entry.length);
    }
  }
  if (payload_size_ > 0 || padding_size_ > 0) {
    RTC_LOG(LS_ERROR) << "Can't add new extension id " << id
                      << " after payload was set.";
    return rtc::ArrayView<uint8_t>();
  }

  // One element that needs the two-byte form converts the whole block, and the block then stays in
  // that form for later additions.
  const bool two_byte =
      two_byte_extensions_ || id > kOneByteMaxId || length > kOneByteMaxLength;
  // Values are copied out first because the buffer is cut back to the CSRCs before the block is
  // written again.
  std::vector<std::pair<uint8_t, std::vector<uint8_t>>> values;
  for (const ExtensionInfo& entry : extension_entries_) {
    const uint8_t* value = data() + entry.offset;
    values.emplace_back(entry.id,
                        std::vector<uint8_t>(value, value + entry.length));
  }
  values.emplace_back(static_cast<uint8_t>(id),
                      std::vector<uint8_t>(length, 0));

  size_t elements_size = 0;
  for (const auto& value : values)
    elements_size += (two_byte ? 2 : 1) + value.second.size();
  // Rounds up to whole 32-bit words: one-byte elements with 3 and 2 bytes of data take 4 + 3 = 7
  // bytes, giving a block of 8 and a length field of 2.
  const size_t block_size = (elements_size + 3) / 4 * 4;
  // Checked before the first write, so running out of capacity leaves the existing extensions
  // intact.
  if (csrcs_end() + kExtensionBlockHeaderSize + block_size > capacity_)
    return rtc::ArrayView<uint8_t>();

  two_byte_extensions_ = two_byte;
  buffer_.resize(csrcs_end());
  buffer_[0] |= kExtensionBit;
  uint8_t header[kExtensionBlockHeaderSize];
  ByteWriter<uint16_t>::WriteBigEndian(
      header,
      two_byte ? kTwoByteExtensionProfileId : kOneByteExtensionProfileId);
  ByteWriter<uint16_t>::WriteBigEndian(header + 2,
                                       static_cast<uint16_t>(block_size / 4));
  buffer_.insert(buffer_.end(), header, header + kExtensionBlockHeaderSize);
  extension_entries_.clear();
  for (const auto& value : values) {
    const uint8_t value_length = static_cast<uint8_t>(value.second.size());
    if (two_byte) {
      buffer_.push_back(value.first);
      buffer_.push_back(value_length);
    } else {
      buffer_.push_back(
          static_cast<uint8_t>((value.first << 4) | (value_length - 1)));
    }
    // Recorded after the element header is pushed, so the buffer size is exactly where the value
    // starts.
    extension_entries_.push_back(
        {value.first, value_length, static_cast<uint32_t>(buffer_.size())});
    buffer_.insert(buffer_.end(), value.second.begin(), value.second.end());
  }
  buffer_.resize(csrcs_end() + kExtensionBlockHeaderSize + block_size, 0);
  payload_offset_ = buffer_.size();
  // The requested element was appended last to the values, so the last entry is the new one.
  const ExtensionInfo& added = extension_entries_.back();
  return rtc::ArrayView<uint8_t>(buffer_.data() + added.offset, added.length);
}

// Clearing first means the returned bytes are zero, whereas SetPayloadSize() alone keeps the
// existing payload bytes that still fit.
uint8_t* RtpPacket::AllocatePayload(size_t size_bytes) {
  Clear();
  return SetPayloadSize(size_bytes);
}

uint8_t* RtpPacket::SetPayloadSize(size_t size_bytes) {
  if (payload_offset_ + size_bytes > capacity_) {
    RTC_LOG(LS_WARNING) << "Cannot set payload, not enough space in buffer.";
    return nullptr;
  }
  padding_size_ = 0;
  buffer_[0] &= ~kPaddingBit;
  payload_size_ = size_bytes;
  buffer_.resize(payload_offset_ + payload_size_);
  return MutablePayload();
}

bool RtpPacket::SetPadding(size_t padding_size) {
  if (padding_size > kMaxPadding ||
      payload_offset_ + payload_size_ + padding_size > capacity_) {
    return false;
  }
  padding_size_ = padding_size;
  buffer_.resize(payload_offset_ + payload_size_ + padding_size_, 0);
  if (padding_size_ > 0) {
    // Resizing zeroes only newly added bytes. Growing padding from 4 to 8 would otherwise leave
    // the old count, 4, in the middle of it.
    std::fill(buffer_.end() - padding_size_, buffer_.end(), 0);
    buffer_.back() = static_cast<uint8_t>(padding_size_);
    buffer_[0] |= kPaddingBit;
  } else {
    buffer_[0] &= ~kPaddingBit;
  }
  return true;
}

}  // namespace webrtc
