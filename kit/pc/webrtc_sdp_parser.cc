// The parser half of webrtc_sdp.h.

#include <strings.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "absl/types/optional.h"
#include "api/candidate.h"
#include "api/jsep_ice_candidate.h"
#include "api/jsep_session_description.h"
#include "pc/session_description.h"
#include "pc/webrtc_sdp.h"

namespace webrtc {

namespace {

using cricket::Candidate;
using cricket::ContentGroup;
using cricket::MediaContentDescription;
using cricket::MediaType;
using cricket::SdpCodec;
using cricket::SessionDescription;
using cricket::SsrcGroup;
using cricket::StreamParams;

// What a remote description may hold. Far above what any peer sends (one
// section a media kind here, a few candidates an interface), low enough that
// a hostile description cannot make parsing and storing it costly.
constexpr size_t kMaxMediaSections = 512;
constexpr size_t kMaxCandidates = 1024;
using cricket::TransportDescription;

// Runs of spaces and tabs count as one separator and produce no empty fields, so "a  b " gives
// two. The fields are views into the caller's text and must not outlive it.
std::vector<std::string_view> SplitFields(std::string_view text) {
  std::vector<std::string_view> fields;
  size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
      ++pos;
    size_t end = pos;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t')
      ++end;
    if (end > pos)
      fields.push_back(text.substr(pos, end - pos));
    pos = end;
  }
  return fields;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

// Splits "head<sep>rest" at the first `sep`; false when there is none.
bool SplitOnce(std::string_view text,
               char sep,
               std::string_view* head,
               std::string_view* rest) {
  // Only the first separator counts, so later ones stay in the rest: "a:b:c" splits at ':' into
  // "a" and "b:c". When false is returned the outputs are untouched, and callers that allow a
  // missing separator set them themselves.
  size_t pos = text.find(sep);
  if (pos == std::string_view::npos)
    return false;
  *head = text.substr(0, pos);
  *rest = text.substr(pos + 1);
  return true;
}

// Unsigned decimal, saturating at UINT64_MAX.
bool ParseDigits(std::string_view text, uint64_t* value) {
  // Without this check the loop would accept empty text as 0.
  if (text.empty())
    return false;
  uint64_t result = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return false;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    // The comparison is made before multiplying, so the product cannot wrap. Once the value has
    // saturated it stays there, because UINT64_MAX exceeds the bound for every digit. Twenty nines
    // thus yield UINT64_MAX, which ParseUint then rejects as above its limit and ParsePriority
    // clamps.
    result =
        result > (UINT64_MAX - digit) / 10 ? UINT64_MAX : result * 10 + digit;
  }
  *value = result;
  return true;
}

// Takes plain digits only: a sign, a space or an empty text fails, and `value` is written only on
// success. The limit itself is still accepted.
bool ParseUint(std::string_view text, uint64_t max, uint64_t* value) {
  uint64_t parsed = 0;
  if (!ParseDigits(text, &parsed) || parsed > max)
    return false;
  *value = parsed;
  return true;
}

// `max` must not be negative, because the cast to unsigned would turn it into a huge limit.
bool ParseInt(std::string_view text, int max, int* value) {
  uint64_t parsed = 0;
  if (!ParseUint(text, static_cast<uint64_t>(max), &parsed))
    return false;
  *value = static_cast<int>(parsed);
  return true;
}

bool ParseSsrc(std::string_view text, uint32_t* ssrc) {
  uint64_t parsed = 0;
  if (!ParseUint(text, UINT32_MAX, &parsed))
    return false;
  *ssrc = static_cast<uint32_t>(parsed);
  return true;
}

// ICE priorities are 32-bit; peers that write wider or negative values get
// them clamped into range.
bool ParsePriority(std::string_view text, uint32_t* priority) {
  // The digits after a minus sign are still checked, so "-5" gives 0 while "-" and "-x" fail. At
  // the other end 4294967296 becomes 4294967295.
  bool negative = !text.empty() && text[0] == '-';
  if (negative)
    text.remove_prefix(1);
  uint64_t magnitude = 0;
  if (!ParseDigits(text, &magnitude))
    return false;
  if (negative)
    *priority = 0;
  else
    *priority =
        magnitude > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(magnitude);
  return true;
}

// Guards names that are written back into space-separated lines, where a blank or control
// character would break the field apart.
bool IsToken(std::string_view text) {
  if (text.empty())
    return false;
  for (char c : text) {
    if (c <= ' ' || c == 0x7f)
      return false;
  }
  return true;
}

// "<stream id> [<track id>]".
void ParseMsid(std::string_view value,
               std::string* stream_id,
               std::string* track_id) {
  std::vector<std::string_view> ids = SplitFields(value);
  // A part that is missing leaves its output as it was; the value "s1" sets the stream id and does
  // not touch the track id.
  if (!ids.empty())
    *stream_id = std::string(ids[0]);
  if (ids.size() > 1)
    *track_id = std::string(ids[1]);
}

// RTP/AVP static payload types a peer may list without an rtpmap line.
bool StaticPayloadCodec(int payload_type, SdpCodec* codec) {
  struct StaticCodec {
    int id;
    const char* name;
    int clockrate;
  };
  static const StaticCodec kStatic[] = {
      {0, "PCMU", 8000}, {3, "GSM", 8000}, {4, "G723", 8000}, {8, "PCMA", 8000},
      {9, "G722", 8000}, {13, "CN", 8000}, {18, "G729", 8000}};
  // When no entry matches, the codec is left alone and its name stays unset until an rtpmap line
  // supplies one.
  for (const StaticCodec& entry : kStatic) {
    if (entry.id == payload_type) {
      codec->name = entry.name;
      codec->clockrate = entry.clockrate;
      codec->channels = 1;
      return true;
    }
  }
  return false;
}

// Fills `candidate` from the text after "candidate:". The setters run only after the positional
// fields have passed, but a bad extension fails later, when the candidate is already partly
// filled; after false its content must not be used. The transport and type names are stored as
// written, without a check against known values.
bool ParseCandidateValue(std::string_view value,
                         Candidate* candidate,
                         std::string* reason) {
  std::vector<std::string_view> fields = SplitFields(value);
  // foundation component transport priority address port "typ" type
  if (fields.size() < 8 || fields[6] != "typ") {
    *reason = "Expects at least 8 fields with \"typ\" as the seventh.";
    return false;
  }
  int component = 0;
  int port = 0;
  uint32_t priority = 0;
  if (!IsToken(fields[0])) {
    *reason = "Invalid candidate foundation.";
    return false;
  }
  if (!ParseInt(fields[1], 256, &component) || component < 1) {
    *reason = "Invalid candidate component.";
    return false;
  }
  if (!ParsePriority(fields[3], &priority)) {
    *reason = "Invalid candidate priority.";
    return false;
  }
  if (!ParseInt(fields[5], 65535, &port)) {
    *reason = "Invalid candidate port.";
    return false;
  }
  // The indices follow the positional order noted above; fields[6] is the word "typ" and has
  // served its purpose.
  candidate->set_foundation(std::string(fields[0]));
  candidate->set_component(component);
  candidate->set_protocol(std::string(fields[2]));
  candidate->set_priority(priority);
  candidate->set_ip(std::string(fields[4]));
  candidate->set_port(port);
  candidate->set_type(std::string(fields[7]));
  // Extensions come as name/value pairs; unknown names are skipped.
  for (size_t i = 8; i + 1 < fields.size(); i += 2) {
    std::string_view name = fields[i];
    std::string_view field = fields[i + 1];
    int number = 0;
    // A name without a value at the end of the line is not reached, because the loop needs both.
    // With "typ host generation 0" there are ten fields: the loop reads 8 and 9 and stops at 10.
    if (name == "raddr") {
      candidate->set_related_ip(std::string(field));
    } else if (name == "rport") {
      if (!ParseInt(field, 65535, &number)) {
        *reason = "Invalid candidate rport.";
        return false;
      }
      candidate->set_related_port(number);
    } else if (name == "tcptype") {
      candidate->set_tcptype(std::string(field));
    } else if (name == "generation") {
      uint64_t generation = 0;
      if (!ParseUint(field, UINT32_MAX, &generation)) {
        *reason = "Invalid candidate generation.";
        return false;
      }
      candidate->set_generation(static_cast<uint32_t>(generation));
    } else if (name == "ufrag") {
      candidate->set_username(std::string(field));
    } else if (name == "network-id") {
      // An unreadable network id or cost is passed over, unlike a bad port or generation, which
      // fails the whole candidate.
      if (ParseInt(field, 65535, &number))
        candidate->set_network_id(static_cast<uint16_t>(number));
    } else if (name == "network-cost") {
      if (ParseInt(field, 65535, &number))
        candidate->set_network_cost(static_cast<uint16_t>(number));
    }
  }
  return true;
}

// "a=ssrc:" attributes of one SSRC, in order of first appearance.
struct SsrcInfo {
  uint32_t ssrc = 0;
  std::string cname;
  std::string msid_stream;
  std::string msid_track;
  // "mslabel" and "label" are kept apart from the "msid" values because BuildStreams uses them
  // only as a fallback, whatever the order of the lines was.
  std::string mslabel;
  std::string label;
};

// What one m-section collects while its lines are read.
struct MediaSection {
  std::string mid;
  bool has_mid = false;
  // A view of the "a=mid" line for the error about duplicates, which is found only when the
  // section ends. It points into the message, which outlives the parse.
  std::string_view mid_line;
  std::unique_ptr<MediaContentDescription> media;
  bool rejected = false;
  bool bundle_only = false;
  // Starts as a copy of the session-level transport; the section's own attributes then overwrite
  // single fields.
  TransportDescription transport;
  bool has_ufrag = false;
  bool has_pwd = false;
  bool has_options = false;
  bool has_fingerprint = false;
  bool has_role = false;
  std::vector<Candidate> candidates;
  std::vector<SsrcInfo> ssrc_infos;
  // Maps an SSRC to its position in ssrc_infos. Positions stay valid when that vector grows, which
  // pointers would not.
  std::map<uint32_t, size_t> ssrc_index;
  // Resolved only in BuildStreams, so a group line may come before the "a=ssrc" lines it refers
  // to.
  std::vector<SsrcGroup> ssrc_groups;
  std::string msid_stream;
  std::string msid_track;
  std::set<int> payload_types;
  // Keys of the feedback entries already stored, shared by all codecs of the section.
  std::set<std::string> feedback_seen;
};

// Reads a message line by line into desc_, with section_ as the main state: null means session
// level, otherwise it holds the m-section being collected. FinishSection turns that into a content
// when the next m-line or the end of the text arrives. An object serves for one Parse call, since
// a successful one moves desc_ away.
class SdpParser {
 public:
  explicit SdpParser(SdpParseError* error) : error_(error) {}

