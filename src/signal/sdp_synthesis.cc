/*
 * Builds SDP text from a media server's JSON description of its codecs, ICE and DTLS state. Both
 * public operations meet in Synthesize, which parses the input, writes the audio and video
 * sections into separate buffers and then puts a session part in front of them. Missing or
 * mistyped JSON members read as 0 or empty text, so parsing stops early just for an input text
 * that does not parse or a missing fingerprint. Server texts are checked as they enter a buffer;
 * the first bad one is remembered and turns the whole result into an empty string. Calls share one
 * mutable value, the atomic session version.
 */
#include "src/signal/sdp_synthesis.h"

#include <json/json.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>

#include "rtc_base/logging.h"
#include "src/common/json_parse.h"

namespace zelvo {

namespace {

// The trailing space separates the prefix from the message text appended after it.
constexpr char kOfferAnswerName[] =
    "zelvo::SdpSynthesis::CreateOfferAnswerSdp ";
constexpr char kOfferName[] = "zelvo::SdpSynthesis::CreateOffer ";

// Shared by both operations and every manager; the first SDP carries 2.
std::atomic<int> g_session_version{1};

// The server's field names for one side of the connection.
struct Side {
  // The three payload-type names are keys of a codec object in rtpcaps, which holds separate
  // numbers for the two directions.
  const char* payload_type;
  const char* rtx_payload_type;
  const char* fec_payload_type;
  // Key in a headerExtensions entry; its number becomes the id in a=extmap.
  const char* extension_id;
  // The server only receives on the publishing connection and only sends on
  // a subscribing one.
  const char* direction;
};

// With sendPayloadType 111 and recvPayloadType 100 in one codec, this side writes 111 into the m=
// line and kSubscribeSide writes 100.
constexpr Side kPublishSide = {"sendPayloadType", "sendRtxPayloadType",
                               "sendRsFecPayloadType", "sendId", "a=recvonly"};
constexpr Side kSubscribeSide = {"recvPayloadType", "recvRtxPayloadType",
                                 "recvRsFecPayloadType", "recvId",
                                 "a=sendonly"};

// Allocated once and never deleted, so the references that Member and Element hand out stay valid
// even while statics are destroyed at exit.
const Json::Value& NullValue() {
  static const Json::Value* const kNull = new Json::Value();
  return *kNull;
}

// Members and elements of values of the wrong type read as absent.
const Json::Value& Member(const Json::Value& object, const char* key) {
  // The type test has to come first: JsonCpp's find() accepts null and object values and trips its
  // own assertion on a string, number or array.
  if (!object.isObject())
    return NullValue();
  // find() gives a null pointer for a missing key and, unlike the non-const operator[], does not
  // insert the key.
  const Json::Value* found = object.find(key, key + strlen(key));
  return found ? *found : NullValue();
}

// An index past the end gives the shared null as well, so a caller can chain Member on element 0
// of an empty or missing array.
const Json::Value& Element(const Json::Value& array, Json::ArrayIndex index) {
  if (!array.isArray() || index >= array.size())
    return NullValue();
  return array[index];
}

// The decimal text of an integral number (or of a boolean as 0/1); false for
// an absent value or one of another type.
bool ReadNumber(const Json::Value& value, std::string* decimal) {
  if (value.isBool()) {
    *decimal = value.asBool() ? "1" : "0";
    return true;
  }
  // JsonCpp also counts a real number without a fraction as integral: 48000.0 gives "48000", while
  // 1.5 matches none of the tests and leaves `decimal` untouched.
  if (value.isInt64()) {
    *decimal = std::to_string(value.asInt64());
    return true;
  }
  // Reached by values above 9223372036854775807; smaller ones were taken by the isInt64 branch.
  if (value.isUInt64()) {
    *decimal = std::to_string(value.asUInt64());
    return true;
  }
  return false;
}

// An absent number reads as 0.
std::string NumberText(const Json::Value& value) {
  std::string decimal;
  // A real 0 and an absent number look the same to the caller. Where the difference matters, as
  // for the RTX payload type, call ReadNumber and look at its result.
  return ReadNumber(value, &decimal) ? decimal : "0";
}

// An absent text reads as empty; an integer reads as its decimal text.
std::string Text(const Json::Value& value) {
  if (value.isString())
    return value.asString();
  std::string decimal;
  // ReadNumber would turn true into "1"; the isBool test keeps a boolean reading as empty text.
  if (!value.isBool() && ReadNumber(value, &decimal))
    return decimal;
  return "";
}

// Accepts true and any non-zero integer. A missing member, false, 0 and the string "true" all give
// false.
bool IsTrue(const Json::Value& value) {
  std::string decimal;
  return ReadNumber(value, &decimal) && decimal != "0";
}

// A server text is copied into one field of one line: anything that would end
// the line or start another field (CR, LF, other controls, spaces) is refused.
bool IsSafeFieldText(const std::string& text) {
  // Bytes are compared unsigned so that UTF-8 bytes from 0x80 up pass; as signed chars they would
  // be negative and fail the test against the space. Empty text passes.
  for (unsigned char c : text) {
    if (c <= ' ' || c == 0x7f)
      return false;
  }
  return true;
}

// Keeps a server text that goes into a log line on one line.
std::string ForLog(const std::string& text) {
  std::string printable = text;
  // Spaces stay, unlike in IsSafeFieldText, and the cast spares bytes above 0x7f. A kind of "a",
  // LF, "b" is logged as "a?b".
  for (char& c : printable) {
    if (static_cast<unsigned char>(c) < ' ' || c == 0x7f)
      c = '?';
  }
  return printable;
}

// Appends LF-terminated lines, checking every server text it is given.
class SdpText {
 public:
  // Takes its text unchecked, so it is for literals and for decimal text from ReadNumber, which
  // cannot hold a line break. Strings copied from the server's JSON belong in Value.
  SdpText& Add(const std::string& fixed) {
    text_ += fixed;
    return *this;
  }
  // A text taken from the server's JSON; `field` names it in the error log.
  SdpText& Value(const std::string& value, const char* field) {
    // The text is appended even when it is refused, so the buffer may be used only after ok() has
    // been asked. Later failures do not replace the first field name.
    if (!IsSafeFieldText(value) && bad_field_.empty())
      bad_field_ = field;
    text_ += value;
    return *this;
  }
  void End() { text_ += '\n'; }
  void Line(const std::string& fixed) {
    Add(fixed);
    End();
  }
  // Carries the other buffer's failure over too, so one ok() on the combined text covers its
  // parts.
  void Append(const SdpText& other) {
    text_ += other.text_;
    if (bad_field_.empty())
      bad_field_ = other.bad_field_;
  }

