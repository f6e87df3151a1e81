#ifndef PC_SESSION_DESCRIPTION_H_
#define PC_SESSION_DESCRIPTION_H_

// The parsed form of a session description: what each m-section carries
// (codecs, header extensions, the senders' SSRCs), its transport parameters
// and the session's groups. Plan B throughout: one m-section per media kind,
// several tracks in one section told apart by their SSRCs.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "api/media_types.h"
#include "api/rtp_parameters.h"
#include "api/rtp_transceiver_direction.h"

namespace cricket {

// Codec names the kit treats specially.
inline constexpr char kRtxCodecName[] = "rtx";
inline constexpr char kRedCodecName[] = "red";
inline constexpr char kUlpfecCodecName[] = "ulpfec";
inline constexpr char kFlexfecCodecName[] = "flexfec-03";
inline constexpr char kRsfecCodecName[] = "rsfec-01";
inline constexpr char kH264CodecName[] = "H264";
inline constexpr char kOpusCodecName[] = "opus";

// fmtp parameter names.
inline constexpr char kCodecParamAssociatedPayloadType[] = "apt";
inline constexpr char kH264FmtpProfileLevelId[] = "profile-level-id";
inline constexpr char kH264FmtpPacketizationMode[] = "packetization-mode";
inline constexpr char kH264FmtpLevelAsymmetryAllowed[] =
    "level-asymmetry-allowed";

// SSRC group semantics.
inline constexpr char kSimSsrcGroupSemantics[] = "SIM";
inline constexpr char kFidSsrcGroupSemantics[] = "FID";
inline constexpr char kFecFrSsrcGroupSemantics[] = "FEC-FR";

inline constexpr char kBundleGroupSemantics[] = "BUNDLE";

// Transport profiles of the m-line.
inline constexpr char kMediaProtocolDtlsSavpf[] = "UDP/TLS/RTP/SAVPF";
inline constexpr char kMediaProtocolSavpf[] = "RTP/SAVPF";

inline constexpr char kIceOptionRenomination[] = "renomination";
inline constexpr char kIceOptionTrickle[] = "trickle";

// One "a=rtcp-fb" entry: "nack", "nack pli", "ccm fir", "goog-remb".
struct FeedbackParam {
  std::string id;
  std::string param;

  bool operator==(const FeedbackParam& other) const {
    return id == other.id && param == other.param;
  }
};

// One payload type of an m-section with its rtpmap, fmtp and rtcp-fb lines.
struct SdpCodec {
  int id = 0;
  std::string name;
  int clockrate = 0;
  // Audio: 1 unless the rtpmap says otherwise. Video: 0 (not written).
  size_t channels = 0;
  // fmtp "key=value" pairs; a value without a key (RED's "111/111") is
  // stored under the empty key.
  std::map<std::string, std::string> params;
  std::vector<FeedbackParam> feedback_params;

  bool GetParam(const std::string& key, std::string* value) const;
  bool GetParam(const std::string& key, int* value) const;
  void SetParam(const std::string& key, const std::string& value);
  void SetParam(const std::string& key, int value);
  bool HasFeedbackParam(const FeedbackParam& param) const;
  // Adds `param` unless it is there already.
  void AddFeedbackParam(const FeedbackParam& param);
  void IntersectFeedbackParams(const SdpCodec& other);

  // Names compared case-insensitively.
  bool IsNamed(const char* codec_name) const;
  bool IsRtx() const { return IsNamed(kRtxCodecName); }
  // A codec that carries no media of its own: RTX, RED, ULPFEC, FlexFEC,
  // RS-FEC.
  bool IsResiliency() const;

  std::string ToString() const;
  bool operator==(const SdpCodec& other) const;
  bool operator!=(const SdpCodec& other) const { return !(*this == other); }
};

// "a=ssrc-group:<semantics> <ssrc>...".
struct SsrcGroup {
  SsrcGroup() = default;
  SsrcGroup(const std::string& semantics, const std::vector<uint32_t>& ssrcs)
      : semantics(semantics), ssrcs(ssrcs) {}