  bool Parse(const std::string& message, JsepSessionDescription* jdesc);

 private:
  // Returns false in every case, so that callers can record the error and leave in one statement.
  // The error pointer may be null.
  bool Fail(std::string_view line, const std::string& description) {
    if (error_) {
      error_->line = std::string(line);
      error_->description = description;
    }
    return false;
  }

  bool ParseOrigin(std::string_view line);
  bool ParseSessionAttribute(std::string_view line,
                             std::string_view name,
                             std::string_view value,
                             bool has_value);
  bool ParseTransportAttribute(std::string_view line,
                               std::string_view name,
                               std::string_view value,
                               TransportDescription* transport,
                               bool* handled);
  bool ParseMediaLine(std::string_view line);
  bool ParseMediaAttribute(std::string_view line,
                           std::string_view name,
                           std::string_view value,
                           bool has_value);
  bool ParseRtpmap(std::string_view line, std::string_view value);
  bool ParseFmtp(std::string_view line, std::string_view value);
  bool ParseRtcpFb(std::string_view line, std::string_view value);
  void AddFeedback(SdpCodec* codec, const cricket::FeedbackParam& param);
  bool ParseExtmap(std::string_view line, std::string_view value);
  bool ParseSsrc(std::string_view line, std::string_view value);
  bool ParseSsrcGroup(std::string_view line, std::string_view value);
  bool FinishSection(std::string_view line);
  bool InBundleGroup(const std::string& mid);
  void BuildStreams(MediaSection* section);

