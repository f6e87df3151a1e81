/*
 * Fills timing fields inside a video-timing extension already present in the packet, rewriting
 * bytes in place so that it works after the payload is set. The three setters differ only in the
 * field offset they pass on.
 */
#include "modules/rtp_rtcp/source/rtp_packet_to_send.h"

#include <algorithm>

#include "modules/rtp_rtcp/source/byte_io.h"
#include "modules/rtp_rtcp/source/rtp_header_extensions.h"

namespace webrtc {

void RtpPacketToSend::set_packetization_finish_time_ms(int64_t time) {
  SetVideoTimingDelta(VideoTimingExtension::kPacketizationFinishDeltaOffset,
                      time);
}

void RtpPacketToSend::set_pacer_exit_time_ms(int64_t time) {
  SetVideoTimingDelta(VideoTimingExtension::kPacerExitDeltaOffset, time);
}

void RtpPacketToSend::set_network_time_ms(int64_t time) {
  SetVideoTimingDelta(VideoTimingExtension::kNetworkTimestampDeltaOffset, time);
}

void RtpPacketToSend::SetVideoTimingDelta(uint8_t offset, int64_t time) {
  const uint8_t id = extension_map().GetId(VideoTimingExtension::kId);
  auto raw = MutableRawExtension(id);
  if (raw.size() != VideoTimingExtension::kValueSizeBytes)
    return;
  // Deltas are clamped to 16 bits: with capture at 1000, a time of 1025 stores 25, 990 stores 0
  // and 70000 stores 65535.
  const int64_t delta =
      std::min<int64_t>(std::max<int64_t>(time - capture_time_ms_, 0), 0xFFFF);
  ByteWriter<uint16_t>::WriteBigEndian(raw.data() + offset,
                                       static_cast<uint16_t>(delta));
}

}  // namespace webrtc
