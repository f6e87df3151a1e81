/*
 * Parses the input as one VP8 RTP payload and, if accepted, reads each resulting payload byte
 * through a volatile variable, which keeps the compiler from dropping the reads.
 */
#include <cstddef>
#include <cstdint>

#include "modules/rtp_rtcp/source/video_rtp_depacketizer_vp8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  webrtc::VideoRtpDepacketizerVp8 depacketizer;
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