  SdpParseError* error_;
  std::string session_id_;
  std::string session_version_;
  // Default for each section. It is complete when the first section copies it, because after the
  // first m-line attributes no longer go to the session level.
  TransportDescription session_transport_;
  bool session_lite_ = false;
  std::unique_ptr<SessionDescription> desc_ =
      std::make_unique<SessionDescription>();
  // Holds one list per finished section, in the order of desc_'s contents, so the same index
  // addresses both.
  std::vector<std::vector<Candidate>> candidates_;
  std::unique_ptr<MediaSection> section_;
  std::set<std::string> mids_;
  // Counts over the whole description and is not reset between sections.
  size_t candidate_count_ = 0;
  // The BUNDLE group's mids, looked up once: groups precede the sections.
  absl::optional<std::set<std::string>> bundle_mids_;
};

// Splits the text, checks the order of the lines and sends attributes to the current section or to
// the session. The caller's object is changed only at the end, by Initialize, so a syntax error
// leaves it as it was. Lines may end in LF or CRLF, and the last one needs no line end.
bool SdpParser::Parse(const std::string& message,
                      JsepSessionDescription* jdesc) {
  std::string_view text(message);
  bool seen_version = false;
  bool seen_origin = false;
  desc_->set_msid_supported(false);
  std::string_view last_line;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view()
                                         : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    // Blank lines are skipped anywhere, even before "v=0".
    if (line.empty())
      continue;
    last_line = line;
    // Requires a lower-case letter followed directly by "=". This also guarantees the two
    // characters that the substr(2) calls below skip.
    if (line.size() < 2 || line[1] != '=' || line[0] < 'a' || line[0] > 'z')
      return Fail(line, "Invalid SDP line.");
    char type = line[0];
    std::string_view value = line.substr(2);
    if (!seen_version) {
      if (type != 'v' || Trim(value) != "0")
        return Fail(line, "Expect line: v=0");
      seen_version = true;
      continue;
    }
    if (type == 'm') {
      // The origin has to be known before the first section, so "v=0", "o=" and "m=" must come in
      // this order, with other lines allowed after "v=0".
      if (!seen_origin)
        return Fail(line, "Expect line: o=");
      if (!ParseMediaLine(line))
        return false;
      continue;
    }
    if (type == 'o') {
      // The origin belongs to the session and may appear once; a later one would replace the id
      // and version already read.
      if (section_ || seen_origin)
        return Fail(line, "Unexpected o= line.");
      if (!ParseOrigin(line))
        return false;
      seen_origin = true;
      continue;
    }
    if (type == 'c' && section_) {
      section_->media->set_connection_address(std::string(Trim(value)));
      continue;
    }
    if (type == 'b' && section_) {
      std::string_view modifier, bandwidth;
      int kbps = 0;
      // A modifier other than AS, or a value that is no number, leaves the bandwidth unset and is
      // no error. "b=AS:2500" sets 2500.
      if (SplitOnce(value, ':', &modifier, &bandwidth) && modifier == "AS" &&
          ParseInt(Trim(bandwidth), INT32_MAX, &kbps)) {
        section_->media->set_bandwidth_kbps(kbps);
      }
      continue;
    }
    if (type != 'a')
      continue;  // s=, t=, i=, u=, e=, p=, z=, k=, r= carry nothing we use.
    std::string_view name, attribute_value;
    // Cutting at the first colon keeps the others in the value, as a fingerprint's "AA:BB:CC"
    // needs. A flag such as "a=rtcp-mux" has no colon and is all name.
    bool has_value = SplitOnce(value, ':', &name, &attribute_value);
    if (!has_value)
      name = value;
    bool ok =
        section_
            ? ParseMediaAttribute(line, name, attribute_value, has_value)
            : ParseSessionAttribute(line, name, attribute_value, has_value);
    if (!ok)
      return false;
  }
  if (!seen_version)
    return Fail("", "Expect line: v=0");
  if (!seen_origin)
    return Fail(last_line, "Expect line: o=");
  // No m-line follows the last section, so it has to be closed here or it would be missing from
  // the result.
  if (section_ && !FinishSection(last_line))
    return false;
  // desc_ is moved into jdesc here; from this point on the contents must be read through jdesc.
  if (!jdesc->Initialize(std::move(desc_), session_id_, session_version_))
    return Fail("", "The description was already initialised.");
  // Candidates wait until now because they are added to jdesc, which has no sections before
  // Initialize. FinishSection adds one content and one candidate list at a time, so index i fits
  // both.
  for (size_t i = 0; i < candidates_.size(); ++i) {
    const std::string& mid = jdesc->description()->contents()[i].name;
    for (const Candidate& candidate : candidates_[i]) {
      JsepIceCandidate jcandidate(mid, static_cast<int>(i), candidate);
      jdesc->AddCandidate(&jcandidate);
    }
  }
  return true;
}

