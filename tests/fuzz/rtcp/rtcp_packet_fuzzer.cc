// Walks untrusted bytes as a compound RTCP packet and parses each part as
// every packet class that could claim it; what parses must build again.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "modules/rtp_rtcp/source/rtcp_packet/bye.h"
#include "modules/rtp_rtcp/source/rtcp_packet/common_header.h"
#include "modules/rtp_rtcp/source/rtcp_packet/fir.h"
#include "modules/rtp_rtcp/source/rtcp_packet/nack.h"
#include "modules/rtp_rtcp/source/rtcp_packet/pli.h"
#include "modules/rtp_rtcp/source/rtcp_packet/receiver_report.h"
#include "modules/rtp_rtcp/source/rtcp_packet/remb.h"
#include "modules/rtp_rtcp/source/rtcp_packet/sdes.h"
#include "modules/rtp_rtcp/source/rtcp_packet/sender_report.h"
#include "modules/rtp_rtcp/source/rtcp_transceiver.h"
#include "system_wrappers/include/clock.h"

namespace webrtc {
namespace rtcp {
namespace {

template <typename Packet>
void TryParse(const CommonHeader& header) {
  Packet packet;
  if (!packet.Parse(header))
    return;
  std::vector<uint8_t> rebuilt = packet.Build();
  if (rebuilt.empty())
    return;  // e.g. a NACK or FIR without items cannot be written
  CommonHeader again;
  if (!again.Parse(rebuilt.data(), rebuilt.size()) ||
      again.packet_size() != rebuilt.size()) {
    __builtin_trap();
  }
  Packet reparsed;
  if (!reparsed.Parse(again))
    __builtin_trap();
}

}  // namespace
}  // namespace rtcp
}  // namespace webrtc

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace webrtc::rtcp;  // NOLINT
  // The receive side of a connection's RTCP, with a stream of ours that
  // report blocks may name.
  static webrtc::RtcpTransceiver* transceiver = [] {
    webrtc::RtcpTransceiver::Config config;
    config.clock = webrtc::Clock::GetRealTimeClock();
    auto* created = new webrtc::RtcpTransceiver(config);
    created->SetSenderInfo(1, 10, 1000, 0, 0, 90000);
    return created;
  }();
  transceiver->ReceivePacket(rtc::ArrayView<const uint8_t>(data, size));
  const uint8_t* pos = data;
  const uint8_t* end = data + size;
  while (pos && pos < end) {
    CommonHeader header;
    if (!header.Parse(pos, static_cast<size_t>(end - pos)))
      break;
    TryParse<SenderReport>(header);
    TryParse<ReceiverReport>(header);
    TryParse<Sdes>(header);
    TryParse<Bye>(header);
    TryParse<Nack>(header);
    TryParse<Pli>(header);
    TryParse<Fir>(header);
    TryParse<Remb>(header);
    pos = header.NextPacket();
  }
  return 0;
}
