// Parses untrusted bytes as an RTP packet, reads every extension the kit
// knows and rebuilds the header, as the receive path does.
#include <stddef.h>
#include <stdint.h>

#include <string.h>

#include <string>

#include "modules/rtp_rtcp/include/rtp_header_extension_map.h"
#include "modules/rtp_rtcp/source/rtp_header_extensions.h"
#include "modules/rtp_rtcp/source/rtp_packet_received.h"
#include "modules/rtp_rtcp/source/rtp_packet_to_send.h"

namespace webrtc {
namespace {

// The ids tie bytes of the input to extension types, so renumbering them changes what saved inputs
// exercise. Ids 1 to 9 also fit the one-byte header form, which has room for 1 to 14.
RtpHeaderExtensionMap AllExtensions() {
  RtpHeaderExtensionMap map;
  map.Register<TransmissionOffset>(1);
  map.Register<AudioLevel>(2);
  map.Register<AbsoluteSendTime>(3);
  map.Register<VideoOrientation>(4);
  map.Register<TransportSequenceNumber>(5);
  map.Register<PlayoutDelayLimits>(6);
  map.Register<VideoContentTypeExtension>(7);
  map.Register<VideoTimingExtension>(8);
  map.Register<RtpMid>(9);
  return map;
}

// The return values are ignored and the locals start without a value, so they must not be used
// here: an extension that is absent may leave its variable unset.
void ReadEverything(const RtpPacketReceived& packet) {
  int32_t offset;
  uint32_t send_time;
  bool voice;
  uint8_t level;
  int rotation;
  uint16_t sequence;
  PlayoutDelay delay;
  VideoContentType content;
  VideoSendTiming timing;
  std::string mid;
  packet.GetExtension<TransmissionOffset>(&offset);
  packet.GetExtension<AbsoluteSendTime>(&send_time);
  packet.GetExtension<AudioLevel>(&voice, &level);
  packet.GetExtension<VideoOrientation>(&rotation);
  packet.GetExtension<TransportSequenceNumber>(&sequence);
  packet.GetExtension<PlayoutDelayLimits>(&delay);
  packet.GetExtension<VideoContentTypeExtension>(&content);
  packet.GetExtension<VideoTimingExtension>(&timing);
  packet.GetExtension<RtpMid>(&mid);
  // Goes beyond the registered ids 1 to 9, so that 0 and unregistered ids are looked up as well.
  for (int id = 0; id < 256; ++id)
    packet.GetRawExtension(id);
  volatile uint8_t sink = 0;
  for (uint8_t byte : packet.payload())
    sink ^= byte;
  packet.Csrcs();
}

}  // namespace
}  // namespace webrtc

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The packets are given the address of the map, which therefore has to outlive them.
  static const webrtc::RtpHeaderExtensionMap kMap = webrtc::AllExtensions();
  webrtc::RtpPacketReceived packet(&kMap);
  if (!packet.Parse(data, size))
    return 0;
  webrtc::ReadEverything(packet);
  // The capacity is the received size plus 64 bytes of slack: a 100-byte packet gets 164.
  webrtc::RtpPacketToSend copy(&kMap, packet.size() + 64);
  copy.CopyHeaderFrom(packet);
  uint8_t* payload = copy.AllocatePayload(packet.payload_size());
  // Skips the copy when there is no destination or nothing to copy, as memcpy must not be given a
  // null pointer even for zero bytes.
  if (payload && packet.payload_size() > 0)
    memcpy(payload, packet.payload().data(), packet.payload_size());
  webrtc::RtpPacketReceived reparsed(&kMap);
  // A header copied from an accepted packet has to be accepted again; the trap turns a refusal
  // into a crash that the fuzzer records.
  if (!reparsed.Parse(copy.data(), copy.size()))
    __builtin_trap();
  return 0;
}