bool SdpParser::ParseOrigin(std::string_view line) {
  std::vector<std::string_view> fields = SplitFields(line.substr(2));
  // username sess-id sess-version nettype addrtype address
  if (fields.size() != 6)
    return Fail(line, "Expects 6 fields.");
  // Both are kept as text and not checked for being numeric, so ids of any length survive
  // unchanged.
  session_id_ = std::string(fields[1]);
  session_version_ = std::string(fields[2]);
  return true;
}

// Handles the attributes that are allowed at both levels; `transport` decides whether the session
// default or one section is changed. `handled` tells the caller whether to go on looking for the
// name, and means nothing when false is returned.
bool SdpParser::ParseTransportAttribute(std::string_view line,
                                        std::string_view name,
                                        std::string_view value,
                                        TransportDescription* transport,
                                        bool* handled) {
  *handled = true;
  if (name == "ice-ufrag" || name == "ice-pwd") {
    const std::string_view text = Trim(value);
    // ICE credentials are ice-chars only (ALPHA / DIGIT / "+" / "/"); any
    // other byte could not be written back into a parsable description.
    for (char c : text) {
      const bool ice_char = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '+' || c == '/';
      if (!ice_char)
        return Fail(line, "Invalid ICE credential character.");
    }
    (name == "ice-ufrag" ? transport->ice_ufrag : transport->ice_pwd) =
        std::string(text);
  } else if (name == "ice-options") {
    // A section's list replaces the one copied from the session instead of extending it. With
    // "trickle" at session level and "renomination" in the section, only "renomination" remains.
    transport->transport_options.clear();
    for (std::string_view option : SplitFields(value))
      transport->transport_options.emplace_back(option);
  } else if (name == "fingerprint") {
    std::vector<std::string_view> fields = SplitFields(value);
    if (fields.size() != 2)
      return Fail(line, "Expects 2 fields.");
    transport->fingerprint.algorithm = std::string(fields[0]);
    transport->fingerprint.value = std::string(fields[1]);
  } else if (name == "setup") {
    // An empty value is taken as no setup attribute at all.
    cricket::ConnectionRole role = cricket::ConnectionRole::kNone;
    std::string_view text = Trim(value);
    if (!text.empty() &&
        !cricket::StringToConnectionRole(std::string(text), &role)) {
      return Fail(line, "Invalid setup attribute value.");
    }
    // An empty value also stores kNone, which clears a role taken over from the session level.
    transport->connection_role = role;
  } else {
    *handled = false;
  }
  return true;
}

bool SdpParser::ParseSessionAttribute(std::string_view line,
                                      std::string_view name,
                                      std::string_view value,
                                      bool has_value) {
  bool handled = false;
  if (!ParseTransportAttribute(line, name, value, &session_transport_,
                               &handled)) {
    return false;
  }
  // What no branch recognises falls through to the final true, so unknown attributes do not fail
  // the parse.
  if (handled)
    return true;
  if (name == "ice-lite") {
    // Only noted here; FinishSection applies it to each section.
    session_lite_ = true;
  } else if (name == "group") {
    std::vector<std::string_view> fields = SplitFields(value);
    if (fields.empty())
      return Fail(line, "Expects at least 1 field.");
    // The first field is the semantics and the rest are mids: "BUNDLE 0 1" groups the sections 0
    // and 1. The mids cannot be checked against sections yet, since those come later in the text.
    ContentGroup group{std::string(fields[0])};
    for (size_t i = 1; i < fields.size(); ++i)
      group.content_names.emplace_back(fields[i]);
    desc_->AddGroup(group);
  } else if (name == "msid-semantic") {
    desc_->set_msid_supported(true);
  } else if (name == "extmap-allow-mixed") {
    desc_->set_extmap_allow_mixed(true);
  }
  return true;
}

