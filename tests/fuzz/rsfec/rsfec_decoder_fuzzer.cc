// Feeds untrusted bytes to the RS-FEC decoder as a stream of received media
// and FEC packets, as the RS-FEC receiver would, and hands out what it
// rebuilds.
//
// Input: records of [flags][sequence number: 2][length: 2][bytes]. Flags bit
// 0: an FEC packet; bits 1..7: seconds the clock moves on first.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <memory>

#include "modules/rtp_rtcp/source/rsfec_header_reader.h"
#include "modules/rtp_rtcp/source/rsforward_error_correction.h"
#include "system_wrappers/include/clock.h"

namespace webrtc {
namespace {

constexpr uint32_t kFecSsrc = 0x55667788;
constexpr uint32_t kMediaSsrc = 0x11223344;
constexpr size_t kRecordHeader = 5;

void HandOn(const RSForwardErrorCorrection::Packet& packet) {
  // Touch every byte the decoder claims to have rebuilt.
  volatile uint8_t sum = 0;
  for (size_t i = 0; i < packet.length; ++i)
    sum = sum + packet.data[i];
}

}  // namespace
}  // namespace webrtc

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using webrtc::RSForwardErrorCorrection;
  webrtc::SimulatedClock clock(1000000);
  auto coder = RSForwardErrorCorrection::CreateRsFec(
      webrtc::kFecSsrc, webrtc::kMediaSsrc, 0, &clock);
  webrtc::RSFecHeaderReader reader(20, 10);
  RSForwardErrorCorrection::RecoveredPacketList list;
  while (size >= webrtc::kRecordHeader) {
    const uint8_t flags = data[0];
    const uint16_t seq_num = static_cast<uint16_t>(data[1] << 8 | data[2]);
    size_t length = static_cast<size_t>(data[3] << 8 | data[4]);
    data += webrtc::kRecordHeader;
    size -= webrtc::kRecordHeader;
    length = std::min(length, size);

    RSForwardErrorCorrection::ReceivedPacket received;
    received.is_fec = flags & 1;
    received.ssrc = received.is_fec ? webrtc::kFecSsrc : webrtc::kMediaSsrc;
    received.seq_num = seq_num;
    received.pkt = new RSForwardErrorCorrection::Packet();
    received.pkt->length = std::min(length, sizeof(received.pkt->data));
    memcpy(received.pkt->data, data, received.pkt->length);
    data += length;
    size -= length;

    if (received.is_fec) {
      webrtc::RsFecHeader header;
      reader.ReadFecHeader(*received.pkt, &header);
    }
    clock.AdvanceTimeMilliseconds(1000 * (flags >> 1));
    coder->DecodeRsFec(received, &list);
    for (auto it = list.begin(); it != list.end();) {
      if ((*it)->claimed) {
        it = list.erase(it);
      } else if (!(*it)->returned) {
        (*it)->returned = true;
        webrtc::HandOn(*(*it)->pkt);
        it = list.erase(it);
      } else {
        ++it;
      }
    }
  }
  return 0;
}