  bool has_semantics(const std::string& name) const {
    return semantics == name;
  }
  bool operator==(const SsrcGroup& other) const {
    return semantics == other.semantics && ssrcs == other.ssrcs;
  }

  std::string semantics;
  std::vector<uint32_t> ssrcs;
};

// One sender of an m-section: its track id, the stream(s) it belongs to and
// every SSRC it uses (primaries of the simulcast layers, their RTX and FEC
// partners), tied together by SSRC groups.
struct StreamParams {
  bool has_ssrcs() const { return !ssrcs.empty(); }
  bool has_ssrc(uint32_t ssrc) const;
  uint32_t first_ssrc() const { return ssrcs.empty() ? 0 : ssrcs[0]; }
  void add_ssrc(uint32_t ssrc);
  const SsrcGroup* get_ssrc_group(const std::string& semantics) const;
  bool has_ssrc_group(const std::string& semantics) const {
    return get_ssrc_group(semantics) != nullptr;
  }
  const std::string& first_stream_id() const;

  // The SSRCs of the SIM group, or the first SSRC when there is none.
  std::vector<uint32_t> GetPrimarySsrcs() const;
  // The partner of `primary_ssrc` in a two-SSRC group of `semantics` ("FID",
  // "FEC-FR"); false when there is none.
  bool GetSecondarySsrc(const std::string& semantics,
                        uint32_t primary_ssrc,
                        uint32_t* secondary_ssrc) const;
  bool GetFidSsrc(uint32_t primary_ssrc, uint32_t* fid_ssrc) const {
    return GetSecondarySsrc(kFidSsrcGroupSemantics, primary_ssrc, fid_ssrc);
  }
  bool GetFecFrSsrc(uint32_t primary_ssrc, uint32_t* fec_ssrc) const {
    return GetSecondarySsrc(kFecFrSsrcGroupSemantics, primary_ssrc, fec_ssrc);
  }
  // Adds `secondary_ssrc` and the group pairing it with `primary_ssrc`;
  // false when the primary is not one of this sender's SSRCs.
  bool AddSecondarySsrc(const std::string& semantics,
                        uint32_t primary_ssrc,
                        uint32_t secondary_ssrc);

  bool operator==(const StreamParams& other) const;
  bool operator!=(const StreamParams& other) const { return !(*this == other); }
  std::string ToString() const;

  // The track id: "msid" appdata or "label" in Plan B.
  std::string id;
  std::vector<uint32_t> ssrcs;
  std::vector<SsrcGroup> ssrc_groups;
  std::string cname;
  // The stream ids: "msid" identifier or "mslabel".
  std::vector<std::string> stream_ids;
};

// "a=setup:" values.
enum class ConnectionRole { kNone, kActive, kPassive, kActpass, kHoldconn };
const char* ConnectionRoleToString(ConnectionRole role);
bool StringToConnectionRole(const std::string& text, ConnectionRole* role);

enum class IceMode { kFull, kLite };

// "a=fingerprint:<algorithm> <value>", value as written ("AB:CD:...").
struct SdpFingerprint {
  bool empty() const { return algorithm.empty() && value.empty(); }
  bool operator==(const SdpFingerprint& other) const {
    return algorithm == other.algorithm && value == other.value;
  }

  std::string algorithm;
  std::string value;
};

// The ICE and DTLS parameters of one m-section's transport.
struct TransportDescription {
  bool HasOption(const std::string& option) const;
  bool operator==(const TransportDescription& other) const;