bool SdpParser::ParseMediaLine(std::string_view line) {
  // The previous section must be closed before section_ is replaced below, or its content would be
  // lost. This also makes the count in the next check include it.
  if (section_ && !FinishSection(line))
    return false;
  if (desc_->contents().size() >= kMaxMediaSections) {
    return Fail(line, "Too many m= sections: at most " +
                          std::to_string(kMaxMediaSections) + ".");
  }
  std::vector<std::string_view> fields = SplitFields(line.substr(2));
  // media port proto fmt...
  if (fields.size() < 3)
    return Fail(line, "Expects at least 3 fields.");
  MediaType type;
  if (fields[0] == "audio")
    type = cricket::MEDIA_TYPE_AUDIO;
  else if (fields[0] == "video")
    type = cricket::MEDIA_TYPE_VIDEO;
  else if (fields[0] == "application")
    type = cricket::MEDIA_TYPE_DATA;
  else
    return Fail(line, "Unsupported media type.");
  std::string_view port_text, port_count;
  // The port may carry a count, as in "9/2"; only the part before the slash is used.
  if (!SplitOnce(fields[1], '/', &port_text, &port_count))
    port_text = fields[1];
  int port = 0;
  if (!ParseInt(port_text, 65535, &port))
    return Fail(line, "Invalid port.");

  section_ = std::make_unique<MediaSection>();
  section_->media = std::make_unique<MediaContentDescription>(type);
  section_->media->set_protocol(std::string(fields[2]));
  // Provisional: FinishSection decides with the help of "a=bundle-only", which has not been read
  // yet.
  section_->rejected = port == 0;
  section_->transport = session_transport_;
  if (section_->media->is_rtp()) {
    for (size_t i = 3; i < fields.size(); ++i) {
      int payload_type = 0;
      if (!ParseInt(fields[i], 127, &payload_type))
        return Fail(line, "Invalid payload type.");
      // A repeated payload type keeps its first place in the list, so each id belongs to one codec
      // and the lookups by id in the attribute parsers are unambiguous.
      if (!section_->payload_types.insert(payload_type).second)
        continue;
      SdpCodec codec;
      codec.id = payload_type;
      codec.channels = type == cricket::MEDIA_TYPE_AUDIO ? 1 : 0;
      // The result is not needed: a dynamic payload type simply waits for its rtpmap line, and an
      // rtpmap for a static type overwrites what is set here.
      StaticPayloadCodec(payload_type, &codec);
      section_->media->AddCodec(codec);
    }
  } else {
    std::vector<std::string> formats;
    for (size_t i = 3; i < fields.size(); ++i)
      formats.emplace_back(fields[i]);
    section_->media->set_formats(formats);
  }
  return true;
}

bool SdpParser::ParseMediaAttribute(std::string_view line,
                                    std::string_view name,
                                    std::string_view value,
                                    bool has_value) {
  MediaSection& section = *section_;
  MediaContentDescription& media = *section.media;
  bool handled = false;
  // Tried first, so the shared names do not have to appear in the chain below. They change the
  // section's own copy of the transport.
  if (!ParseTransportAttribute(line, name, value, &section.transport,
                               &handled)) {
    return false;
  }
  if (handled)
    return true;
  using webrtc::RtpTransceiverDirection;
  if (name == "mid") {
    std::string_view mid = Trim(value);
    if (!IsToken(mid))
      return Fail(line, "Invalid mid.");
    // If the attribute is repeated, the last value counts.
    section.mid = std::string(mid);
    section.has_mid = true;
    section.mid_line = line;
  } else if (name == "candidate") {
    Candidate candidate;
    std::string reason;
    if (!ParseCandidateValue(value, &candidate, &reason))
      return Fail(line, reason);
    // The counter rises only for candidates that parsed; the 1024th is still accepted and the next
    // one fails the description.
    if (++candidate_count_ > kMaxCandidates) {
      return Fail(line, "Too many candidates: at most " +
                            std::to_string(kMaxCandidates) +
                            " in a description.");
    }
    section.candidates.push_back(candidate);
  } else if (name == "sendrecv") {
    media.set_direction(RtpTransceiverDirection::kSendRecv);
  } else if (name == "sendonly") {
    media.set_direction(RtpTransceiverDirection::kSendOnly);
  } else if (name == "recvonly") {
    media.set_direction(RtpTransceiverDirection::kRecvOnly);
  } else if (name == "inactive") {
    media.set_direction(RtpTransceiverDirection::kInactive);
  } else if (name == "rtcp-mux") {
    media.set_rtcp_mux(true);
  } else if (name == "rtcp-rsize") {
    media.set_rtcp_reduced_size(true);
  } else if (name == "bundle-only") {
    section.bundle_only = true;
  } else if (name == "extmap-allow-mixed") {
    media.set_extmap_allow_mixed(true);
  } else if (name == "ice-lite") {
    // Marks this section alone, whereas the session-level attribute reaches all of them.
    section.transport.ice_mode = cricket::IceMode::kLite;
  } else if (name == "msid") {
    ParseMsid(value, &section.msid_stream, &section.msid_track);
  } else if (!media.is_rtp()) {
    // The order of the chain matters here: branches above apply to data sections as well, those
    // below only to RTP. An "a=fmtp" line in a data section is therefore ignored, even if
    // malformed.
    return true;
  } else if (name == "rtpmap") {
    return ParseRtpmap(line, value);
  } else if (name == "fmtp") {
    return ParseFmtp(line, value);
  } else if (name == "rtcp-fb") {
    return ParseRtcpFb(line, value);
  } else if (name == "extmap") {
    return ParseExtmap(line, value);
  } else if (name == "ssrc") {
    return ParseSsrc(line, value);
  } else if (name == "ssrc-group") {
    return ParseSsrcGroup(line, value);
  }
  return true;
}

