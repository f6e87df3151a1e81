#include <cstddef>
#include <cstdint>

#include "modules/rtp_rtcp/source/video_rtp_depacketizer_h264.h"

// Every RTP payload a peer could send: parsing must never read out of
// bounds, and what it accepts must point inside its own output.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  webrtc::VideoRtpDepacketizerH264 depacketizer;
  absl::optional<webrtc::VideoRtpDepacketizer::ParsedRtpPayload> parsed =
      depacketizer.Parse(rtc::ArrayView<const uint8_t>(data, size));
  if (parsed) {
    volatile uint8_t sink = 0;
    for (size_t i = 0; i < parsed->video_payload.size(); ++i)
      sink = sink ^ parsed->video_payload.cdata()[i];
    (void)sink;
  }
  return 0;
}
