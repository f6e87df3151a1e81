#ifndef PC_MEDIA_SESSION_H_
#define PC_MEDIA_SESSION_H_

// Builds the kit's own offers and answers (Plan B: one "audio" and one
// "video" m-section, every local track of a kind in its section) from the
// local tracks and the codecs and header extensions the engines support.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "api/media_types.h"
#include "api/rtp_parameters.h"
#include "pc/session_description.h"

namespace cricket {

inline constexpr char kAudioMid[] = "audio";
inline constexpr char kVideoMid[] = "video";

// One local track as an offer or answer carries it.
struct SenderOptions {
  MediaType type = MEDIA_TYPE_VIDEO;
  std::string track_id;
  std::string stream_id;
  // The primary SSRC of each simulcast layer. Empty: the SSRCs of the same
  // track in the current description are kept, or `num_sim_layers` are drawn.
  std::vector<uint32_t> ssrcs;
  // One RTX SSRC per primary; drawn when empty and the codecs carry RTX.
  std::vector<uint32_t> rtx_ssrcs;
  // The FEC-FR partner of a single-layer video sender; drawn when 0 and the
  // codecs carry "flexfec-03" or "rsfec-01".
  uint32_t fec_fr_ssrc = 0;
  int num_sim_layers = 1;
};

struct MediaSessionOptions {
  bool offer_to_receive_audio = true;
  bool offer_to_receive_video = true;
  // New ICE credentials for every section.
  bool ice_restart = false;
  bool bundle_enabled = true;
  bool rtcp_mux_enabled = true;
  // The RTCP CNAME of every sender; kept from the current description or
  // drawn when empty.
  std::string cname;
  std::vector<SenderOptions> senders;
};

// What the local engines can send and receive, with the payload types and
// extension ids the local side offers them under.
struct MediaCapabilities {
  std::vector<SdpCodec> audio_codecs;
  std::vector<SdpCodec> video_codecs;
  std::vector<webrtc::RtpExtension> audio_extensions;
  std::vector<webrtc::RtpExtension> video_extensions;
};

// Same codec: name (case-insensitive), clock rate, channels, and for H.264
// the profile and the packetization mode.
bool CodecsMatch(const SdpCodec& a, const SdpCodec& b);

// Every remote codec the local list supports, in the remote order and under
// the remote payload types, with the feedback both sides name; RTX stays only
// when the codec it repairs stays. For an answerer these are the answer's
// codecs; for an offerer, given the remote answer, the codecs to send with.
std::vector<SdpCodec> NegotiateCodecs(const std::vector<SdpCodec>& local,
                                      const std::vector<SdpCodec>& offered);

// The SSRCs and groups of a new local sender: primaries (a SIM group for
// more than one layer), an RTX partner per primary in an FID group when the
// codecs carry RTX, and an FEC-FR partner for a single-layer sender when the
// codecs carry "flexfec-03" or "rsfec-01". SSRCs given in `sender` are used
// as they are; the others are drawn, unique within `used_ssrcs`.
StreamParams BuildSenderStreamParams(const SenderOptions& sender,
                                     const std::vector<SdpCodec>& codecs,
                                     const std::string& cname,
                                     std::set<uint32_t>* used_ssrcs);

class MediaSessionDescriptionFactory {
 public:
  explicit MediaSessionDescriptionFactory(
      const MediaCapabilities& capabilities);

  const MediaCapabilities& capabilities() const { return capabilities_; }
  void set_capabilities(const MediaCapabilities& capabilities) {
    capabilities_ = capabilities;
  }

  // The fingerprint of the local DTLS certificate, written in every section.
  void set_fingerprint(const SdpFingerprint& fingerprint) {
    fingerprint_ = fingerprint;
  }

  // An offer: an audio section when there is an audio sender, audio is to be
  // received or the current description has one, likewise video; a kind
  // without local tracks is "recvonly". Credentials and SSRCs of
  // `current_description` (the last local description, may be null) are
  // kept unless `options` asks for an ICE restart.
  std::unique_ptr<SessionDescription> CreateOffer(
      const MediaSessionOptions& options,
      const SessionDescription* current_description) const;

  // The answer to `offer`, section by section; a section with no common
  // codec, or one the kit does not carry, is rejected. Null without offer.
  std::unique_ptr<SessionDescription> CreateAnswer(
      const SessionDescription* offer,
      const MediaSessionOptions& options,
      const SessionDescription* current_description) const;

 private:
  MediaCapabilities capabilities_;
  SdpFingerprint fingerprint_;
};

}  // namespace cricket

#endif  // PC_MEDIA_SESSION_H_