  // "a=ice-options:" tokens ("renomination", "trickle").
  std::vector<std::string> transport_options;
  std::string ice_ufrag;
  std::string ice_pwd;
  IceMode ice_mode = IceMode::kFull;
  ConnectionRole connection_role = ConnectionRole::kNone;
  SdpFingerprint fingerprint;
};

struct TransportInfo {
  TransportInfo() = default;
  TransportInfo(const std::string& content_name,
                const TransportDescription& description)
      : content_name(content_name), description(description) {}

  std::string content_name;
  TransportDescription description;
};

// What one m-section says about its media.
class MediaContentDescription {
 public:
  explicit MediaContentDescription(MediaType type);

  MediaType type() const { return type_; }

  // The m-line's transport profile ("UDP/TLS/RTP/SAVPF", "RTP/SAVPF").
  const std::string& protocol() const { return protocol_; }
  void set_protocol(const std::string& protocol) { protocol_ = protocol; }
  bool is_rtp() const;

  webrtc::RtpTransceiverDirection direction() const { return direction_; }
  void set_direction(webrtc::RtpTransceiverDirection direction) {
    direction_ = direction;
  }

  bool rtcp_mux() const { return rtcp_mux_; }
  void set_rtcp_mux(bool mux) { rtcp_mux_ = mux; }
  bool rtcp_reduced_size() const { return rtcp_reduced_size_; }
  void set_rtcp_reduced_size(bool reduced) { rtcp_reduced_size_ = reduced; }

  // "b=AS:" in kbps, -1 when absent.
  int bandwidth_kbps() const { return bandwidth_kbps_; }
  void set_bandwidth_kbps(int kbps) { bandwidth_kbps_ = kbps; }

  // The c= line's value ("IN IP4 0.0.0.0").
  const std::string& connection_address() const { return connection_address_; }
  void set_connection_address(const std::string& address) {
    connection_address_ = address;
  }

  // In m-line order.
  const std::vector<SdpCodec>& codecs() const { return codecs_; }
  std::vector<SdpCodec>& mutable_codecs() { return codecs_; }
  void set_codecs(const std::vector<SdpCodec>& codecs) { codecs_ = codecs; }
  void AddCodec(const SdpCodec& codec) { codecs_.push_back(codec); }
  const SdpCodec* FindCodecById(int payload_type) const;
  SdpCodec* FindCodecById(int payload_type);
  // The first codec with that name (case-insensitive).
  const SdpCodec* FindCodecByName(const char* name) const;

  const std::vector<webrtc::RtpExtension>& rtp_header_extensions() const {
    return extensions_;
  }
  void set_rtp_header_extensions(
      const std::vector<webrtc::RtpExtension>& extensions) {
    extensions_ = extensions;
  }
  void AddRtpHeaderExtension(const webrtc::RtpExtension& extension) {
    extensions_.push_back(extension);
  }

  const std::vector<StreamParams>& streams() const { return streams_; }
  std::vector<StreamParams>& mutable_streams() { return streams_; }
  void AddStream(const StreamParams& stream) { streams_.push_back(stream); }
  // The sender whose track id is `track_id`; null when none.
  const StreamParams* FindStreamById(const std::string& track_id) const;
  // The sender that uses `ssrc` in any role; null when none.
  const StreamParams* FindStreamBySsrc(uint32_t ssrc) const;

  // Formats of a non-RTP m-line ("webrtc-datachannel").
  const std::vector<std::string>& formats() const { return formats_; }
  void set_formats(const std::vector<std::string>& formats) {
    formats_ = formats;
  }

  bool extmap_allow_mixed() const { return extmap_allow_mixed_; }
  void set_extmap_allow_mixed(bool allow) { extmap_allow_mixed_ = allow; }

  bool operator==(const MediaContentDescription& other) const;

