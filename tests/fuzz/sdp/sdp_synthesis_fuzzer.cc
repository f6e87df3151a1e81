// Feeds arbitrary server JSON to the SDP synthesis. The input holds the
// capabilities, ICE parameters, candidates, DTLS parameters and one track's
// RTP parameters, separated by 0x01 bytes; the first byte picks the side.
// Whatever comes out must consist of whole SDP lines: no server text may end
// a line early or smuggle in a line of its own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "src/signal/sdp_synthesis.h"

namespace {

bool IsWholeSdp(const std::string& sdp) {
  size_t start = 0;
  while (start < sdp.size()) {
    size_t end = sdp.find('\n', start);
    if (end == std::string::npos)
      return false;
    if (end - start < 2 || sdp[start] < 'a' || sdp[start] > 'z' ||
        sdp[start + 1] != '=') {
      return false;
    }
    for (size_t i = start; i < end; ++i) {
      if (sdp[i] == '\r' || sdp[i] == '\0')
        return false;
    }
    start = end + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  std::vector<std::string> parts(5);
  size_t part = 0;
  for (size_t i = 1; i < size; ++i) {
    if (data[i] == 0x01 && part + 1 < parts.size())
      ++part;
    else
      parts[part] += static_cast<char>(data[i]);
  }
  zelvo::SdpSynthesisInput input;
  input.publisher = data[0] & 1;
  input.rtpcaps = parts[0];
  input.ice_parameters = parts[1];
  input.ice_candidates = parts[2];
  input.dtls_parameters = parts[3];
  std::string answer = zelvo::SdpSynthesis::CreateOfferAnswerSdp(input);
  std::string offer = zelvo::SdpSynthesis::CreateOffer(
      input, {{"track", (data[0] & 2) ? "video" : "audio", parts[4]}});
  if (!IsWholeSdp(answer) || !IsWholeSdp(offer))
    abort();
  return 0;
}