  bool ok() const { return bad_field_.empty(); }
  const std::string& bad_field() const { return bad_field_; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  // Empty means that no text has been refused so far.
  std::string bad_field_;
};

// The parsed inputs of one synthesis.
struct ServerParameters {
  Json::Value rtpcaps;
  Json::Value ice_parameters;
  Json::Value ice_candidates;
  Json::Value dtls_parameters;
  // Points into `rtpcaps` above, so that value must not be changed, and the struct not copied or
  // moved, once the codecs are collected.
  std::vector<const Json::Value*> audio_codecs;
  // Starts at the shared null so that WriteVideoCodec can dereference it without a test.
  const Json::Value* video_codec = &NullValue();
};

// Selects the log prefix and one extra log line in ParseInputs. The SDP layout depends on whether
// Synthesize is given a track list.
enum class Operation { kOfferAnswer, kOffer };

// Stops at the first text that does not parse, so the log names one culprit. A missing or
// non-array "codecs" is no error and leaves the codec fields at their defaults.
bool ParseInputs(const SdpSynthesisInput& input,
                 Operation operation,
                 ServerParameters* params) {
  const char* name =
      operation == Operation::kOffer ? kOfferName : kOfferAnswerName;
  if (!ParseJson(input.rtpcaps, &params->rtpcaps)) {
    RTC_LOG(LS_ERROR) << name << "parse rtpcaps json failed!";
    return false;
  }
  if (!ParseJson(input.ice_parameters, &params->ice_parameters)) {
    RTC_LOG(LS_ERROR) << name << "json parse ice parameter failed!";
    return false;
  }
  if (!ParseJson(input.ice_candidates, &params->ice_candidates)) {
    RTC_LOG(LS_ERROR) << name << "json parse ice candidates failed!";
    return false;
  }
  if (!ParseJson(input.dtls_parameters, &params->dtls_parameters)) {
    RTC_LOG(LS_ERROR) << name << "json parse dtls parameters failed!";
    return false;
  }
  const Json::Value& fingerprints =
      Member(params->dtls_parameters, "fingerprints");
  // WriteSessionPart indexes element 0 without a test of its own and relies on this check.
  if (!fingerprints.isArray() || fingerprints.empty()) {
    RTC_LOG(LS_ERROR) << name
                      << "parse fingerprints failed! fingerprints is empty!";
    return false;
  }
  // empty() holds for null, {} and []. A filled object passes without its keys being looked at
  // here.
  if (fingerprints[0].empty()) {
    RTC_LOG(LS_ERROR) << name << "fingerprints is empty!";
    if (operation == Operation::kOfferAnswer) {
      RTC_LOG(LS_ERROR) << name
                        << "parse fingerprints failed! fingerprints is empty!";
    }
    return false;
  }
  const Json::Value& codecs = Member(params->rtpcaps, "codecs");
  for (Json::ArrayIndex i = 0; codecs.isArray() && i < codecs.size(); ++i) {
    const Json::Value& codec = codecs[i];
    std::string kind = Text(Member(codec, "kind"));
    if (kind == "audio") {
      params->audio_codecs.push_back(&codec);
    } else if (kind == "video") {
      // Each video codec overwrites the pointer, so the last one listed is used, whereas audio
      // codecs are all kept in server order.
      params->video_codec = &codec;
    } else {
      RTC_LOG(LS_WARNING) << name << "unknow codec kind type:" << ForLog(kind);
    }
  }
  return true;
}

// Writes one line per header extension of `kind`, in server order: a recvId of 3 on the
// subscribing side gives "a=extmap:3 " and the uri. With `first_only` it ends after the first
// match, which Synthesize asks for in the audio section of an offer with tracks.
void WriteExtensions(const ServerParameters& params,
                     const Side& side,
                     const char* kind,
                     bool first_only,
                     SdpText* out) {
  const Json::Value& extensions = Member(params.rtpcaps, "headerExtensions");
  for (Json::ArrayIndex i = 0; extensions.isArray() && i < extensions.size();
       ++i) {
    const Json::Value& extension = extensions[i];
    if (Text(Member(extension, "kind")) != kind)
      continue;
    out->Add("a=extmap:")
        .Add(NumberText(Member(extension, side.extension_id)))
        .Add(" ")
        .Value(Text(Member(extension, "uri")), "header extension uri")
        .End();
    if (first_only)
      return;
  }
}

// From "a=setup:" to "a=ice-options:renomination"; the same in both sections.
void WriteTransport(const ServerParameters& params,
                    const Side& side,
                    const char* mid,
                    SdpText* out) {
  std::string role = Text(Member(params.dtls_parameters, "role"));
  // The server names its own DTLS role; another value leaves the attribute
  // without one.
  out->Line(std::string("a=setup:") + (role == "client"   ? "active"
                                       : role == "server" ? "actpass"
                                                          : ""));
  // Must match the names that WriteSessionPart lists in a=group:BUNDLE, or the section would not
  // belong to the bundle.
  out->Line(std::string("a=mid:") + mid);
  out->Line(side.direction);
  out->Add("a=ice-ufrag:")
      .Value(Text(Member(params.ice_parameters, "usernameFragment")),
             "ice usernameFragment")
      .End();
  out->Add("a=ice-pwd:")
      .Value(Text(Member(params.ice_parameters, "password")), "ice password")
      .End();
  const Json::Value& candidates = params.ice_candidates;
  for (Json::ArrayIndex i = 0; candidates.isArray() && i < candidates.size();
       ++i) {
    const Json::Value& candidate = candidates[i];
    // The fixed 1 is the ICE component for RTP; RTCP shares it, since both sections end with
    // a=rtcp-mux.
    out->Add("a=candidate:")
        .Value(Text(Member(candidate, "foundation")), "candidate foundation")
        .Add(" 1 ")
        .Value(Text(Member(candidate, "protocol")), "candidate protocol")
        .Add(" ")
        .Add(NumberText(Member(candidate, "priority")))
        .Add(" ")
        .Value(Text(Member(candidate, "ip")), "candidate ip")
        .Add(" ")
        .Add(NumberText(Member(candidate, "port")))
        .Add(" typ ")
        .Value(Text(Member(candidate, "type")), "candidate type")
        .End();
  }
  out->Line("a=end-of-candidates");
  out->Line("a=ice-options:renomination");
}

// Goes over the codecs twice, because the m= line has to list the payload types before the first
// attribute line. Payload types 111 and 0 give "m=audio 7 RTP/SAVPF 111 0 ", then an rtpmap and
// fmtp pair for 111 and one for 0.
void WriteAudioCodecs(const ServerParameters& params,
                      const Side& side,
                      SdpText* out) {
  out->Add("m=audio 7 RTP/SAVPF ");
  for (const Json::Value* codec : params.audio_codecs)
    out->Add(NumberText(Member(*codec, side.payload_type))).Add(" ");
  out->End();
  out->Line("c=IN IP4 127.0.0.1");
  static const char* const kAudioParameters[] = {"minptime", "useinbandfec",
                                                 "stereo", "sprop-stereo"};
  for (const Json::Value* codec : params.audio_codecs) {
    std::string pt = NumberText(Member(*codec, side.payload_type));
    out->Add("a=rtpmap:")
        .Add(pt)
        .Add(" ")
        .Value(Text(Member(*codec, "name")), "codec name")
        .Add("/")
        .Add(NumberText(Member(*codec, "clockRate")))
        .Add("/")
        .Add(NumberText(Member(*codec, "channels")))
        .End();
    out->Add("a=fmtp:").Add(pt).Add(" ");
    const Json::Value& parameters = Member(*codec, "parameters");
    // The array sets the order on the line: stereo 1 and useinbandfec true give
    // "useinbandfec=1;stereo=1;". A value that is neither integral nor boolean is left out.
    for (const char* key : kAudioParameters) {
      std::string value;
      if (ReadNumber(Member(parameters, key), &value))
        out->Add(key).Add("=").Add(value).Add(";");
    }
    out->End();
  }
}

// Writes one codec with its optional RTX and FEC companions. Payload types 96, 97 and 98 put "96
// 97 98 " at the end of the m= line, and the rtpmap lines follow in the same order.
void WriteVideoCodec(const ServerParameters& params,
                     const Side& side,
                     SdpText* out) {
  const Json::Value& codec = *params.video_codec;
  std::string pt = NumberText(Member(codec, side.payload_type));
  std::string rtx;
  std::string fec;
  // Without an RTX payload type the section carries no RTX at all, rather
  // than an RTX codec on payload type 0.
  bool has_rtx = ReadNumber(Member(codec, side.rtx_payload_type), &rtx);
  // A failed read leaves the string empty, so each use of `rtx` and `fec` below sits behind its
  // flag.
  bool has_fec = ReadNumber(Member(codec, side.fec_payload_type), &fec);
  std::string clockrate = NumberText(Member(codec, "clockRate"));

  out->Add("m=video 7 RTP/SAVPF ").Add(pt).Add(" ");
  if (has_rtx)
    out->Add(rtx).Add(" ");
  if (has_fec)
    out->Add(fec).Add(" ");
  out->End();
  out->Line("c=IN IP4 127.0.0.1");
  out->Add("a=rtpmap:")
      .Add(pt)
      .Add(" ")
      .Value(Text(Member(codec, "name")), "codec name")
      .Add("/")
      .Add(clockrate)
      .End();
  if (has_rtx)
    out->Line("a=rtpmap:" + rtx + " rtx/" + clockrate);
  if (has_fec)
    out->Line("a=rtpmap:" + fec + " rsfec-01/" + clockrate);

  const Json::Value& parameters = Member(codec, "parameters");
  std::string value;
  // With all three parameters present the line reads "a=fmtp:96
  // level-asymmetry-allowed=1;packetization-mode=1;profile-level-id=42e01f".
  out->Add("a=fmtp:").Add(pt).Add(" ");
  if (ReadNumber(Member(parameters, "level-asymmetry-allowed"), &value))
    out->Add("level-asymmetry-allowed=").Add(value);
  if (ReadNumber(Member(parameters, "packetization-mode"), &value))
    out->Add(";packetization-mode=").Add(value);
  const Json::Value& profile = Member(parameters, "profile-level-id");
  // The profile is hexadecimal text, so it goes through the checked Value instead of ReadNumber.
  if (!profile.isNull())
    out->Add(";profile-level-id=").Value(Text(profile), "profile-level-id");
  out->End();
  // apt ties the RTX payload type to the codec whose packets it repeats, for example "a=fmtp:97
  // apt=96".
  if (has_rtx)
    out->Line("a=fmtp:" + rtx + " apt=" + pt);

  const Json::Value& feedback = Member(codec, "rtcpFeedback");
  for (Json::ArrayIndex i = 0; feedback.isArray() && i < feedback.size(); ++i) {
    std::string type = Text(Member(feedback[i], "type"));
    std::string parameter = Text(Member(feedback[i], "parameter"));
    // Types other than these three produce no line. The parameter of goog-remb is ignored; a ccm
    // entry with "fir" gives "a=rtcp-fb:96 ccm fir".
    if (type == "goog-remb") {
      out->Line("a=rtcp-fb:" + pt + " goog-remb");
    } else if (type == "ccm") {
      out->Add("a=rtcp-fb:" + pt + " ccm ")
          .Value(parameter, "rtcp feedback parameter")
          .End();
    } else if (type == "nack") {
      out->Add("a=rtcp-fb:" + pt + " nack");
      // Without a parameter the line is plain "nack" with no trailing space; with "pli" it ends in
      // "nack pli".
      if (!parameter.empty())
        out->Add(" ").Value(parameter, "rtcp feedback parameter");
      out->End();
    }
  }
}

// The four "a=ssrc:" lines of one SSRC of a remote track.
void WriteSsrcLines(const std::string& ssrc,
                    const std::string& primary,
                    const std::string& track_id,
                    const std::string& cname,
                    SdpText* out) {
  // RTX and FEC SSRCs are named after `primary` too, which puts all SSRCs of a track into one
  // stream: SSRC 2000 of primary 1000 gets "msid:transport-1000".
  out->Add("a=ssrc:" + ssrc + " msid:transport-" + primary + " ")
      .Value(track_id, "track id")
      .End();
  out->Line("a=ssrc:" + ssrc + " mslabel:transport-" + primary);
  out->Add("a=ssrc:" + ssrc + " label:").Value(track_id, "track id").End();
  out->Add("a=ssrc:" + ssrc + " cname:").Value(cname, "rtcp cname").End();
}

// A video track with SSRC 1000, RTX 2000 and FEC 3000 gets four lines for 1000, four for 2000 with
// "a=ssrc-group:FID 1000 2000", then four for 3000 with "a=ssrc-group:FEC-FR 1000 3000".
void WriteSsrcBlocks(const std::vector<const RemoteTrackSdpRecord*>& tracks,
                     const char* kind,
                     SdpText* out) {
  const bool video = strcmp(kind, "video") == 0;
  for (const RemoteTrackSdpRecord* track : tracks) {
    if (track->kind != kind)
      continue;
    Json::Value rtp_parameters;
    // A track whose parameters do not parse is left out; the offer is still made from the others.
    if (!ParseJson(track->rtp_parameters, &rtp_parameters))
      continue;
    const Json::Value& encoding =
        Element(Member(rtp_parameters, "encodings"), 0);
    std::string cname = Text(Member(Member(rtp_parameters, "rtcp"), "cname"));
    // An SSRC the server did not give comes out as "0", which the tests below take as "write
    // nothing".
    std::string primary = NumberText(Member(encoding, "ssrc"));
    std::string rtx = NumberText(Member(Member(encoding, "rtx"), "ssrc"));
    std::string fec = NumberText(Member(Member(encoding, "rsfec-01"), "ssrc"));
    if (primary != "0")
      WriteSsrcLines(primary, primary, track->track_id, cname, out);
    // Audio stops here, in line with WriteAudioCodecs, which declares no RTX or FEC payload types.
    if (!video)
      continue;
    if (rtx != "0") {
      WriteSsrcLines(rtx, primary, track->track_id, cname, out);
      out->Line("a=ssrc-group:FID " + primary + " " + rtx);
    }
    if (fec != "0") {
      WriteSsrcLines(fec, primary, track->track_id, cname, out);
      out->Line("a=ssrc-group:FEC-FR " + primary + " " + fec);
    }
  }
}

// Runs twice per SDP: with version 0 into a throwaway buffer, to check the fingerprint texts, and
// then with the real version.
void WriteSessionPart(const ServerParameters& params,
                      int version,
                      SdpText* out) {
  out->Line("v=0");
  // The session id is constant while the version grows, which is how SDP marks a newer description
  // of the same session.
  out->Line("o=zelvo-windows-client 5975129998295344376 " +
            std::to_string(version) + " IN IP4 0.0.0.0");
  out->Line("s=-");
  out->Line("t=0 0");
  if (IsTrue(Member(params.ice_parameters, "iceLite")))
    out->Line("a=ice-lite");
  const Json::Value& fingerprint =
      Member(params.dtls_parameters, "fingerprints")[0];
  out->Add("a=fingerprint:")
      .Value(Text(Member(fingerprint, "algorithm")), "fingerprint algorithm")
      .Add(" ")
      .Value(Text(Member(fingerprint, "value")), "fingerprint value")
      .End();
  out->Line("a=msid-semantic: WMS *");
  out->Line("a=group:BUNDLE audio video");
}

// `tracks` null: the layout without SSRC blocks.
std::string Synthesize(const SdpSynthesisInput& input,
                       Operation operation,
                       const std::vector<const RemoteTrackSdpRecord*>* tracks) {
  const char* name =
      operation == Operation::kOffer ? kOfferName : kOfferAnswerName;
  ServerParameters params;
  if (!ParseInputs(input, operation, &params))
    return "";
  const Side& side = input.publisher ? kPublishSide : kSubscribeSide;

  // Order counts within a section: m= and c= open it, and the attribute lines up to the next m=
  // line belong to it.
  SdpText audio;
  WriteAudioCodecs(params, side, &audio);
  WriteExtensions(params, side, "audio", tracks != nullptr, &audio);
  WriteTransport(params, side, "audio", &audio);
  if (tracks)
    WriteSsrcBlocks(*tracks, "audio", &audio);
  audio.Line("a=rtcp-mux");
  audio.Line("a=rtcp-rsize");

  SdpText video;
  WriteVideoCodec(params, side, &video);
  WriteExtensions(params, side, "video", false, &video);
  WriteTransport(params, side, "video", &video);
  if (tracks)
    WriteSsrcBlocks(*tracks, "video", &video);
  video.Line("a=rtcp-mux");
  video.Line("a=rtcp-rsize");

  // Checked before the session part takes a version: a refused synthesis
  // leaves the counter alone.
  SdpText probe;
  // With several bad fields the log names the first in this order: audio, video, fingerprint.
  probe.Append(audio);
  probe.Append(video);
  WriteSessionPart(params, 0, &probe);
  if (!probe.ok()) {
    RTC_LOG(LS_ERROR) << name << "refused: the server's " << probe.bad_field()
                      << " holds a character that cannot go into an SDP line.";
    return "";
  }
  SdpText sdp;
  // The atomic increment returns the new value in one step, so threads arriving together get
  // different versions. The probe has already checked the same texts, so ok() is not asked again.
  WriteSessionPart(params, ++g_session_version, &sdp);
  sdp.Append(audio);
  sdp.Append(video);
  return sdp.text();
}

}  // namespace

// Passing no track list gives all audio header extensions and no a=ssrc lines.
std::string SdpSynthesis::CreateOfferAnswerSdp(const SdpSynthesisInput& input) {
  return Synthesize(input, Operation::kOfferAnswer, nullptr);
}

std::string SdpSynthesis::CreateOffer(
    const SdpSynthesisInput& input,
    const std::vector<RemoteTrackSdpRecord>& tracks) {
  // From here on failures are logged under the other operation's prefix.
  if (tracks.empty()) {
    RTC_LOG(LS_INFO) << kOfferName << " remote tracks is empty!";
    return CreateOfferAnswerSdp(input);
  }
  // The record store keeps its records in track-id order; the blocks follow
  // it whatever order the caller hands them in.
  std::vector<const RemoteTrackSdpRecord*> ordered;
  // Pointers to the caller's elements, so sorting does not copy records; `tracks` outlives the
  // Synthesize call that uses them.
  for (const RemoteTrackSdpRecord& track : tracks)
    ordered.push_back(&track);
  // Records with equal ids keep the caller's order. Ids compare as text, so "t10" comes before
  // "t2".
  std::stable_sort(
      ordered.begin(), ordered.end(),
      [](const RemoteTrackSdpRecord* a, const RemoteTrackSdpRecord* b) {
        return a->track_id < b->track_id;
      });
  return Synthesize(input, Operation::kOffer, &ordered);
}

}  // namespace zelvo
