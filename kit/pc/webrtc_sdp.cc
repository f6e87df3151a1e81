/*
 * Turns a session description into SDP text and a candidate into the text of its attribute.
 * SdpSerialize writes the session part first and then an m-section for each content that has a
 * description; the helpers append to one shared SdpWriter, which adds the line ends. WriteContent
 * finds the candidates of a section by index, but its transport by content name. The order of
 * calls matters, because a reader assigns an attribute to the m-line before it, or to the whole
 * session when there is none yet.
 */
#include "pc/webrtc_sdp.h"

#include <set>
#include <string>
#include <vector>

#include "api/candidate.h"
#include "api/jsep_ice_candidate.h"
#include "api/jsep_session_description.h"
#include "pc/session_description.h"

namespace webrtc {

namespace {

constexpr char kLineEnd[] = "\r\n";
// Media flows over the ICE-chosen address; the m-line and c= line carry the
// usual placeholders.
constexpr char kDummyPort[] = "9";
constexpr char kDummyRtcp[] = "a=rtcp:9 IN IP4 0.0.0.0";

class SdpWriter {
 public:
  void Line(const std::string& line) {
    text_ += line;
    text_ += kLineEnd;
  }
  // Moves the text out, so this has to be the last call on a writer.
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

// The session-level line speaks for all sections, so a single transport that is not lite keeps it
// out. Without the check for an empty list, a description with no transports would count as lite.
bool AllTransportsLite(const cricket::SessionDescription& desc) {
  if (desc.transport_infos().empty())
    return false;
  for (const cricket::TransportInfo& info : desc.transport_infos()) {
    if (info.description.ice_mode != cricket::IceMode::kLite)
      return false;
  }
  return true;
}

// The vector keeps the order of first appearance while the set filters repeats: streams with the
// ids {a, b} and {b, c} give "a=msid-semantic: WMS a b c". Without ids the line ends after "WMS".
std::string MsidSemanticLine(const cricket::SessionDescription& desc) {
  std::vector<std::string> ids;
  std::set<std::string> seen;
  for (const cricket::ContentInfo& content : desc.contents()) {
    if (!content.description)
      continue;
    for (const cricket::StreamParams& stream : content.description->streams()) {
      for (const std::string& id : stream.stream_ids) {
        if (seen.insert(id).second)
          ids.push_back(id);
      }
    }
  }
  std::string line = "a=msid-semantic: WMS";
  for (const std::string& id : ids)
    line += " " + id;
  return line;
}

void WriteSessionPart(const JsepSessionDescription& jdesc, SdpWriter* out) {
  const cricket::SessionDescription& desc = *jdesc.description();
  out->Line("v=0");
  // ParseOrigin insists on exactly six fields, so an empty id or version becomes "0" instead of
  // leaving a gap that would shift the count to five.
  out->Line("o=- " + (jdesc.session_id().empty() ? "0" : jdesc.session_id()) +
            " " +
            (jdesc.session_version().empty() ? "0" : jdesc.session_version()) +
            " IN IP4 127.0.0.1");
  out->Line("s=-");
  out->Line("t=0 0");
  if (AllTransportsLite(desc))
    out->Line("a=ice-lite");
  for (const cricket::ContentGroup& group : desc.groups()) {
    std::string line = "a=group:" + group.semantics;
    for (const std::string& name : group.content_names)
      line += " " + name;
    out->Line(line);
  }
  if (desc.extmap_allow_mixed())
    out->Line("a=extmap-allow-mixed");
  // The presence of the line is itself the signal: the parser sets msid_supported from it and
  // ignores the ids listed.
  if (desc.msid_supported())
    out->Line(MsidSemanticLine(desc));
}

std::string MediaLine(const cricket::ContentInfo& content) {
  const cricket::MediaContentDescription& media = *content.description;
  // Data channels ride on an "application" m-line.
  std::string kind = media.type() == cricket::MEDIA_TYPE_DATA
                         ? "application"
                         : cricket::MediaTypeToString(media.type());
  // A bundle-only section has port 0 without being rejected (RFC 8843 6).
  const bool zero_port = content.rejected || content.bundle_only;
  std::string line = "m=" + kind + " " + (zero_port ? "0" : kDummyPort) + " " +
                     media.protocol();
  if (media.is_rtp()) {
    for (const cricket::SdpCodec& codec : media.codecs())
      line += " " + std::to_string(codec.id);
    // The SDP grammar asks for at least one format on an m-line, so a section without codecs still
    // gets one.
    if (media.codecs().empty())
      line += " 0";
  } else {
    for (const std::string& format : media.formats())
      line += " " + format;
  }
  return line;
}

void WriteTransport(const cricket::TransportDescription& transport,
                    SdpWriter* out) {
  if (!transport.ice_ufrag.empty())
    out->Line("a=ice-ufrag:" + transport.ice_ufrag);
  if (!transport.ice_pwd.empty())
    out->Line("a=ice-pwd:" + transport.ice_pwd);
  if (!transport.transport_options.empty()) {
    std::string line = "a=ice-options:";
    for (size_t i = 0; i < transport.transport_options.size(); ++i)
      line += (i ? " " : "") + transport.transport_options[i];
    out->Line(line);
  }
  if (!transport.fingerprint.empty()) {
    out->Line("a=fingerprint:" + transport.fingerprint.algorithm + " " +
              transport.fingerprint.value);
  }
  if (transport.connection_role != cricket::ConnectionRole::kNone) {
    out->Line(std::string("a=setup:") +
              cricket::ConnectionRoleToString(transport.connection_role));
  }
}

std::string FmtpValue(const cricket::SdpCodec& codec) {
  std::string value;
  for (const auto& param : codec.params) {
    if (!value.empty())
      value += ";";
    // A parameter without a name is written bare. ParseFmtp stores a piece without "=" that way,
    // so the "0-15" of telephone-event is written back as "0-15".
    value +=
        param.first.empty() ? param.second : param.first + "=" + param.second;
  }
  return value;
}

void WriteCodec(cricket::MediaType type,
                const cricket::SdpCodec& codec,
                SdpWriter* out) {
  const std::string pt = std::to_string(codec.id);
  if (!codec.name.empty()) {
    std::string rtpmap = "a=rtpmap:" + pt + " " + codec.name + "/" +
                         std::to_string(codec.clockrate);
    // The channel count is written only when it differs from the default: stereo Opus becomes
    // "opus/48000/2", while a video codec with 0 channels stays "VP8/90000". ParseMediaLine
    // presets the same defaults before it reads any rtpmap.
    size_t default_channels = type == cricket::MEDIA_TYPE_AUDIO ? 1 : 0;
    if (codec.channels != default_channels)
      rtpmap += "/" + std::to_string(codec.channels);
    out->Line(rtpmap);
  }
  for (const cricket::FeedbackParam& fb : codec.feedback_params) {
    out->Line("a=rtcp-fb:" + pt + " " + fb.id +
              (fb.param.empty() ? "" : " " + fb.param));
  }
  if (!codec.params.empty())
    out->Line("a=fmtp:" + pt + " " + FmtpValue(codec));
}

void WriteStreams(const cricket::MediaContentDescription& media,
                  SdpWriter* out) {
  for (const cricket::StreamParams& stream : media.streams()) {
    for (const cricket::SsrcGroup& group : stream.ssrc_groups) {
      // ParseSsrcGroup fails on a group with no SSRC, so such a line would make the text
      // unreadable.
      if (group.ssrcs.empty())
        continue;
      std::string line = "a=ssrc-group:" + group.semantics;
      for (uint32_t ssrc : group.ssrcs)
        line += " " + std::to_string(ssrc);
      out->Line(line);
    }
    const std::string& stream_id = stream.first_stream_id();
    for (uint32_t ssrc : stream.ssrcs) {
      // The ids are repeated for each SSRC because the parser's BuildStreams puts SSRCs back into
      // one stream by comparing their track ids.
      const std::string prefix = "a=ssrc:" + std::to_string(ssrc) + " ";
      out->Line(prefix + "cname:" + stream.cname);
      if (!stream_id.empty()) {
        out->Line(prefix + "msid:" + stream_id +
                  (stream.id.empty() ? "" : " " + stream.id));
      }
      // "mslabel" and "label" carry the same ids as "msid" in an older form; BuildStreams falls
      // back on them when "msid" is absent.
      if (!stream_id.empty())
        out->Line(prefix + "mslabel:" + stream_id);
      if (!stream.id.empty())
        out->Line(prefix + "label:" + stream.id);
    }
  }
}

// The content at index must have a description, which is dereferenced unchecked; SdpSerialize
// filters out the others.
void WriteContent(const JsepSessionDescription& jdesc,
                  size_t index,
                  SdpWriter* out) {
  const cricket::SessionDescription& desc = *jdesc.description();
  const cricket::ContentInfo& content = desc.contents()[index];
  const cricket::MediaContentDescription& media = *content.description;
  out->Line(MediaLine(content));
  out->Line("c=" + media.connection_address());
  // A negative bandwidth counts as unset, while 0 is a real limit and is written.
  if (media.bandwidth_kbps() >= 0)
    out->Line("b=AS:" + std::to_string(media.bandwidth_kbps()));
  if (media.is_rtp())
    out->Line(kDummyRtcp);
  if (const IceCandidateCollection* candidates = jdesc.candidates(index)) {
    for (size_t i = 0; i < candidates->count(); ++i)
      out->Line("a=" + SdpSerializeCandidate(*candidates->at(i)));
  }
  if (const cricket::TransportInfo* info =
          desc.GetTransportInfoByName(content.name)) {
    WriteTransport(info->description, out);
  }
  out->Line("a=mid:" + content.name);
  // MediaLine has given this section port 0, which alone would read as a rejection; this attribute
  // tells the reader otherwise.
  if (content.bundle_only)
    out->Line("a=bundle-only");
  // Data sections end here, since everything below describes RTP.
  if (!media.is_rtp())
    return;
  if (media.extmap_allow_mixed())
    out->Line("a=extmap-allow-mixed");
  for (const webrtc::RtpExtension& ext : media.rtp_header_extensions()) {
    out->Line("a=extmap:" + std::to_string(ext.id) + " " + ext.uri);
  }
  out->Line(std::string("a=") +
            RtpTransceiverDirectionToString(media.direction()));
  if (media.rtcp_mux())
    out->Line("a=rtcp-mux");
  if (media.rtcp_reduced_size())
    out->Line("a=rtcp-rsize");
  for (const cricket::SdpCodec& codec : media.codecs())
    WriteCodec(media.type(), codec, out);
  WriteStreams(media, out);
}

}  // namespace

std::string SdpSerialize(const JsepSessionDescription& jdesc) {
  if (!jdesc.description())
    return "";
  SdpWriter out;
  WriteSessionPart(jdesc, &out);
  // The loop passes on the content's own index even after skipping an entry, because the
  // candidates are looked up by it.
  for (size_t i = 0; i < jdesc.description()->contents().size(); ++i) {
    if (jdesc.description()->contents()[i].description)
      WriteContent(jdesc, i, &out);
  }
  return out.Take();
}

std::string SdpSerializeCandidate(const IceCandidateInterface& candidate) {
  return SdpSerializeCandidate(candidate.candidate());
}

// The first eight fields are recognised by position, and what follows the type is a list of
// name/value pairs that ParseCandidateValue walks two at a time. Optional pairs therefore have to
// be added or left out whole. A candidate with network id 1 and cost 10 ends in " generation 0
// network-id 1 network-cost 10" if its generation is 0 and it has no username.
std::string SdpSerializeCandidate(const cricket::Candidate& candidate) {
  std::string text =
      "candidate:" + candidate.foundation() + " " +
      std::to_string(candidate.component()) + " " + candidate.protocol() + " " +
      std::to_string(candidate.priority()) + " " + candidate.ip() + " " +
      std::to_string(candidate.port()) + " typ " + candidate.type();
  if (!candidate.related_ip().empty()) {
    text += " raddr " + candidate.related_ip() + " rport " +
            std::to_string(candidate.related_port());
  }
  if (candidate.is_tcp() && !candidate.tcptype().empty())
    text += " tcptype " + candidate.tcptype();
  text += " generation " + std::to_string(candidate.generation());
  // Only the username is written; the password has to come from the section's "a=ice-pwd" line.
  if (!candidate.username().empty())
    text += " ufrag " + candidate.username();
  if (candidate.network_id() > 0)
    text += " network-id " + std::to_string(candidate.network_id());
  if (candidate.network_cost() > 0)
    text += " network-cost " + std::to_string(candidate.network_cost());
  return text;
}

}  // namespace webrtc