 private:
  MediaType type_;
  std::string protocol_ = kMediaProtocolDtlsSavpf;
  webrtc::RtpTransceiverDirection direction_ =
      webrtc::RtpTransceiverDirection::kSendRecv;
  bool rtcp_mux_ = false;
  bool rtcp_reduced_size_ = false;
  int bandwidth_kbps_ = -1;
  std::string connection_address_ = "IN IP4 0.0.0.0";
  std::vector<SdpCodec> codecs_;
  std::vector<webrtc::RtpExtension> extensions_;
  std::vector<StreamParams> streams_;
  std::vector<std::string> formats_;
  bool extmap_allow_mixed_ = false;
};

// One m-section: its mid and what it carries.
struct ContentInfo {
  ContentInfo(const std::string& name,
              std::unique_ptr<MediaContentDescription> description);
  ContentInfo(const ContentInfo& other);
  ContentInfo& operator=(const ContentInfo& other);
  ContentInfo(ContentInfo&&) = default;
  ContentInfo& operator=(ContentInfo&&) = default;

  MediaContentDescription* media_description() { return description.get(); }
  const MediaContentDescription* media_description() const {
    return description.get();
  }

  // The mid.
  std::string name;
  // Port 0 on the m-line.
  bool rejected = false;
  bool bundle_only = false;
  std::unique_ptr<MediaContentDescription> description;
};

// "a=group:<semantics> <mid>...".
struct ContentGroup {
  explicit ContentGroup(const std::string& semantics) : semantics(semantics) {}
  bool HasContentName(const std::string& name) const;
  bool operator==(const ContentGroup& other) const {
    return semantics == other.semantics && content_names == other.content_names;
  }

  std::string semantics;
  std::vector<std::string> content_names;
};

// A whole description without its session id, version and candidates (which
// the JSEP wrapper holds).
class SessionDescription {
 public:
  SessionDescription() = default;
  SessionDescription(const SessionDescription& other) = default;
  SessionDescription& operator=(const SessionDescription& other) = default;

  std::unique_ptr<SessionDescription> Clone() const;

  const std::vector<ContentInfo>& contents() const { return contents_; }
  std::vector<ContentInfo>& contents() { return contents_; }
  void AddContent(const std::string& name,
                  std::unique_ptr<MediaContentDescription> description,
                  bool rejected = false);
  const ContentInfo* GetContentByName(const std::string& name) const;
  ContentInfo* GetContentByName(const std::string& name);
  // The first content of that media type; null when none.
  const ContentInfo* FirstContentByType(MediaType type) const;
  const MediaContentDescription* GetMediaDescriptionByName(
      const std::string& name) const;

  const std::vector<TransportInfo>& transport_infos() const {
    return transport_infos_;
  }
  void AddTransportInfo(const TransportInfo& info);
  const TransportInfo* GetTransportInfoByName(const std::string& name) const;
  TransportInfo* GetTransportInfoByName(const std::string& name);

  const std::vector<ContentGroup>& groups() const { return groups_; }
  void AddGroup(const ContentGroup& group) { groups_.push_back(group); }
  const ContentGroup* GetGroupByName(const std::string& semantics) const;

  // "a=msid-semantic: WMS ..." was present (or is to be written).
  bool msid_supported() const { return msid_supported_; }
  void set_msid_supported(bool supported) { msid_supported_ = supported; }

  bool extmap_allow_mixed() const { return extmap_allow_mixed_; }
  void set_extmap_allow_mixed(bool allow) { extmap_allow_mixed_ = allow; }

  // Contents, transports and groups are equal (the wire text may differ).
  bool operator==(const SessionDescription& other) const;
  bool operator!=(const SessionDescription& other) const {
    return !(*this == other);
  }

 private:
  std::vector<ContentInfo> contents_;
  std::vector<TransportInfo> transport_infos_;
  // Positions in transport_infos_ by content name: writing and parsing look
  // up one transport for each m-section.
  std::unordered_map<std::string, size_t> transport_index_;
  std::vector<ContentGroup> groups_;
  bool msid_supported_ = true;
  bool extmap_allow_mixed_ = false;
};

}  // namespace cricket

#endif  // PC_SESSION_DESCRIPTION_H_
