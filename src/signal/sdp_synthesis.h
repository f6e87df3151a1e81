#ifndef SRC_SIGNAL_SDP_SYNTHESIS_H_
#define SRC_SIGNAL_SDP_SYNTHESIS_H_

#include <string>
#include <vector>

namespace zelvo {

// The server's JSON texts that describe its side of one peer connection.
struct SdpSynthesisInput {
  // True for the publishing connection: the server's "send" values are used
  // and the sections say "a=recvonly"; false for a subscribing connection:
  // "recv" values and "a=sendonly".
  bool publisher = false;
  std::string rtpcaps;
  std::string ice_parameters;
  std::string ice_candidates;
  std::string dtls_parameters;
};

// What the subscribing offer needs of one remote track record.
struct RemoteTrackSdpRecord {
  std::string track_id;
  // "audio" or "video"; a record of another kind contributes nothing.
  std::string kind;
  // The JSON text of the track's "rtpparams".
  std::string rtp_parameters;
};

// Turns the server's JSON into the SDP that the kit takes as the remote
// description: a session part, an audio and a video section, bundled. The
// signalling server never sends SDP itself.
//
// Stateless apart from the process-wide session-version counter, which both
// operations advance once per SDP made; safe to call from any thread. The
// calling signalling manager does the peer-connection steps that come before
// (an offer to set the answer against, or creating the connection) and holds
// its lock over the call.
class SdpSynthesis {
 public:
  // The remote answer of the publishing connection, or the remote offer of a
  // subscribing connection without remote tracks. Empty on failure (logged).
  static std::string CreateOfferAnswerSdp(const SdpSynthesisInput& input);

  // The remote offer of the subscribing connection with the SSRC blocks of
  // `tracks` (written in track-id order). Without tracks it is
  // CreateOfferAnswerSdp. Empty on failure (logged).
  static std::string CreateOffer(
      const SdpSynthesisInput& input,
      const std::vector<RemoteTrackSdpRecord>& tracks);
};

}  // namespace zelvo

#endif  // SRC_SIGNAL_SDP_SYNTHESIS_H_
