/*
 * Builds SDP offers and answers from local capabilities, the caller's options and, when there is
 * one, the current description. Offer and answer start alike: they collect the SSRCs in use,
 * settle one CNAME and one set of BUNDLE credentials, then go through the media sections, adding
 * each with its transport and closing with the BUNDLE group. The set of used SSRCs is passed by
 * pointer through every step that draws one, so a new SSRC cannot repeat one already recorded for
 * another track or section. An offer lists the full local capabilities, while an answer narrows
 * the offered codecs and extensions to what both sides support.
 */
#include "pc/media_session.h"

#include <openssl/rand.h>
#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <utility>

#include "rtc_base/checks.h"
#include "rtc_base/logging.h"

namespace cricket {

namespace {

using webrtc::RtpTransceiverDirection;

// RFC 8839 ice-char; the lengths are those of the kit's credentials (at
// least the 4 and 22 characters ICE asks for).
constexpr char kIceChars[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kIceUfragLength = 4;
constexpr size_t kIcePwdLength = 24;
constexpr size_t kCnameLength = 16;

// Stands in for a missing profile-level-id. It reads as profile_idc 0x42, constraint byte 0xe0 and
// level byte 0x1f; 0xe0 is 11100000, which fits "x1xx0000", so a codec without the parameter
// counts as constrained baseline.
constexpr char kDefaultH264ProfileLevelId[] = "42e01f";

void RandomBytes(void* data, size_t size) {
  // OpenSSL's generator fails only when it cannot be seeded at all; nothing
  // sensible can be offered then.
  RTC_CHECK(RAND_bytes(static_cast<unsigned char*>(data),
                       static_cast<int>(size)) == 1);
}

// One random byte gives one character. 256 is a multiple of 64, so each character comes from
// exactly four byte values and none is favoured. The cast to unsigned char matters where char is
// signed: 0xFF must give 255 % 64 = 63, the final '/', and not a negative index.
std::string RandomIceString(size_t length) {
  std::string bytes(length, '\0');
  RandomBytes(&bytes[0], length);
  std::string text;
  for (char byte : bytes)
    text += kIceChars[static_cast<unsigned char>(byte) % 64];
  return text;
}

// Draws until the value is neither zero nor in the set. The insert both tests and records it, so
// the caller has nothing to add afterwards. Zero is excluded because UseOrDraw reads it as "none
// given".
uint32_t DrawSsrc(std::set<uint32_t>* used) {
  for (;;) {
    uint32_t ssrc = 0;
    RandomBytes(&ssrc, sizeof(ssrc));
    if (ssrc != 0 && used->insert(ssrc).second)
      return ssrc;
  }
}

// Zero asks for a new SSRC. A given one is returned unchanged, whether or not the set already held
// it, and is recorded so that later draws avoid it.
uint32_t UseOrDraw(uint32_t given, std::set<uint32_t>* used) {
  if (given == 0)
    return DrawSsrc(used);
  used->insert(given);
  return given;
}

// H.264 profiles as profile_idc and the constraint flags of profile-level-id
// name them.
enum class H264Profile {
  kConstrainedBaseline,
  kBaseline,
  kMain,
  kConstrainedHigh,
  kHigh,
};

// `pattern` is the constraint byte, most significant bit first: '0', '1' or
// 'x' for either.
bool ConstraintsMatch(const char* pattern, uint8_t constraints) {
  // Bit 0 of the loop is the leftmost pattern character and the byte's top bit, hence the shift by
  // 7 - bit. The pattern must hold eight characters. For 0x0C (00001100), "00001100" matches and
  // "00000000" fails at the fifth character.
  for (int bit = 0; bit < 8; ++bit) {
    bool set = (constraints >> (7 - bit)) & 1;
    if ((pattern[bit] == '1' && !set) || (pattern[bit] == '0' && set))
      return false;
  }
  return true;
}

// Reduces a profile-level-id to its profile and drops the level. On false, `profile` is left
// unwritten.
bool ParseH264Profile(const std::string& profile_level_id,
                      H264Profile* profile) {
  struct ProfilePattern {
    uint8_t profile_idc;
    const char* constraints;
    H264Profile profile;
  };
  // One profile can be spelled with several profile_idc values: 0x4D with constraint byte 0xe0 is
  // constrained baseline, just as 0x42 with 0xe0 is. Rows that share a profile_idc exclude each
  // other in at least one bit, so their order does not matter; a new row has to keep that up or be
  // placed with care.
  static const ProfilePattern kPatterns[] = {
      {0x42, "x1xx0000", H264Profile::kConstrainedBaseline},
      {0x4D, "1xxx0000", H264Profile::kConstrainedBaseline},
      {0x58, "11xx0000", H264Profile::kConstrainedBaseline},
      {0x42, "x0xx0000", H264Profile::kBaseline},
      {0x58, "10xx0000", H264Profile::kBaseline},
      {0x4D, "0x0x0000", H264Profile::kMain},
      {0x64, "00000000", H264Profile::kHigh},
      {0x64, "00001100", H264Profile::kConstrainedHigh},
  };
  // The length and digit checks come before strtoul because that function would accept leading
  // blanks, a sign or an "0x" prefix, and would stop silently at the first bad character.
  if (profile_level_id.size() != 6)
    return false;
  for (char c : profile_level_id) {
    if (!isxdigit(static_cast<unsigned char>(c)))
      return false;
  }
  unsigned long value = std::strtoul(profile_level_id.c_str(), nullptr, 16);
  // For "42e01f" the value is 0x42e01f: shifting by 16 leaves 0x42, and shifting by 8 and cutting
  // to one byte leaves 0xe0. The low byte, the level, is not looked at.
  uint8_t profile_idc = static_cast<uint8_t>(value >> 16);
  uint8_t constraints = static_cast<uint8_t>(value >> 8);
  for (const ProfilePattern& pattern : kPatterns) {
    if (pattern.profile_idc == profile_idc &&
        ConstraintsMatch(pattern.constraints, constraints)) {
      *profile = pattern.profile;
      return true;
    }
  }
  // A well-formed id can still end here, for example "64e01f", whose constraint byte fits neither
  // 0x64 row. H264Compatible then refuses the codec, even against one with the identical id.
  return false;
}

// Both the packetization mode and the profile must agree, with a missing mode counting as "0".
// Levels may differ: "42e01f" and "42e034" are compatible, since both are constrained baseline.
bool H264Compatible(const SdpCodec& a, const SdpCodec& b) {
  std::string mode_a = "0";
  std::string mode_b = "0";
  a.GetParam(kH264FmtpPacketizationMode, &mode_a);
  b.GetParam(kH264FmtpPacketizationMode, &mode_b);
  if (mode_a != mode_b)
    return false;
  std::string id_a = kDefaultH264ProfileLevelId;
  std::string id_b = kDefaultH264ProfileLevelId;
  a.GetParam(kH264FmtpProfileLevelId, &id_a);
  b.GetParam(kH264FmtpProfileLevelId, &id_b);
  H264Profile profile_a;
  H264Profile profile_b;
  return ParseH264Profile(id_a, &profile_a) &&
         ParseH264Profile(id_b, &profile_b) && profile_a == profile_b;
}

// An SDP codec line may leave out the channel count, which then means one; this makes an unset
// count equal to an explicit 1.
size_t ChannelCount(const SdpCodec& codec) {
  return codec.channels == 0 ? 1 : codec.channels;
}

bool HasFecCodec(const std::vector<SdpCodec>& codecs) {
  for (const SdpCodec& codec : codecs) {
    if (codec.IsNamed(kFlexfecCodecName))
      return true;
  }
  for (const SdpCodec& codec : codecs) {
    if (codec.IsNamed(kRsfecCodecName))
      return true;
  }
  return false;
}

bool HasRtxCodec(const std::vector<SdpCodec>& codecs) {
  for (const SdpCodec& codec : codecs) {
    if (codec.IsRtx())
      return true;
  }
  return false;
}

// Whatever is not audio gets the video mid, so callers have to keep data sections away. As the mid
// follows from the kind alone, an offer can hold only one section per kind.
const char* MidFor(MediaType type) {
  return type == MEDIA_TYPE_AUDIO ? kAudioMid : kVideoMid;
}

const std::vector<SdpCodec>& CodecsFor(const MediaCapabilities& caps,
                                       MediaType type) {
  return type == MEDIA_TYPE_AUDIO ? caps.audio_codecs : caps.video_codecs;
}

const std::vector<webrtc::RtpExtension>& ExtensionsFor(
    const MediaCapabilities& caps,
    MediaType type) {
  return type == MEDIA_TYPE_AUDIO ? caps.audio_extensions
                                  : caps.video_extensions;
}

bool WantsToReceive(const MediaSessionOptions& options, MediaType type) {
  return type == MEDIA_TYPE_AUDIO ? options.offer_to_receive_audio
                                  : options.offer_to_receive_video;
}

// The pointers refer into `options.senders` and stay valid only while that vector is unchanged.
// The senders keep their order.
std::vector<const SenderOptions*> SendersOf(const MediaSessionOptions& options,
                                            MediaType type) {
  std::vector<const SenderOptions*> senders;
  for (const SenderOptions& sender : options.senders) {
    if (sender.type == type)
      senders.push_back(&sender);
  }
  return senders;
}

std::set<uint32_t> UsedSsrcs(const SessionDescription* current) {
  std::set<uint32_t> used;
  if (!current)
    return used;
  for (const ContentInfo& content : current->contents()) {
    if (!content.description)
      continue;
    for (const StreamParams& stream : content.description->streams())
      used.insert(stream.ssrcs.begin(), stream.ssrcs.end());
  }
  return used;
}

// The caller's CNAME wins, then the first non-empty one in the current description, so that
// renegotiation does not change it. A random one is drawn only when neither exists. Callers ask
// once per description and give the result to all streams, which lets a receiver tell that they
// come from one endpoint.
std::string CnameFor(const MediaSessionOptions& options,
                     const SessionDescription* current) {
  if (!options.cname.empty())
    return options.cname;
  if (current) {
    for (const ContentInfo& content : current->contents()) {
      if (!content.description)
        continue;
      for (const StreamParams& stream : content.description->streams()) {
        if (!stream.cname.empty())
          return stream.cname;
      }
    }
  }
  return RandomIceString(kCnameLength);
}

// The senders of one section: a track already in the current description
// keeps its SSRCs unless the caller gives new ones.
std::vector<StreamParams> BuildStreams(
    const std::vector<const SenderOptions*>& senders,
    const std::vector<SdpCodec>& codecs,
    const std::string& cname,
    const MediaContentDescription* current_media,
    std::set<uint32_t>* used_ssrcs) {
  std::vector<StreamParams> streams;
  for (const SenderOptions* sender : senders) {
    // Only a sender without explicit SSRCs is looked up by its track id; given SSRCs lead to a
    // newly built stream even for a known track.
    const StreamParams* existing =
        current_media && sender->ssrcs.empty()
            ? current_media->FindStreamById(sender->track_id)
            : nullptr;
    if (existing) {
      // The copy carries the SSRCs and their groups over as they were, so the far end sees the
      // same streams go on. CNAME and stream id are refreshed from the current options.
      StreamParams kept = *existing;
      kept.cname = cname;
      kept.stream_ids = {sender->stream_id};
      streams.push_back(kept);
    } else {
      streams.push_back(
          BuildSenderStreamParams(*sender, codecs, cname, used_ssrcs));
    }
  }
  return streams;
}

struct IceCredentials {
  std::string ufrag;
  std::string pwd;
};

// The credentials a section starts from: its own earlier ones unless the ICE
// session restarts, else new ones.
IceCredentials CredentialsFor(const std::string& mid,
                              bool ice_restart,
                              const SessionDescription* current) {
  const TransportInfo* previous =
      current ? current->GetTransportInfoByName(mid) : nullptr;
  if (previous && !ice_restart)
    return {previous->description.ice_ufrag, previous->description.ice_pwd};
  return {RandomIceString(kIceUfragLength), RandomIceString(kIcePwdLength)};
}

// Sections of one BUNDLE group run over one transport and so carry its one
// set of credentials: those an earlier description already used, unless the
// ICE session restarts.
IceCredentials BundleCredentials(bool ice_restart,
                                 const SessionDescription* current) {
  // Takes the first transport that has a ufrag, and takes its password with it, since the two are
  // only valid as a pair. If no transport has one, a new pair is drawn as for a first description.
  if (current && !ice_restart) {
    for (const TransportInfo& info : current->transport_infos()) {
      if (!info.description.ice_ufrag.empty())
        return {info.description.ice_ufrag, info.description.ice_pwd};
    }
  }
  return {RandomIceString(kIceUfragLength), RandomIceString(kIcePwdLength)};
}

TransportDescription BuildTransport(const IceCredentials& credentials,
                                    ConnectionRole role,
                                    const SdpFingerprint& fingerprint) {
  TransportDescription transport;
  transport.ice_ufrag = credentials.ufrag;
  transport.ice_pwd = credentials.pwd;
  transport.connection_role = role;
  transport.fingerprint = fingerprint;
  return transport;
}

// The answerer's DTLS role: active against actpass or passive, passive
// against active (or an offer without setup, which is active by default).
ConnectionRole AnswerRole(ConnectionRole offered) {
  switch (offered) {
    case ConnectionRole::kActpass:
    case ConnectionRole::kPassive:
      return ConnectionRole::kActive;
    case ConnectionRole::kActive:
    case ConnectionRole::kNone:
      return ConnectionRole::kPassive;
    // A holdconn offer asks for no connection to be set up, so no DTLS role is chosen for it.
    case ConnectionRole::kHoldconn:
      break;
  }
  return ConnectionRole::kNone;
}

// Keeps the offer's entry, not the local one, because the answer must use the offerer's ids: a URI
// offered with id 5 and known locally with id 3 is answered with 5. The result follows the offer's
// order.
std::vector<webrtc::RtpExtension> NegotiateExtensions(
    const std::vector<webrtc::RtpExtension>& local,
    const std::vector<webrtc::RtpExtension>& offered) {
  std::vector<webrtc::RtpExtension> negotiated;
  for (const webrtc::RtpExtension& extension : offered) {
    for (const webrtc::RtpExtension& supported : local) {
      if (supported.uri == extension.uri) {
        negotiated.push_back(extension);
        break;
      }
    }
  }
  return negotiated;
}

// The transport a section of an offer runs on: in a BUNDLE group that of
// the group's first section (the offerer-tagged one, RFC 8843 7.2), whose
// attributes a bundle-only section may leave out; else its own.
const TransportInfo* OfferedTransportFor(const SessionDescription& offer,
                                         const ContentGroup* bundle,
                                         const std::string& name) {
  // Skips group members that are rejected or have no ufrag, as they do not describe the shared
  // transport. If no member qualifies, or the section is outside the group, its own transport is
  // returned, which may be null.
  if (bundle && bundle->HasContentName(name)) {
    for (const std::string& tagged : bundle->content_names) {
      const ContentInfo* content = offer.GetContentByName(tagged);
      const TransportInfo* info = offer.GetTransportInfoByName(tagged);
      if (content && !content->rejected && info &&
          !info->description.ice_ufrag.empty()) {
        return info;
      }
    }
  }
  return offer.GetTransportInfoByName(name);
}

void AddContentWithTransport(SessionDescription* desc,
                             const std::string& mid,
                             std::unique_ptr<MediaContentDescription> media,
                             bool rejected,
                             const TransportDescription& transport) {
  desc->AddContent(mid, std::move(media), rejected);
  desc->AddTransportInfo(TransportInfo(mid, transport));
}

}  // namespace

// Payload types are deliberately not compared, since each side numbers its codecs on its own.
// Names match regardless of case. Channel counts of 0 and 1 match, while 2 against an unset count
// does not. H.264 must also agree on its parameters.
bool CodecsMatch(const SdpCodec& a, const SdpCodec& b) {
  if (strcasecmp(a.name.c_str(), b.name.c_str()) != 0 ||
      a.clockrate != b.clockrate) {
    return false;
  }
  if (a.channels != b.channels && ChannelCount(a) != ChannelCount(b))
    return false;
  if (a.IsNamed(kH264CodecName))
    return H264Compatible(a, b);
  return true;
}

// Works in two passes, so that an RTX entry is judged correctly even if it is listed before the
// codec it repairs. With VP8 supported and RTX known locally, an offer of 96 VP8, 97 RTX for 96,
// 98 of an unknown codec and 99 RTX for 98 yields 96 and 97. The result keeps the offer's order
// and payload types.
std::vector<SdpCodec> NegotiateCodecs(const std::vector<SdpCodec>& local,
                                      const std::vector<SdpCodec>& offered) {
  std::set<int> accepted;
  // Runs parallel to `offered`: a null entry marks a codec that is RTX or has no local match. The
  // pointers refer into `local`.
  std::vector<const SdpCodec*> local_match(offered.size(), nullptr);
  for (size_t i = 0; i < offered.size(); ++i) {
    if (offered[i].IsRtx())
      continue;
    for (const SdpCodec& candidate : local) {
      if (!candidate.IsRtx() && CodecsMatch(candidate, offered[i])) {
        local_match[i] = &candidate;
        accepted.insert(offered[i].id);
        break;
      }
    }
  }
  const bool local_rtx = HasRtxCodec(local);
  std::vector<SdpCodec> negotiated;
  for (size_t i = 0; i < offered.size(); ++i) {
    const SdpCodec& codec = offered[i];
    if (codec.IsRtx()) {
      // The apt parameter names a payload type in the offerer's numbering, which is also what
      // `accepted` holds. RTX without a readable apt, or for a codec that was turned down, is
      // dropped, because it would have nothing to retransmit.
      int apt = -1;
      if (local_rtx && codec.GetParam(kCodecParamAssociatedPayloadType, &apt) &&
          accepted.count(apt)) {
        negotiated.push_back(codec);
      }
      continue;
    }
    if (!local_match[i])
      continue;
    // Starts from the offered codec, so that its payload type and format parameters are answered,
    // and then cuts the feedback types down to those the matched local codec has too.
    SdpCodec answer = codec;
    answer.IntersectFeedbackParams(*local_match[i]);
    negotiated.push_back(answer);
  }
  return negotiated;
}

// Builds a stream's primary SSRCs first, then attaches the RTX and FEC ones to them. Every SSRC
// passes through `used_ssrcs`, so the drawn ones differ from all recorded before them.
StreamParams BuildSenderStreamParams(const SenderOptions& sender,
                                     const std::vector<SdpCodec>& codecs,
                                     const std::string& cname,
                                     std::set<uint32_t>* used_ssrcs) {
  StreamParams stream;
  stream.id = sender.track_id;
  stream.cname = cname;
  if (!sender.stream_id.empty())
    stream.stream_ids.push_back(sender.stream_id);

  std::vector<uint32_t> primaries;
  // Given SSRCs also fix the number of primaries, and num_sim_layers is then ignored; a zero among
  // them is replaced by a drawn one. Without any, a layer count below 1 is taken as 1. Either way
  // there is at least one primary, which the FEC step relies on.
  if (!sender.ssrcs.empty()) {
    for (uint32_t ssrc : sender.ssrcs)
      primaries.push_back(UseOrDraw(ssrc, used_ssrcs));
  } else {
    int layers = sender.num_sim_layers < 1 ? 1 : sender.num_sim_layers;
    for (int i = 0; i < layers; ++i)
      primaries.push_back(DrawSsrc(used_ssrcs));
  }
  stream.ssrcs = primaries;
  if (primaries.size() > 1)
    stream.ssrc_groups.emplace_back(kSimSsrcGroupSemantics, primaries);

  if (sender.type == MEDIA_TYPE_VIDEO && HasRtxCodec(codecs)) {
    // Pairs RTX with primaries by index. With three primaries and one given RTX SSRC, the first
    // primary gets the given one and the other two get drawn ones.
    for (size_t i = 0; i < primaries.size(); ++i) {
      uint32_t given = i < sender.rtx_ssrcs.size() ? sender.rtx_ssrcs[i] : 0;
      stream.AddSecondarySsrc(kFidSsrcGroupSemantics, primaries[i],
                              UseOrDraw(given, used_ssrcs));
    }
  }

  bool fec = sender.type == MEDIA_TYPE_VIDEO && HasFecCodec(codecs);
  if (fec && primaries.size() > 1) {
    RTC_LOG(LS_WARNING)
        << "Our FlexFEC implementation only supports protecting a single "
           "media streams. This session has multiple media streams however, "
           "so no FlexFEC SSRC will be generated.";
    fec = false;
  }
  if (fec) {
    stream.AddSecondarySsrc(kFecFrSsrcGroupSemantics, primaries[0],
                            UseOrDraw(sender.fec_fr_ssrc, used_ssrcs));
  }
  return stream;
}

MediaSessionDescriptionFactory::MediaSessionDescriptionFactory(
    const MediaCapabilities& capabilities)
    : capabilities_(capabilities) {}

std::unique_ptr<SessionDescription> MediaSessionDescriptionFactory::CreateOffer(
    const MediaSessionOptions& options,
    const SessionDescription* current_description) const {
  // The kinds of the current sections come first, in their order, because a later offer must not
  // reorder or drop m-lines. New kinds follow, audio before video: if only video exists and audio
  // is added, the order is video, audio. A section that exists stays even when nothing is sent or
  // received any more.
  std::vector<MediaType> kinds;
  if (current_description) {
    for (const ContentInfo& content : current_description->contents()) {
      if (content.description &&
          content.description->type() != MEDIA_TYPE_DATA) {
        kinds.push_back(content.description->type());
      }
    }
  }
  for (MediaType type : {MEDIA_TYPE_AUDIO, MEDIA_TYPE_VIDEO}) {
    bool present = false;
    for (MediaType kind : kinds)
      present = present || kind == type;
    if (!present &&
        (!SendersOf(options, type).empty() || WantsToReceive(options, type))) {
      kinds.push_back(type);
    }
  }

  auto offer = std::make_unique<SessionDescription>();
  std::set<uint32_t> used_ssrcs = UsedSsrcs(current_description);
  const std::string cname = CnameFor(options, current_description);
  ContentGroup bundle(kBundleGroupSemantics);
  const IceCredentials bundle_credentials =
      BundleCredentials(options.ice_restart, current_description);
  for (MediaType type : kinds) {
    const std::string mid = MidFor(type);
    // The current description may contain a kind twice; the second one maps to the same mid and is
    // skipped.
    if (offer->GetContentByName(mid))
      continue;
    std::vector<const SenderOptions*> senders = SendersOf(options, type);
    auto media = std::make_unique<MediaContentDescription>(type);
    // The codecs have to be set before the streams are built, since BuildStreams reads them back
    // to decide whether RTX and FEC SSRCs are needed.
    media->set_codecs(CodecsFor(capabilities_, type));
    media->set_rtp_header_extensions(ExtensionsFor(capabilities_, type));
    media->set_rtcp_mux(options.rtcp_mux_enabled);
    media->set_rtcp_reduced_size(true);
    // With neither senders nor a wish to receive, the direction comes out as inactive.
    media->set_direction(webrtc::RtpTransceiverDirectionFromSendRecv(
        !senders.empty(), WantsToReceive(options, type)));
    const MediaContentDescription* current_media =
        current_description
            ? current_description->GetMediaDescriptionByName(mid)
            : nullptr;
    for (StreamParams& stream : BuildStreams(senders, media->codecs(), cname,
                                             current_media, &used_ssrcs)) {
      media->AddStream(stream);
    }
    // The offer says actpass, which leaves the choice of DTLS role to the answerer. Without
    // BUNDLE, credentials are looked up or drawn per section, as each then has its own transport.
    AddContentWithTransport(
        offer.get(), mid, std::move(media), false,
        BuildTransport(
            options.bundle_enabled
                ? bundle_credentials
                : CredentialsFor(mid, options.ice_restart, current_description),
            ConnectionRole::kActpass, fingerprint_));
    bundle.content_names.push_back(mid);
  }
  if (options.bundle_enabled && !bundle.content_names.empty())
    offer->AddGroup(bundle);
  return offer;
}

std::unique_ptr<SessionDescription>
MediaSessionDescriptionFactory::CreateAnswer(
    const SessionDescription* offer,
    const MediaSessionOptions& options,
    const SessionDescription* current_description) const {
  if (!offer)
    return nullptr;
  auto answer = std::make_unique<SessionDescription>();
  std::set<uint32_t> used_ssrcs = UsedSsrcs(current_description);
  const std::string cname = CnameFor(options, current_description);
  const ContentGroup* offered_bundle =
      options.bundle_enabled ? offer->GetGroupByName(kBundleGroupSemantics)
                             : nullptr;
  // When the options turn bundling off, the offer's group is treated as absent, and at most one
  // section can be accepted.
  const bool bundled = offered_bundle != nullptr;
  const IceCredentials bundle_credentials =
      BundleCredentials(options.ice_restart, current_description);
  // The kit runs one transport: the offer's BUNDLE group, or without one
  // the first section it accepts. Any other section would need a transport
  // of its own (RFC 8843) and is rejected.
  bool unbundled_transport_taken = false;
  // Sections are answered in the offer's order, and refused ones are added as rejected instead of
  // being left out, because the m-lines of an answer must line up with those of the offer.
  for (const ContentInfo& offered : offer->contents()) {
    const MediaContentDescription* offered_media = offered.media_description();
    if (!offered_media)
      continue;
    const MediaType type = offered_media->type();
    const TransportInfo* offered_transport =
        OfferedTransportFor(*offer, offered_bundle, offered.name);
    TransportDescription transport = BuildTransport(
        bundled ? bundle_credentials
                : CredentialsFor(offered.name, options.ice_restart,
                                 current_description),
        AnswerRole(offered_transport
                       ? offered_transport->description.connection_role
                       : ConnectionRole::kNone),
        fingerprint_);

    auto media = std::make_unique<MediaContentDescription>(type);
    media->set_protocol(offered_media->protocol());
    // Data sections are always refused. The offered formats and codecs are echoed, as an m-line
    // needs at least one format even when rejected.
    if (type == MEDIA_TYPE_DATA || offered.rejected) {
      media->set_formats(offered_media->formats());
      media->set_codecs(offered_media->codecs());
      media->set_direction(RtpTransceiverDirection::kInactive);
      AddContentWithTransport(answer.get(), offered.name, std::move(media),
                              true, transport);
      continue;
    }
    std::vector<SdpCodec> codecs = NegotiateCodecs(
        CodecsFor(capabilities_, type), offered_media->codecs());
    // In a bundle, only members of the group are carried. Without one, the first acceptable
    // section takes the transport: if audio shares no codec with us, it is rejected without taking
    // it, and video can still be accepted.
    const bool carried = bundled ? offered_bundle->HasContentName(offered.name)
                                 : !unbundled_transport_taken;
    if (!codecs.empty() && !carried) {
      RTC_LOG(LS_INFO) << "MediaSessionDescriptionFactory: section "
                       << offered.name
                       << " needs a transport of its own; rejected";
    }
    if (codecs.empty() || !carried) {
      media->set_codecs(offered_media->codecs());
      media->set_direction(RtpTransceiverDirection::kInactive);
      AddContentWithTransport(answer.get(), offered.name, std::move(media),
                              true, transport);
      continue;
    }
    std::vector<const SenderOptions*> senders = SendersOf(options, type);
    // Directions are seen from the other side: we may send only if the offerer receives, and
    // receive only if it sends. A sendonly offer thus gets recvonly, or inactive when we do not
    // want to receive.
    bool send = !senders.empty() && webrtc::RtpTransceiverDirectionHasRecv(
                                        offered_media->direction());
    bool recv =
        WantsToReceive(options, type) &&
        webrtc::RtpTransceiverDirectionHasSend(offered_media->direction());
    media->set_codecs(codecs);
    media->set_rtp_header_extensions(
        NegotiateExtensions(ExtensionsFor(capabilities_, type),
                            offered_media->rtp_header_extensions()));
    // RTCP multiplexing needs the consent of both sides; reduced-size RTCP simply follows the
    // offer.
    media->set_rtcp_mux(offered_media->rtcp_mux() && options.rtcp_mux_enabled);
    media->set_rtcp_reduced_size(offered_media->rtcp_reduced_size());
    media->set_direction(
        webrtc::RtpTransceiverDirectionFromSendRecv(send, recv));
    if (send) {
      const MediaContentDescription* current_media =
          current_description
              ? current_description->GetMediaDescriptionByName(offered.name)
              : nullptr;
      for (StreamParams& stream :
           BuildStreams(senders, codecs, cname, current_media, &used_ssrcs)) {
        media->AddStream(stream);
      }
    }
    AddContentWithTransport(answer.get(), offered.name, std::move(media), false,
                            transport);
    // Set only here, after a section was really accepted, so that rejected ones leave the
    // transport free for those after them.
    unbundled_transport_taken = true;
  }
  // The answered group may name only sections that were accepted, in the offered order. If none is
  // left, the answer has no group.
  if (offered_bundle) {
    ContentGroup bundle(kBundleGroupSemantics);
    for (const std::string& name : offered_bundle->content_names) {
      const ContentInfo* content = answer->GetContentByName(name);
      if (content && !content->rejected)
        bundle.content_names.push_back(name);
    }
    if (!bundle.content_names.empty())
      answer->AddGroup(bundle);
  }
  return answer;
}

}  // namespace cricket
