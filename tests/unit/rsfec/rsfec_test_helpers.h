#ifndef TESTS_UNIT_RSFEC_RSFEC_TEST_HELPERS_H_
#define TESTS_UNIT_RSFEC_RSFEC_TEST_HELPERS_H_

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "modules/rtp_rtcp/source/rsforward_error_correction.h"
#include "rtc_base/logging.h"
#include "rtc_base/random.h"

namespace webrtc {
namespace rsfec_test {

using Packet = RSForwardErrorCorrection::Packet;
using PacketList = RSForwardErrorCorrection::PacketList;
using ReceivedPacket = RSForwardErrorCorrection::ReceivedPacket;

constexpr uint32_t kMediaSsrc = 0x11223344;
constexpr uint32_t kFecSsrc = 0x55667788;
constexpr uint8_t kMediaPayloadType = 96;

// One media packet as the sender's FEC generator copies it: RTP header and
// payload, no padding bytes (the padding bit may still be set).
struct MediaSpec {
  uint16_t seq_num = 0;
  size_t payload_size = 100;
  bool marker = false;
  int csrc_count = 0;
  size_t extension_words = 0;  // Header extension size in 32-bit words.
  bool padding_bit = false;
};

std::unique_ptr<Packet> MakeMediaPacket(const MediaSpec& spec, Random* random);

// A group of consecutive sequence numbers from `first`, `count` long.
PacketList MakeGroup(uint16_t first, size_t count, Random* random);
PacketList MakeGroup(const std::vector<uint16_t>& seq_nums, Random* random);

// How the receiver hands packets to the decoder: a media packet with its
// padding bytes appended, an FEC packet's RTP payload alone.
ReceivedPacket ReceivedMedia(const Packet& sent, size_t padding_bytes = 0);
ReceivedPacket ReceivedFec(
    const RSForwardErrorCorrection::GenerateFecPacket& fec,
    uint32_t fec_ssrc = kFecSsrc);
ReceivedPacket ReceivedFecBytes(const std::vector<uint8_t>& payload,
                                uint16_t seq_num,
                                uint32_t fec_ssrc = kFecSsrc);

// The packet a receiver should get back for a lost `sent` packet: a plain
// 12-byte header (no CSRCs, extension or padding), marker, payload type,
// sequence number, timestamp, the protected SSRC and the payload.
std::vector<uint8_t> ExpectedRecovery(const Packet& sent);

uint16_t SeqNum(const Packet& packet);

// Collects log lines while it lives.
class LogCapture : public rtc::LogSink {
 public:
  LogCapture();
  ~LogCapture() override;
  void OnLogMessage(const std::string& message) override;
  bool Contains(const std::string& text) const;
  int Count(const std::string& text) const;

 private:
  std::vector<std::string> lines_;
};

}  // namespace rsfec_test
}  // namespace webrtc

#endif  // TESTS_UNIT_RSFEC_RSFEC_TEST_HELPERS_H_