bool SdpParser::ParseRtpmap(std::string_view line, std::string_view value) {
  std::vector<std::string_view> fields = SplitFields(value);
  if (fields.size() < 2)
    return Fail(line, "Expects 2 fields.");
  int payload_type = 0;
  if (!ParseInt(fields[0], 127, &payload_type))
    return Fail(line, "Invalid payload type.");
  // The codec exists already if its payload type was on the m-line, so rtpmap completes an entry
  // and does not add one. For "111 opus/48000/2" the entry 111 gets the name opus, clock rate
  // 48000 and 2 channels.
  SdpCodec* codec = section_->media->FindCodecById(payload_type);
  if (!codec)
    return true;  // Not on the m-line: ignored.
  std::string_view name, rate_and_channels, rate, channels;
  if (!SplitOnce(fields[1], '/', &name, &rate_and_channels) || name.empty())
    return Fail(line, "Expects <name>/<clock rate>.");
  bool has_channels = SplitOnce(rate_and_channels, '/', &rate, &channels);
  // SplitOnce left `rate` empty, so without a channel part, as in "VP8/90000", the whole remainder
  // is the clock rate.
  if (!has_channels)
    rate = rate_and_channels;
  int clockrate = 0;
  if (!ParseInt(rate, INT32_MAX, &clockrate))
    return Fail(line, "Invalid clock rate.");
  int channel_count = 0;
  if (has_channels && !ParseInt(channels, 255, &channel_count))
    return Fail(line, "Invalid channel count.");
  codec->name = std::string(name);
  codec->clockrate = clockrate;
  // A count of 0 (a server that left it out) means the default.
  if (channel_count > 0)
    codec->channels = static_cast<size_t>(channel_count);
  return true;
}

bool SdpParser::ParseFmtp(std::string_view line, std::string_view value) {
  std::string_view payload_text, params;
  // A line with only a payload type is accepted; `params` stays empty and the loop below does not
  // run.
  if (!SplitOnce(value, ' ', &payload_text, &params))
    payload_text = value;
  int payload_type = 0;
  if (!ParseInt(Trim(payload_text), 127, &payload_type))
    return Fail(line, "Invalid payload type.");
  SdpCodec* codec = section_->media->FindCodecById(payload_type);
  if (!codec)
    return true;
  // "a=b;c=d", with empty pieces (a leading or trailing ";") skipped.
  while (!params.empty()) {
    std::string_view piece, rest;
    // The last piece has no ";" after it. Emptying the rest is what ends the loop.
    if (!SplitOnce(params, ';', &piece, &rest)) {
      piece = params;
      rest = std::string_view();
    }
    params = rest;
    piece = Trim(piece);
    if (piece.empty())
      continue;
    std::string_view key, param_value;
    // Splitting at the first "=" leaves later ones in the value, which base64 padding in H.264
    // parameter sets needs. A piece without "=" is stored under an empty name, and the writer puts
    // it back bare.
    if (SplitOnce(piece, '=', &key, &param_value))
      codec->SetParam(std::string(Trim(key)), std::string(Trim(param_value)));
    else
      codec->SetParam("", std::string(piece));
  }
  return true;
}

bool SdpParser::ParseRtcpFb(std::string_view line, std::string_view value) {
  std::vector<std::string_view> fields = SplitFields(value);
  if (fields.size() < 2)
    return Fail(line, "Expects at least 2 fields.");
  cricket::FeedbackParam param;
  param.id = std::string(fields[1]);
  // Everything after the id is joined with single spaces: "96 nack pli" gives the id "nack" and
  // the parameter "pli".
  for (size_t i = 2; i < fields.size(); ++i)
    param.param += (i > 2 ? " " : "") + std::string(fields[i]);
  // The wildcard reaches every codec of the section, wherever the line stands, because the m-line
  // has already created them all.
  if (fields[0] == "*") {
    for (SdpCodec& codec : section_->media->mutable_codecs())
      AddFeedback(&codec, param);
    return true;
  }
  int payload_type = 0;
  if (!ParseInt(fields[0], 127, &payload_type))
    return Fail(line, "Invalid payload type.");
  if (SdpCodec* codec = section_->media->FindCodecById(payload_type))
    AddFeedback(codec, param);
  return true;
}

