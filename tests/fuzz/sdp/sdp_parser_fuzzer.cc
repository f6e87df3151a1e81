// Feeds arbitrary text to the SDP and candidate parsers. Whatever parses must
// write out as text that parses again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "api/jsep.h"
#include "pc/webrtc_sdp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  webrtc::SdpParseError error;
  // The text is read as an offer whatever it describes; the same type is used for the second
  // reading, so both follow the same rules.
  std::unique_ptr<webrtc::SessionDescriptionInterface> desc =
      webrtc::CreateSessionDescription(webrtc::SdpType::kOffer, text, &error);
  if (desc) {
    std::string written;
    // Only acceptance is compared, not the text itself: the written form may differ from the
    // input.
    if (!desc->ToString(&written) ||
        !webrtc::CreateSessionDescription(webrtc::SdpType::kOffer, written,
                                          &error)) {
      abort();
    }
  }
  // Tried even when the text was no session description, since the two parsers are independent
  // targets.
  std::unique_ptr<webrtc::IceCandidateInterface> candidate(
      webrtc::CreateIceCandidate("0", 0, text, &error));
  if (candidate) {
    std::string written;
    // The temporary unique_ptr frees the second candidate once it has been tested for null.
    if (!candidate->ToString(&written) ||
        !std::unique_ptr<webrtc::IceCandidateInterface>(
            webrtc::CreateIceCandidate("0", 0, written, &error))) {
      abort();
    }
  }
  return 0;
}
