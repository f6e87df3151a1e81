/*
 * Writes and reads application data carried in H.264 SEI units. BuildSeiUserData assembles the
 * message, escapes it as a whole and puts the start code and NAL header in front; ParseSeiUserData
 * goes the other way, from the header on. Sizes inside the message therefore count bytes without
 * emulation prevention. The functions share no mutable state.
 */
#include "common_video/h264/sei_user_data.h"

#include "common_video/h264/h264_common.h"

namespace webrtc {
namespace H264 {

const uint8_t kDefaultSeiUuid[kSeiUuidSize] = {
    0xdc, 0x45, 0xe9, 0xbd, 0xe6, 0xd9, 0x48, 0xb7,
    0x96, 0x2c, 0xd8, 0x20, 0xd9, 0x23, 0xee, 0xef};

namespace {

constexpr uint8_t kStartCode[] = {0, 0, 0, 1};
// nal_ref_idc 0, type 6.
constexpr uint8_t kSeiNalHeader = kSei;
constexpr uint8_t kUserDataUnregistered = 5;
constexpr uint8_t kRbspTrailingBits = 0x80;

// SEI message type and size: runs of ff and a last byte below ff.
void AppendSeiNumber(size_t value, std::vector<uint8_t>* out) {
  // 300 is written as ff 2d and 255 as ff 00: the closing byte is needed even when zero, because a
  // reader stops only at a byte below ff.
  for (; value >= 255; value -= 255)
    out->push_back(0xff);
  out->push_back(static_cast<uint8_t>(value));
}

bool ReadSeiNumber(const std::vector<uint8_t>& rbsp,
                   size_t* offset,
                   size_t* value) {
  *value = 0;
  while (*offset < rbsp.size()) {
    const uint8_t byte = rbsp[(*offset)++];
    *value += byte;
    if (byte != 0xff)
      return true;
  }
  // The data ran out before a byte below ff, so the number is incomplete.
  return false;
}

}  // namespace

std::vector<uint8_t> EscapeRbsp(const uint8_t* rbsp, size_t size) {
  std::vector<uint8_t> out;
  out.reserve(size + size / 64 + 1);
  int zeros = 0;
  for (size_t i = 0; i < size; ++i) {
    // 00 00 01 becomes 00 00 03 01. The count restarts at the inserted 03, so four zeros become 00
    // 00 03 00 00.
    if (zeros >= 2 && rbsp[i] <= 3) {
      out.push_back(3);
      zeros = 0;
    }
    out.push_back(rbsp[i]);
    zeros = rbsp[i] == 0 ? zeros + 1 : 0;
  }
  return out;
}

std::vector<uint8_t> UnescapeRbsp(const uint8_t* payload, size_t size) {
  std::vector<uint8_t> out;
  out.reserve(size);
  int zeros = 0;
  for (size_t i = 0; i < size; ++i) {
    // An 03 directly after two zeros is dropped; elsewhere it is data.
    if (zeros >= 2 && payload[i] == 3) {
      zeros = 0;
      continue;
    }
    out.push_back(payload[i]);
    zeros = payload[i] == 0 ? zeros + 1 : 0;
  }
  return out;
}

std::vector<uint8_t> BuildSeiUserData(const std::string& content,
                                      const std::string& uuid) {
  std::vector<uint8_t> rbsp;
  rbsp.reserve(content.size() + kSeiUuidSize + 8);
  rbsp.push_back(kUserDataUnregistered);
  // The size covers the UUID and the content but not the trailing bits: 2 bytes of content give
  // 18.
  AppendSeiNumber(kSeiUuidSize + content.size(), &rbsp);
  if (uuid.size() == kSeiUuidSize)
    rbsp.insert(rbsp.end(), uuid.begin(), uuid.end());
  else
    rbsp.insert(rbsp.end(), kDefaultSeiUuid, kDefaultSeiUuid + kSeiUuidSize);
  rbsp.insert(rbsp.end(), content.begin(), content.end());
  rbsp.push_back(kRbspTrailingBits);

  // Kept out of the escaping, which would break up the start code itself.
  std::vector<uint8_t> unit(kStartCode, kStartCode + sizeof(kStartCode));
  unit.push_back(kSeiNalHeader);
  const std::vector<uint8_t> escaped = EscapeRbsp(rbsp.data(), rbsp.size());
  unit.insert(unit.end(), escaped.begin(), escaped.end());
  return unit;
}

bool ParseSeiUserData(const uint8_t* nalu,
                      size_t size,
                      std::string* uuid,
                      std::string* content) {
  if (size < 2 || ParseNaluType(nalu[0]) != kSei)
    return false;
  const std::vector<uint8_t> rbsp = UnescapeRbsp(nalu + 1, size - 1);
  size_t offset = 0;
  // Several messages may share the unit; the trailing bits end it.
  while (offset < rbsp.size() && rbsp[offset] != kRbspTrailingBits) {
    size_t type = 0;
    size_t length = 0;
    // Comparing length with the bytes left, rather than adding it to offset, cannot wrap and keeps
    // the reads below inside rbsp.
    if (!ReadSeiNumber(rbsp, &offset, &type) ||
        !ReadSeiNumber(rbsp, &offset, &length) ||
        length > rbsp.size() - offset) {
      return false;
    }
    if (type == kUserDataUnregistered && length >= kSeiUuidSize) {
      const char* data = reinterpret_cast<const char*>(rbsp.data() + offset);
      uuid->assign(data, kSeiUuidSize);
      content->assign(data + kSeiUuidSize, length - kSeiUuidSize);
      return true;
    }
    // Steps over other message types and over user data too short to hold a UUID.
    offset += length;
  }
  return false;
}

}  // namespace H264
}  // namespace webrtc