// Duplicates are dropped through a set, so that a section with very many
// feedback lines still parses in linear time.
void SdpParser::AddFeedback(SdpCodec* codec,
                            const cricket::FeedbackParam& param) {
  // The payload type is part of the key because the set serves the whole section; "nack pli" on 96
  // and on 97 are two entries, while a wildcard line repeating one of them adds nothing to it.
  std::string key =
      std::to_string(codec->id) + " " + param.id + " " + param.param;
  if (section_->feedback_seen.insert(std::move(key)).second)
    codec->feedback_params.push_back(param);
}

bool SdpParser::ParseExtmap(std::string_view line, std::string_view value) {
  std::vector<std::string_view> fields = SplitFields(value);
  if (fields.size() < 2)
    return Fail(line, "Expects at least 2 fields.");
  std::string_view id_text, direction;
  // An optional direction, as in "3/sendonly", is cut off and not stored.
  if (!SplitOnce(fields[0], '/', &id_text, &direction))
    id_text = fields[0];
  int id = 0;
  // Ids from 1 to 255 are accepted; 0 is refused because it marks padding in RTP header
  // extensions.
  if (!ParseInt(id_text, 255, &id) || id == 0)
    return Fail(line, "Invalid extension id.");
  section_->media->AddRtpHeaderExtension({std::string(fields[1]), id});
  return true;
}

bool SdpParser::ParseSsrc(std::string_view line, std::string_view value) {
  std::string_view ssrc_text, attribute;
  if (!SplitOnce(value, ' ', &ssrc_text, &attribute))
    return Fail(line, "Expects <ssrc> <attribute>.");
  uint32_t ssrc = 0;
  // The qualification is needed: inside the class the plain name finds this member function, which
  // hides the free one.
  if (!webrtc::ParseSsrc(ssrc_text, &ssrc))
    return Fail(line, "Invalid SSRC.");
  MediaSection& section = *section_;
  auto found = section.ssrc_index.find(ssrc);
  if (found == section.ssrc_index.end()) {
    // The current size is the index of the entry appended on the next line, so the map has to be
    // filled before the vector grows.
    found = section.ssrc_index.emplace(ssrc, section.ssrc_infos.size()).first;
    section.ssrc_infos.emplace_back();
    section.ssrc_infos.back().ssrc = ssrc;
  }
  SsrcInfo& info = section.ssrc_infos[found->second];
  std::string_view name, field;
  // The SSRC is registered by now, so it becomes part of a stream even if no attribute of it is
  // understood.
  if (!SplitOnce(attribute, ':', &name, &field))
    return true;  // An attribute without value carries nothing we use.
  field = Trim(field);
  if (name == "cname") {
    info.cname = std::string(field);
  } else if (name == "msid") {
    ParseMsid(field, &info.msid_stream, &info.msid_track);
  } else if (name == "mslabel") {
    info.mslabel = std::string(field);
  } else if (name == "label") {
    info.label = std::string(field);
  }
  return true;
}

bool SdpParser::ParseSsrcGroup(std::string_view line, std::string_view value) {
  std::vector<std::string_view> fields = SplitFields(value);
  // Two fields mean at least one SSRC, and BuildStreams relies on that when it reads ssrcs[0]
  // without a check.
  if (fields.size() < 2)
    return Fail(line, "Expects at least 2 fields.");
  SsrcGroup group;
  group.semantics = std::string(fields[0]);
  for (size_t i = 1; i < fields.size(); ++i) {
    uint32_t ssrc = 0;
    if (!webrtc::ParseSsrc(fields[i], &ssrc))
      return Fail(line, "Invalid SSRC.");
    group.ssrcs.push_back(ssrc);
  }
  section_->ssrc_groups.push_back(group);
  return true;
}

// Plan B: every SSRC whose "msid" (or "label") names the same track belongs
// to one sender; a group joins the sender of its first SSRC.
void SdpParser::BuildStreams(MediaSection* section) {
  std::vector<StreamParams>& streams = section->media->mutable_streams();
  // Both maps hold positions in `streams`, because references would dangle as the vector grows.
  std::map<std::string, size_t> by_track;
  std::map<uint32_t, size_t> by_ssrc;
  for (const SsrcInfo& info : section->ssrc_infos) {
    // The SSRC's own "msid" wins, then the older "label", then the section's "a=msid". SSRCs for
    // which all three are empty share the empty track id and end up in one stream.
    std::string track = !info.msid_track.empty() ? info.msid_track
                        : !info.label.empty()    ? info.label
                                                 : section->msid_track;
    std::string stream_id = !info.msid_stream.empty() ? info.msid_stream
                            : !info.mslabel.empty()   ? info.mslabel
                                                      : section->msid_stream;
    auto found = by_track.find(track);
    if (found == by_track.end()) {
      found = by_track.emplace(track, streams.size()).first;
      streams.emplace_back();
      streams.back().id = track;
    }
    StreamParams& stream = streams[found->second];
    // Each SSRC has one info, so it is new to its stream.
    stream.ssrcs.push_back(info.ssrc);
    by_ssrc[info.ssrc] = found->second;
    // The first SSRC with a cname or a stream id supplies it for the whole stream; differing
    // values on later SSRCs are not used.
    if (stream.cname.empty())
      stream.cname = info.cname;
    if (!stream_id.empty() && stream.stream_ids.empty())
      stream.stream_ids.push_back(stream_id);
  }
  for (const SsrcGroup& group : section->ssrc_groups) {
    // If the first SSRC has no owner, the group cannot be assigned and is dropped without an
    // error.
    auto owner = by_ssrc.find(group.ssrcs[0]);
    if (owner == by_ssrc.end())
      continue;
    StreamParams& stream = streams[owner->second];
    for (uint32_t ssrc : group.ssrcs) {
      // emplace succeeds only for an SSRC that no stream owns yet. Given "FID 1111 2222" with an
      // "a=ssrc" line for 1111 alone, 2222 joins the stream of 1111; had it one of its own, it
      // would stay where it is.
      if (by_ssrc.emplace(ssrc, owner->second).second)
        stream.ssrcs.push_back(ssrc);
    }
    stream.ssrc_groups.push_back(group);
  }
}

