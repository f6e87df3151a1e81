/*
 * Builds RTP media packets byte by byte with random payloads, and wraps sent packets and FEC
 * payloads in the form the decoder takes. ReceivedMedia copies a sent packet as if it had arrived,
 * and ExpectedRecovery derives from the same sent packet the bytes a recovery is compared with.
 * The packet's header_length links the steps: it is set where the payload starts and read later to
 * find it. LogCapture stands apart and gathers log lines for a test to search.
 */
#include "tests/unit/rsfec/rsfec_test_helpers.h"

#include <cstring>

#include "modules/rtp_rtcp/source/byte_io.h"
#include "modules/rtp_rtcp/source/rsfec_format.h"

namespace webrtc {
namespace rsfec_test {

std::unique_ptr<Packet> MakeMediaPacket(const MediaSpec& spec, Random* random) {
  auto packet = std::make_unique<Packet>();
  uint8_t* data = packet->data;
  // The CSRC count fills the low four bits, so it must stay within 0 to 15; 16 would set the
  // extension bit instead.
  data[0] = 0x80 | (spec.padding_bit ? kRtpPaddingBit : 0) |
            (spec.extension_words ? kRtpExtensionBit : 0) | spec.csrc_count;
  data[1] = (spec.marker ? kRtpMarkerBit : 0) | kMediaPayloadType;
  ByteWriter<uint16_t>::WriteBigEndian(data + 2, spec.seq_num);
  // Unsigned arithmetic lets the timestamp wrap: from sequence number 47722 on, the product passes
  // 32 bits.
  ByteWriter<uint32_t>::WriteBigEndian(data + 4, 90000u * spec.seq_num);
  ByteWriter<uint32_t>::WriteBigEndian(data + 8, kMediaSsrc);
  size_t size = kRsFecRtpHeaderBytes;
  for (int i = 0; i < spec.csrc_count; ++i, size += 4)
    ByteWriter<uint32_t>::WriteBigEndian(data + size, 1000 + i);
  if (spec.extension_words) {
    ByteWriter<uint16_t>::WriteBigEndian(data + size, 0xBEDE);
    ByteWriter<uint16_t>::WriteBigEndian(
        data + size + 2, static_cast<uint16_t>(spec.extension_words));
    size += 4;
    for (size_t i = 0; i < 4 * spec.extension_words; ++i)
      data[size++] = random->Rand<uint8_t>();
  }
  // Taken before the payload is added. With two CSRCs and one extension word it is 12 + 8 + 4 + 4
  // = 28.
  packet->header_length = static_cast<uint32_t>(size);
  for (size_t i = 0; i < spec.payload_size; ++i)
    data[size++] = random->Rand<uint8_t>();
  packet->length = size;
  return packet;
}

PacketList MakeGroup(const std::vector<uint16_t>& seq_nums, Random* random) {
  PacketList packets;
  for (size_t i = 0; i < seq_nums.size(); ++i) {
    MediaSpec spec;
    spec.seq_num = seq_nums[i];
    spec.payload_size = random->Rand(1, 1200);
    spec.marker = i + 1 == seq_nums.size();
    packets.push_back(MakeMediaPacket(spec, random));
  }
  return packets;
}

PacketList MakeGroup(uint16_t first, size_t count, Random* random) {
  std::vector<uint16_t> seq_nums;
  // The cast wraps as RTP sequence numbers do: first 65534 and count 4 give 65534, 65535, 0, 1.
  for (size_t i = 0; i < count; ++i)
    seq_nums.push_back(static_cast<uint16_t>(first + i));
  return MakeGroup(seq_nums, random);
}

ReceivedPacket ReceivedMedia(const Packet& sent, size_t padding_bytes) {
  ReceivedPacket received;
  received.ssrc = ByteReader<uint32_t>::ReadBigEndian(sent.data + 8);
  received.seq_num = SeqNum(sent);
  received.is_fec = false;
  received.pkt = new Packet();
  std::memcpy(received.pkt->data, sent.data, sent.length);
  for (size_t i = 0; i < padding_bytes; ++i)
    received.pkt->data[sent.length + i] = 0xA5;
  // RTP padding ends with its own length, that octet included, so 3 bytes become A5 A5 03. One
  // octet holds the count, which limits padding_bytes to 255.
  if (padding_bytes) {
    received.pkt->data[0] |= kRtpPaddingBit;
    received.pkt->data[sent.length + padding_bytes - 1] =
        static_cast<uint8_t>(padding_bytes);
  }
  received.pkt->length = sent.length + padding_bytes;
  received.pkt->header_length = sent.header_length;
  return received;
}

ReceivedPacket ReceivedFec(
    const RSForwardErrorCorrection::GenerateFecPacket& fec,
    uint32_t fec_ssrc) {
  return ReceivedFecBytes(std::vector<uint8_t>(fec.data, fec.data + fec.length),
                          fec.seq_num, fec_ssrc);
}

ReceivedPacket ReceivedFecBytes(const std::vector<uint8_t>& payload,
                                uint16_t seq_num,
                                uint32_t fec_ssrc) {
  ReceivedPacket received;
  received.ssrc = fec_ssrc;
  received.seq_num = seq_num;
  received.is_fec = true;
  received.pkt = new Packet();
  const size_t length = std::min(payload.size(), sizeof(received.pkt->data));
  // An empty vector may have a null data(), which memcpy must not be given even for zero bytes.
  if (length)
    std::memcpy(received.pkt->data, payload.data(), length);
  received.pkt->length = length;
  return received;
}

std::vector<uint8_t> ExpectedRecovery(const Packet& sent) {
  std::vector<uint8_t> expected(sent.data, sent.data + kRsFecRtpHeaderBytes);
  // Clears the padding and extension bits and the CSRC count, to match a copy that skips from byte
  // 12 to header_length.
  expected[0] = 0x80;
  expected[1] = (sent.data[1] & kRtpMarkerBit) | kMediaPayloadType;
  expected.insert(expected.end(), sent.data + sent.header_length,
                  sent.data + sent.length);
  return expected;
}

uint16_t SeqNum(const Packet& packet) {
  return ByteReader<uint16_t>::ReadBigEndian(packet.data + 2);
}

LogCapture::LogCapture() {
  rtc::LogMessage::AddLogToStream(this, rtc::LS_VERBOSE);
}

LogCapture::~LogCapture() {
  rtc::LogMessage::RemoveLogToStream(this);
}

void LogCapture::OnLogMessage(const std::string& message) {
  lines_.push_back(message);
}

bool LogCapture::Contains(const std::string& text) const {
  return Count(text) > 0;
}

int LogCapture::Count(const std::string& text) const {
  int count = 0;
  // Counts lines, not occurrences: a line holding the text twice adds one.
  for (const std::string& line : lines_)
    count += line.find(text) != std::string::npos;
  return count;
}

}  // namespace rsfec_test
}  // namespace webrtc