bool SdpParser::InBundleGroup(const std::string& mid) {
  if (!bundle_mids_) {
    // Creating the set before the lookup records the answer even when there is no BUNDLE group, so
    // the search is not repeated for later sections.
    bundle_mids_.emplace();
    if (const cricket::ContentGroup* bundle =
            desc_->GetGroupByName(cricket::kBundleGroupSemantics)) {
      bundle_mids_->insert(bundle->content_names.begin(),
                           bundle->content_names.end());
    }
  }
  return bundle_mids_->count(mid) > 0;
}

// Turns the collected section into a content, a transport and a candidate list, which have to be
// added together to keep their indices aligned. `line` is used only for errors, when the section
// has no "a=mid" line to point at.
bool SdpParser::FinishSection(std::string_view line) {
  MediaSection& section = *section_;
  std::string mid = section.mid;
  if (!section.has_mid) {
    // Without "a=mid" the media name stands in, as long as it is unique.
    mid = cricket::MediaTypeToString(section.media->type());
    // The section's index is the second choice: a second audio section without a mid at index 1
    // gets the mid "1". If another section has already taken that, the insertion below reports a
    // duplicate.
    if (mids_.count(mid))
      mid = std::to_string(desc_->contents().size());
  }
  if (!mids_.insert(mid).second)
    return Fail(section.has_mid ? section.mid_line : line,
                "Duplicate a=mid value '" + mid + "'.");
  if (section.transport.ice_mode != cricket::IceMode::kLite && session_lite_)
    section.transport.ice_mode = cricket::IceMode::kLite;
  // Must come before section.media is moved into desc_, since the streams are built inside it.
  BuildStreams(&section);
  // Done at the end because the credentials may stand after the candidates in the text. A username
  // from the candidate's own "ufrag" extension is kept.
  for (Candidate& candidate : section.candidates) {
    if (candidate.username().empty())
      candidate.set_username(section.transport.ice_ufrag);
    if (candidate.password().empty())
      candidate.set_password(section.transport.ice_pwd);
  }
  // Port 0 rejects a section unless it is bundle-only inside the BUNDLE
  // group (RFC 8829 5.10): it then rides on the group's transport.
  const bool rejected =
      section.rejected && !(section.bundle_only && InBundleGroup(mid));
  desc_->AddContent(mid, std::move(section.media), rejected);
  // back() is the content added on the line before, so nothing may be inserted between the two.
  desc_->contents().back().bundle_only = section.bundle_only;
  desc_->AddTransportInfo(cricket::TransportInfo(mid, section.transport));
  candidates_.push_back(std::move(section.candidates));
  // Ends the life of `section`, which refers to the same object, so this has to be the last step.
  section_.reset();
  return true;
}

}  // namespace

bool SdpDeserialize(const std::string& message,
                    JsepSessionDescription* jdesc,
                    SdpParseError* error) {
  // A fresh parser per call, because its state is moved out or left half filled by a parse.
  SdpParser parser(error);
  return parser.Parse(message, jdesc);
}

bool SdpDeserializeCandidate(const std::string& message,
                             cricket::Candidate* candidate,
                             SdpParseError* error) {
  // `candidate` is written directly and may be partly filled when false is returned. `error` may
  // be null.
  std::string_view text(message);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.remove_suffix(1);
  // Taken before "a=" is removed, so an error shows the line as the caller passed it, only without
  // its line end.
  std::string_view line = text;
  if (text.substr(0, 2) == "a=")
    text.remove_prefix(2);
  constexpr std::string_view kPrefix = "candidate:";
  if (text.substr(0, kPrefix.size()) != kPrefix) {
    if (error) {
      error->line = std::string(line);
      error->description = "Expect line: candidate:<candidate-str>";
    }
    return false;
  }
  std::string reason;
  if (!ParseCandidateValue(text.substr(kPrefix.size()), candidate, &reason)) {
    if (error) {
      error->line = std::string(line);
      error->description = reason;
    }
    return false;
  }
  return true;
}

bool SdpDeserializeCandidate(const std::string& message,
                             JsepIceCandidate* jcandidate,
                             SdpParseError* error) {
  // Parsing into a local keeps jcandidate unchanged when the text is invalid.
  cricket::Candidate candidate;
  if (!SdpDeserializeCandidate(message, &candidate, error))
    return false;
  jcandidate->SetCandidate(candidate);
  return true;
}

}  // namespace webrtc
