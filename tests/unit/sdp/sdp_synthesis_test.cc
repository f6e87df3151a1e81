/*
 * Feeds JSON texts for codecs, ICE parameters, ICE candidates and DTLS parameters into
 * `SdpSynthesis` and checks the SDP that comes back, both as literal text and, in several tests,
 * by handing it to the WebRTC parser. A helper bundles the four texts with a publisher flag; the
 * result goes through `CreateOfferAnswerSdp`, or through `CreateOffer` when remote tracks matter.
 * The origin line carries a session version that persists between calls, so the tests compare
 * versions relative to one another or read the number out of the produced text. A refusal shows as
 * an empty string plus a log message, which has to be collected while the call runs.
 */
#include "src/signal/sdp_synthesis.h"

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "api/candidate.h"
#include "api/jsep.h"
#include "gtest/gtest.h"
#include "pc/session_description.h"
#include "tests/unit/sdp/log_collector.h"

namespace zelvo {
namespace {

// H.264 with RTX and RS-FEC on the send side, Opus; the worked example of the
// publishing answer.
constexpr char kRtpCaps[] = R"({
  "codecs": [
    {"kind": "audio", "name": "opus", "clockRate": 48000, "channels": 2,
     "sendPayloadType": 111, "recvPayloadType": 109,
     "parameters": {"minptime": 10, "useinbandfec": 1}},
    {"kind": "video", "name": "H264", "clockRate": 90000,
     "sendPayloadType": 96, "recvPayloadType": 102,
     "sendRtxPayloadType": 97, "recvRtxPayloadType": 103,
     "sendRsFecPayloadType": 100,
     "parameters": {"packetization-mode": 1, "profile-level-id": "42e01f"},
     "rtcpFeedback": [{"type": "nack"}, {"type": "nack", "parameter": "pli"},
                      {"type": "ccm", "parameter": "fir"},
                      {"type": "goog-remb"}, {"type": "transport-cc"}]}
  ]
})";
// `iceLite` yields one session-level `a=ice-lite` line, while the fragment and password are
// repeated in both the audio and the video section.
constexpr char kIceParameters[] =
    R"({"usernameFragment": "su", "password": "sp", "iceLite": true})";
// The single candidate is written into both media sections. Its port 40000 shows up in the
// candidate lines alone; the `m=` lines carry 7.
constexpr char kIceCandidates[] =
    R"([{"foundation": "1", "protocol": "udp", "priority": 2130706431,
         "ip": "127.0.0.1", "port": 40000, "type": "host"}])";
// The answer expected below turns the role `client` into `a=setup:active`.
constexpr char kDtlsParameters[] =
    R"({"role": "client",
        "fingerprints": [{"algorithm": "sha-256", "value": "AA:BB"}]})";

// Spacing and separators are part of the expectation: each `m=` line ends in a space, the Opus
// `fmtp` ends in a semicolon, and the H264 `fmtp` starts with one because
// `level-asymmetry-allowed` is absent from `kRtpCaps`. A publisher gets the send-side payload
// types (111, 96, 97, 100) together with `a=recvonly`, since the SDP describes the server's end,
// which receives what the client sends.
constexpr char kPublishAnswer[] =
    "v=0\n"
    "o=zelvo-windows-client 5975129998295344376 @VERSION@ IN IP4 0.0.0.0\n"
    "s=-\n"
    "t=0 0\n"
    "a=ice-lite\n"
    "a=fingerprint:sha-256 AA:BB\n"
    "a=msid-semantic: WMS *\n"
    "a=group:BUNDLE audio video\n"
    "m=audio 7 RTP/SAVPF 111 \n"
    "c=IN IP4 127.0.0.1\n"
    "a=rtpmap:111 opus/48000/2\n"
    "a=fmtp:111 minptime=10;useinbandfec=1;\n"
    "a=setup:active\n"
    "a=mid:audio\n"
    "a=recvonly\n"
    "a=ice-ufrag:su\n"
    "a=ice-pwd:sp\n"
    "a=candidate:1 1 udp 2130706431 127.0.0.1 40000 typ host\n"
    "a=end-of-candidates\n"
    "a=ice-options:renomination\n"
    "a=rtcp-mux\n"
    "a=rtcp-rsize\n"
    "m=video 7 RTP/SAVPF 96 97 100 \n"
    "c=IN IP4 127.0.0.1\n"
    "a=rtpmap:96 H264/90000\n"
    "a=rtpmap:97 rtx/90000\n"
    "a=rtpmap:100 rsfec-01/90000\n"
    "a=fmtp:96 ;packetization-mode=1;profile-level-id=42e01f\n"
    "a=fmtp:97 apt=96\n"
    "a=rtcp-fb:96 nack\n"
    "a=rtcp-fb:96 nack pli\n"
    "a=rtcp-fb:96 ccm fir\n"
    "a=rtcp-fb:96 goog-remb\n"
    "a=setup:active\n"
    "a=mid:video\n"
    "a=recvonly\n"
    "a=ice-ufrag:su\n"
    "a=ice-pwd:sp\n"
    "a=candidate:1 1 udp 2130706431 127.0.0.1 40000 typ host\n"
    "a=end-of-candidates\n"
    "a=ice-options:renomination\n"
    "a=rtcp-mux\n"
    "a=rtcp-rsize\n";

// `publisher` picks the side: true selects the `send...` payload types and `a=recvonly`, false the
// `recv...` ones and `a=sendonly`. Default arguments are positional, so a test that replaces a
// late text, such as the DTLS one, has to spell out the ones before it.
SdpSynthesisInput Input(bool publisher,
                        const std::string& rtpcaps = kRtpCaps,
                        const std::string& ice_parameters = kIceParameters,
                        const std::string& ice_candidates = kIceCandidates,
                        const std::string& dtls_parameters = kDtlsParameters) {
  SdpSynthesisInput input;
  input.publisher = publisher;
  input.rtpcaps = rtpcaps;
  input.ice_parameters = ice_parameters;
  input.ice_candidates = ice_candidates;
  input.dtls_parameters = dtls_parameters;
  return input;
}

// Reads the number between the fixed session id and the following space in the origin line.
// Returns -1 when there is no such line, as with the empty string of a refused synthesis, so a
// refusal can't pass for a real version.
int VersionOf(const std::string& sdp) {
  std::smatch match;
  std::regex origin("o=zelvo-windows-client 5975129998295344376 ([0-9]+) ");
  return std::regex_search(sdp, match, origin) ? std::stoi(match[1]) : -1;
}

// `expected` with "@VERSION@" standing for the version `sdp` carries.
void ExpectSdp(const std::string& expected, const std::string& sdp) {
  // Taking the version from `sdp` itself keeps the comparison independent of how many syntheses
  // ran earlier in the process. If `sdp` has no origin line the placeholder becomes -1 and the
  // comparison below fails.
  std::string with_version = std::regex_replace(
      expected, std::regex("@VERSION@"), std::to_string(VersionOf(sdp)));
  // Comparing whole strings also pins line order, trailing spaces and the final newline, which a
  // search for single lines would let slip.
  EXPECT_EQ(with_version, sdp);
}

// Parses the text with WebRTC's own parser. `type` is passed in because SDP text doesn't say
// whether it is an offer or an answer. A parse failure is reported without ending the test and
// null is returned, so a caller that goes on to use the description must assert on it first.
std::unique_ptr<webrtc::SessionDescriptionInterface> ParseInKit(
    const std::string& sdp,
    webrtc::SdpType type) {
  webrtc::SdpParseError error;
  auto desc = webrtc::CreateSessionDescription(type, sdp, &error);
  EXPECT_TRUE(desc) << error.line << ": " << error.description << "\n" << sdp;
  return desc;
}

// The text comparison fixes the layout; the parse then shows that WebRTC accepts it, including the
// empty piece before the first semicolon in the H264 `fmtp`.
TEST(SdpSynthesisTest, PublishAnswerIsByteExact) {
  std::string sdp = SdpSynthesis::CreateOfferAnswerSdp(Input(true));
  ExpectSdp(kPublishAnswer, sdp);
  ParseInKit(sdp, webrtc::SdpType::kAnswer);
}

TEST(SdpSynthesisTest, SessionVersionAdvancesOncePerSdp) {
  int first = VersionOf(SdpSynthesis::CreateOfferAnswerSdp(Input(true)));
  // A lower bound rather than an exact value, because other tests in the same process may already
  // have advanced the version.
  EXPECT_GE(first, 2);
  // An offer without remote tracks is the same layout and takes one version.
  std::string offer = SdpSynthesis::CreateOffer(Input(false), {});
  // With `first` = n, this offer takes n + 1, the refused call below takes nothing, and the last
  // synthesis has to carry n + 2.
  EXPECT_EQ(first + 1, VersionOf(offer));
  EXPECT_EQ(std::string::npos, offer.find("a=ssrc"));
  // A refused synthesis takes none.
  EXPECT_EQ("", SdpSynthesis::CreateOfferAnswerSdp(
                    Input(true, kRtpCaps, kIceParameters, kIceCandidates, "")));
  EXPECT_EQ(first + 2,
            VersionOf(SdpSynthesis::CreateOfferAnswerSdp(Input(false))));
}

// One audio record per user and a video record with RTX and RS-FEC, one with
// RTX only; records handed over out of order.
TEST(SdpSynthesisTest, SubscribeOfferCarriesEveryRemoteTrack) {
  // VP8 is listed first, yet the expected video section holds H264's 102, 103 and 104 and none of
  // VP8's payload types. The `data` codec gets no section, just a log line. Every extension has
  // different send and receive ids, so a mix-up of sides would show: the subscriber's text must
  // use 11, 13 and 14. The second audio extension (id 12) is left out, while both video extensions
  // are kept.
  const std::string rtpcaps = R"({
    "codecs": [
      {"kind": "audio", "name": "opus", "clockRate": 48000, "channels": 2,
       "recvPayloadType": 111, "parameters": {"minptime": 10, "stereo": 1}},
      {"kind": "video", "name": "VP8", "clockRate": 90000,
       "recvPayloadType": 98, "recvRtxPayloadType": 99},
      {"kind": "video", "name": "H264", "clockRate": 90000,
       "recvPayloadType": 102, "recvRtxPayloadType": 103,
       "recvRsFecPayloadType": 104,
       "parameters": {"level-asymmetry-allowed": 1, "packetization-mode": 1,
                      "profile-level-id": "42e01f"},
       "rtcpFeedback": [{"type": "nack", "parameter": "pli"}]},
      {"kind": "data", "name": "sctp"}
    ],
    "headerExtensions": [
      {"kind": "audio", "uri": "urn:ietf:params:rtp-hdrext:ssrc-audio-level",
       "sendId": 1, "recvId": 11},
      {"kind": "audio", "uri": "urn:ietf:params:rtp-hdrext:sdes:mid",
       "sendId": 2, "recvId": 12},
      {"kind": "video", "uri": "urn:ietf:params:rtp-hdrext:toffset",
       "sendId": 3, "recvId": 13},
      {"kind": "video", "uri": "urn:3gpp:video-orientation",
       "sendId": 4, "recvId": 14}
    ]})";
  // In the expected offer the role `server` becomes `a=setup:actpass`.
  const std::string dtls = R"({"role": "server",
      "fingerprints": [{"algorithm": "sha-256", "value": "01:02"}]})";
  // The second candidate covers a negative priority and an IPv6 address; both are expected in the
  // text unchanged.
  const std::string candidates = R"([
      {"foundation": "a", "protocol": "udp", "priority": 2130706431,
       "ip": "127.0.0.1", "port": 40000, "type": "host"},
      {"foundation": "b", "protocol": "tcp", "priority": -7,
       "ip": "::1", "port": 40001, "type": "host"}])";
  // Three records must vanish without spoiling the offer: `u2-audio` with SSRC 0, `u3-audio` whose
  // text isn't JSON, and `u3-screen` whose kind is neither audio nor video. In `u1-video` the
  // second encoding (9999) is ignored, because a track is described by its first encoding.
  // `u2-video` is handed over before `u1-video` but is expected after it.
  std::vector<RemoteTrackSdpRecord> tracks = {
      {"u2-video", "video",
       R"({"encodings": [{"ssrc": 3000, "rtx": {"ssrc": 3001}}],
           "rtcp": {"cname": "u2"}})"},
      {"u1-audio", "audio",
       R"({"encodings": [{"ssrc": 1000}], "rtcp": {"cname": "u1"}})"},
      {"u1-video", "video",
       R"({"encodings": [{"ssrc": 2000, "rtx": {"ssrc": 2001},
                          "rsfec-01": {"ssrc": 2002}},
                         {"ssrc": 9999}],
           "rtcp": {"cname": "u1"}})"},
      {"u2-audio", "audio",
       R"({"encodings": [{"ssrc": 0}], "rtcp": {"cname": "u2"}})"},
      {"u3-audio", "audio", "{not json"},
      {"u3-screen", "screen",
       R"({"encodings": [{"ssrc": 5000}], "rtcp": {"cname": "u3"}})"},
  };
  // Has to exist before the synthesis runs, since the skipped codec is logged during that call.
  LogCollector log;
  std::string sdp = SdpSynthesis::CreateOffer(
      Input(false, rtpcaps, kIceParameters, candidates, dtls), tracks);
  // Each SSRC takes four lines: msid, mslabel, label and cname. The RTX and FEC SSRCs reuse the
  // stream name built from the primary one, so 2001 and 2002 both carry `transport-2000`; that and
  // the shared track id tie them to one track. Each group line follows the SSRC it introduces:
  // `FID 2000 2001` comes after the lines of 2001, `FEC-FR 2000 2002` after those of 2002.
  ExpectSdp(
      "v=0\n"
      "o=zelvo-windows-client 5975129998295344376 @VERSION@ IN IP4 0.0.0.0\n"
      "s=-\n"
      "t=0 0\n"
      "a=ice-lite\n"
      "a=fingerprint:sha-256 01:02\n"
      "a=msid-semantic: WMS *\n"
      "a=group:BUNDLE audio video\n"
      "m=audio 7 RTP/SAVPF 111 \n"
      "c=IN IP4 127.0.0.1\n"
      "a=rtpmap:111 opus/48000/2\n"
      "a=fmtp:111 minptime=10;stereo=1;\n"
      "a=extmap:11 urn:ietf:params:rtp-hdrext:ssrc-audio-level\n"
      "a=setup:actpass\n"
      "a=mid:audio\n"
      "a=sendonly\n"
      "a=ice-ufrag:su\n"
      "a=ice-pwd:sp\n"
      "a=candidate:a 1 udp 2130706431 127.0.0.1 40000 typ host\n"
      "a=candidate:b 1 tcp -7 ::1 40001 typ host\n"
      "a=end-of-candidates\n"
      "a=ice-options:renomination\n"
      "a=ssrc:1000 msid:transport-1000 u1-audio\n"
      "a=ssrc:1000 mslabel:transport-1000\n"
      "a=ssrc:1000 label:u1-audio\n"
      "a=ssrc:1000 cname:u1\n"
      "a=rtcp-mux\n"
      "a=rtcp-rsize\n"
      "m=video 7 RTP/SAVPF 102 103 104 \n"
      "c=IN IP4 127.0.0.1\n"
      "a=rtpmap:102 H264/90000\n"
      "a=rtpmap:103 rtx/90000\n"
      "a=rtpmap:104 rsfec-01/90000\n"
      "a=fmtp:102 "
      "level-asymmetry-allowed=1;packetization-mode=1;profile-level-id=42e01f\n"
      "a=fmtp:103 apt=102\n"
      "a=rtcp-fb:102 nack pli\n"
      "a=extmap:13 urn:ietf:params:rtp-hdrext:toffset\n"
      "a=extmap:14 urn:3gpp:video-orientation\n"
      "a=setup:actpass\n"
      "a=mid:video\n"
      "a=sendonly\n"
      "a=ice-ufrag:su\n"
      "a=ice-pwd:sp\n"
      "a=candidate:a 1 udp 2130706431 127.0.0.1 40000 typ host\n"
      "a=candidate:b 1 tcp -7 ::1 40001 typ host\n"
      "a=end-of-candidates\n"
      "a=ice-options:renomination\n"
      "a=ssrc:2000 msid:transport-2000 u1-video\n"
      "a=ssrc:2000 mslabel:transport-2000\n"
      "a=ssrc:2000 label:u1-video\n"
      "a=ssrc:2000 cname:u1\n"
      "a=ssrc:2001 msid:transport-2000 u1-video\n"
      "a=ssrc:2001 mslabel:transport-2000\n"
      "a=ssrc:2001 label:u1-video\n"
      "a=ssrc:2001 cname:u1\n"
      "a=ssrc-group:FID 2000 2001\n"
      "a=ssrc:2002 msid:transport-2000 u1-video\n"
      "a=ssrc:2002 mslabel:transport-2000\n"
      "a=ssrc:2002 label:u1-video\n"
      "a=ssrc:2002 cname:u1\n"
      "a=ssrc-group:FEC-FR 2000 2002\n"
      "a=ssrc:3000 msid:transport-3000 u2-video\n"
      "a=ssrc:3000 mslabel:transport-3000\n"
      "a=ssrc:3000 label:u2-video\n"
      "a=ssrc:3000 cname:u2\n"
      "a=ssrc:3001 msid:transport-3000 u2-video\n"
      "a=ssrc:3001 mslabel:transport-3000\n"
      "a=ssrc:3001 label:u2-video\n"
      "a=ssrc:3001 cname:u2\n"
      "a=ssrc-group:FID 3000 3001\n"
      "a=rtcp-mux\n"
      "a=rtcp-rsize\n",
      sdp);
  // An unknown codec kind is reported and skipped; it doesn't refuse the synthesis.
  EXPECT_NE(std::string::npos, log.text().find("unknow codec kind type:data"));

  // The kit sees one receiver per remote track, with its RTX and FEC SSRCs.
  auto desc = ParseInKit(sdp, webrtc::SdpType::kOffer);
  ASSERT_TRUE(desc);
  // Index 0 is the audio section and index 1 the video section, in the order of the `m=` lines.
  const cricket::MediaContentDescription* video =
      desc->description()->contents()[1].media_description();
  // Fatal on a mismatch, because the next line indexes into the streams.
  ASSERT_EQ(2u, video->streams().size());
  const cricket::StreamParams& u1 = video->streams()[0];
  EXPECT_EQ("u1-video", u1.id);
  uint32_t ssrc = 0;
  EXPECT_TRUE(u1.GetFidSsrc(2000, &ssrc));
  EXPECT_EQ(2001u, ssrc);
  EXPECT_TRUE(u1.GetFecFrSsrc(2000, &ssrc));
  EXPECT_EQ(2002u, ssrc);
  EXPECT_TRUE(video->FindCodecByName(cricket::kRsfecCodecName));
  // The second candidate of the video section was written with priority -7, which the parser turns
  // into 0.
  EXPECT_EQ(0u, desc->candidates(1)->at(1)->candidate().priority());
  // One audio stream remains out of three audio records, which confirms that the zero SSRC and the
  // unparsable record left no trace.
  EXPECT_EQ(
      1u,
      desc->description()->contents()[0].media_description()->streams().size());
}

// The RS-FEC payload follows the chosen side's "...RsFecPayloadType"; RTX
// lines follow its RTX payload type.
TEST(SdpSynthesisTest, VideoPayloadsFollowTheChosenSide) {
  // `m_line`, `present` and `absent` are plain substrings. The newline closing `m_line` matters:
  // `98 99 \n` would not match if a further payload type followed.
  struct Case {
    const char* name;
    bool publisher;
    std::string video_codec;
    std::string m_line;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  // A fragment without enclosing braces, so that each case can append its own fields before the
  // loop wraps the result into a codec object.
  const std::string kBase =
      R"("kind": "video", "name": "VP8", "clockRate": 90000,
         "sendPayloadType": 96, "recvPayloadType": 98)";
  // The pairs differ by side, so a swapped lookup is visible: with FEC on both sides the publisher
  // gets 96, 97, 100 and the subscriber 98, 99, 101. With FEC on the send side alone the
  // subscriber gets no FEC, rather than borrowing 100. The text `rsfec-01/90000\na=rtpmap` must be
  // absent because the FEC `rtpmap` comes last in its section. An RTX payload type given as the
  // string "97" counts as missing, leaving just 96.
  const Case kCases[] = {
      {"fec on both sides, publisher",
       true,
       kBase + R"(, "sendRtxPayloadType": 97, "recvRtxPayloadType": 99,
                 "sendRsFecPayloadType": 100, "recvRsFecPayloadType": 101)",
       "m=video 7 RTP/SAVPF 96 97 100 \n",
       {"a=rtpmap:100 rsfec-01/90000\n", "a=fmtp:97 apt=96\n"},
       {"rsfec-01/90000\na=rtpmap"}},
      {"fec on both sides, subscriber",
       false,
       kBase + R"(, "sendRtxPayloadType": 97, "recvRtxPayloadType": 99,
                 "sendRsFecPayloadType": 100, "recvRsFecPayloadType": 101)",
       "m=video 7 RTP/SAVPF 98 99 101 \n",
       {"a=rtpmap:101 rsfec-01/90000\n", "a=fmtp:99 apt=98\n", "a=sendonly\n"},
       {"a=rtpmap:100"}},
      {"fec on the send side only, subscriber",
       false,
       kBase + R"(, "sendRtxPayloadType": 97, "recvRtxPayloadType": 99,
                 "sendRsFecPayloadType": 100)",
       "m=video 7 RTP/SAVPF 98 99 \n",
       {"a=sendonly\n"},
       {"rsfec-01", "a=recvonly"}},
      {"no fec",
       true,
       kBase + R"(, "sendRtxPayloadType": 97)",
       "m=video 7 RTP/SAVPF 96 97 \n",
       {"a=rtpmap:97 rtx/90000\n"},
       {"rsfec-01"}},
      {"no rtx payload type",
       true,
       kBase + R"(, "sendRsFecPayloadType": 100)",
       "m=video 7 RTP/SAVPF 96 100 \n",
       {"a=rtpmap:100 rsfec-01/90000\n", "a=fmtp:96 \n"},
       {"rtx/", "apt=", "a=rtpmap:0 "}},
      {"rtx payload type of another JSON type",
       true,
       kBase + R"(, "sendRtxPayloadType": "97")",
       "m=video 7 RTP/SAVPF 96 \n",
       {},
       {"rtx/", "apt="}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The codec list holds video alone, yet the video section is still read at index 1 below, as
    // the audio section is written even without an audio codec.
    std::string rtpcaps = R"({"codecs": [{)" + c.video_codec + "}]}";
    std::string sdp =
        SdpSynthesis::CreateOfferAnswerSdp(Input(c.publisher, rtpcaps));
    ASSERT_FALSE(sdp.empty());
    EXPECT_NE(std::string::npos, sdp.find(c.m_line)) << sdp;
    for (const std::string& line : c.present)
      EXPECT_NE(std::string::npos, sdp.find(line)) << line << "\n" << sdp;
    for (const std::string& text : c.absent)
      EXPECT_EQ(std::string::npos, sdp.find(text)) << text << "\n" << sdp;
    auto desc = ParseInKit(
        sdp, c.publisher ? webrtc::SdpType::kAnswer : webrtc::SdpType::kOffer);
    ASSERT_TRUE(desc);
    const cricket::MediaContentDescription* video =
        desc->description()->contents()[1].media_description();
    // Every RTX codec must name, through `apt`, a payload type that the same section declares; 97
    // with `apt=96` needs 96 to be there.
    for (const cricket::SdpCodec& codec : video->codecs()) {
      if (codec.IsRtx()) {
        // Starts at -1, which is no valid payload type, so a missing parameter can't lead to a
        // match by accident.
        int apt = -1;
        EXPECT_TRUE(
            codec.GetParam(cricket::kCodecParamAssociatedPayloadType, &apt));
        EXPECT_TRUE(video->FindCodecById(apt));
      }
    }
  }
}

// The answer lists every audio extension with its send id, whereas the offer lists just the first
// one, with its receive id.
TEST(SdpSynthesisTest, HeaderExtensionsOfTheAudioSection) {
  const std::string rtpcaps = R"({
    "codecs": [{"kind": "audio", "name": "opus", "clockRate": 48000,
                "channels": 2, "sendPayloadType": 111, "recvPayloadType": 111},
               {"kind": "video", "name": "VP8", "clockRate": 90000,
                "sendPayloadType": 96, "recvPayloadType": 96,
                "sendRtxPayloadType": 97, "recvRtxPayloadType": 97}],
    "headerExtensions": [
      {"kind": "audio", "uri": "urn:a1", "sendId": 1, "recvId": 5},
      {"kind": "audio", "uri": "urn:a2", "sendId": 2, "recvId": 6}]})";
  std::string answer = SdpSynthesis::CreateOfferAnswerSdp(Input(true, rtpcaps));
  // Ending the searched text in `a=setup:` proves that nothing stands between the last extension
  // and the setup line.
  EXPECT_NE(std::string::npos,
            answer.find("a=extmap:1 urn:a1\na=extmap:2 urn:a2\na=setup:"));
  std::string offer = SdpSynthesis::CreateOffer(
      Input(false, rtpcaps),
      {{"t", "audio",
        R"({"encodings": [{"ssrc": 5}], "rtcp": {"cname": "c"}})"}});
  // Id 5 is the receive id of `urn:a1`. As `a=setup:` follows at once, the second extension can't
  // sit behind it.
  EXPECT_NE(std::string::npos, offer.find("a=extmap:5 urn:a1\na=setup:"));
  EXPECT_EQ(std::string::npos, offer.find("urn:a2"));
}

TEST(SdpSynthesisTest, RefusesInputsThatDoNotParse) {
  // Three ways to lack a usable fingerprint: no list, an empty list, and a list whose first entry
  // has no fields. The first two share a message; the third has its own.
  const std::string kNoFingerprints = R"({"role": "client"})";
  const std::string kEmptyFingerprints =
      R"({"role": "client", "fingerprints": []})";
  const std::string kEmptyFirstFingerprint =
      R"({"role": "client", "fingerprints": [{}]})";
  struct Case {
    SdpSynthesisInput input;
    std::string message;
  };
  // Each row breaks one text and leaves the ones before it valid, so the expected message belongs
  // to that very step.
  const Case kCases[] = {
      {Input(true, ""), "parse rtpcaps json failed!"},
      {Input(true, "{\"codecs\": ["), "parse rtpcaps json failed!"},
      {Input(true, kRtpCaps, ""), "json parse ice parameter failed!"},
      {Input(true, kRtpCaps, kIceParameters, "[{"),
       "json parse ice candidates failed!"},
      {Input(true, kRtpCaps, kIceParameters, kIceCandidates, ""),
       "json parse dtls parameters failed!"},
      {Input(true, kRtpCaps, kIceParameters, kIceCandidates, kNoFingerprints),
       "parse fingerprints failed! fingerprints is empty!"},
      {Input(true, kRtpCaps, kIceParameters, kIceCandidates,
             kEmptyFingerprints),
       "parse fingerprints failed! fingerprints is empty!"},
      {Input(true, kRtpCaps, kIceParameters, kIceCandidates,
             kEmptyFirstFingerprint),
       "fingerprints is empty!"},
  };
  const std::vector<RemoteTrackSdpRecord> kTracks = {
      {"t", "audio", R"({"encodings": [{"ssrc": 5}]})"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.message);
    {
      // The inner scope ends this collector before the next one starts, so the offer has to log
      // the message itself and can't pass on what the answer logged.
      LogCollector log;
      EXPECT_EQ("", SdpSynthesis::CreateOfferAnswerSdp(c.input));
      EXPECT_NE(std::string::npos, log.text().find(c.message)) << log.text();
    }
    LogCollector log;
    EXPECT_EQ("", SdpSynthesis::CreateOffer(c.input, kTracks));
    EXPECT_NE(std::string::npos, log.text().find(c.message)) << log.text();
  }
  // Only the answer's check logs the second line for an empty first
  // fingerprint.
  SdpSynthesisInput input = Input(true, kRtpCaps, kIceParameters,
                                  kIceCandidates, kEmptyFirstFingerprint);
  // The loop can't tell the two messages apart, because `fingerprints is empty!` is also the tail
  // of the longer one. Searching for `parse fingerprints` separates them: present for the answer,
  // absent for the offer.
  LogCollector answer_log;
  SdpSynthesis::CreateOfferAnswerSdp(input);
  EXPECT_NE(std::string::npos, answer_log.text().find("parse fingerprints"));
  // Created after the answer's synthesis, so that call's text isn't in it.
  LogCollector offer_log;
  SdpSynthesis::CreateOffer(input, kTracks);
  EXPECT_EQ(std::string::npos, offer_log.text().find("parse fingerprints"));
}

// A server text that would end its line or add a field refuses the whole
// synthesis; the log names the field but never repeats the text.
TEST(SdpSynthesisTest, RefusesServerTextsThatWouldBreakTheirLine) {
  // `field` is the wording expected after "the server's " in the log. A row with tracks is run
  // through `CreateOffer`, one without through `CreateOfferAnswerSdp`.
  struct Case {
    const char* field;
    SdpSynthesisInput input;
    std::vector<RemoteTrackSdpRecord> tracks;
  };
  // `name` is pasted into JSON source, so escapes in it are decoded by the JSON parser and not by
  // C++.
  auto with_codec_name = [](const std::string& name) {
    return R"({"codecs": [{"kind": "video", "name": ")" + name +
           R"(", "clockRate": 90000, "sendPayloadType": 96,
               "recvPayloadType": 96}]})";
  };
  // The doubled backslashes leave `\r\n` as JSON escapes. After parsing, the name is `x`, a line
  // break and `a=ice-lite`, which would become an attribute line of its own if written out.
  const std::string kInjected = "x\\r\\na=ice-lite";
  // The rows cover line breaks, but also a space (`s p`), a tab, NUL and DEL. In raw strings `\n`
  // stays an escape for the JSON parser; the track id is an ordinary literal and holds a real
  // newline, as it is passed outside any JSON.
  const Case kCases[] = {
      {"ice usernameFragment",
       Input(true, kRtpCaps,
             R"({"usernameFragment": "su\nICE", "password": "sp"})"),
       {}},
      {"ice password",
       Input(true, kRtpCaps,
             R"({"usernameFragment": "su", "password": "s p"})"),
       {}},
      {"codec name", Input(true, with_codec_name(kInjected)), {}},
      {"codec name", Input(true, with_codec_name("H264\\u0000")), {}},
      {"profile-level-id",
       Input(true,
             R"({"codecs": [{"kind": "video", "name": "H264",
                 "parameters": {"profile-level-id": "42e01f\r"}}]})"),
       {}},
      {"header extension uri",
       Input(true, R"({"codecs": [], "headerExtensions": [
                 {"kind": "video", "uri": "urn:x\tm=audio", "sendId": 1}]})"),
       {}},
      {"candidate ip",
       Input(true, kRtpCaps, kIceParameters,
             R"([{"foundation": "1", "protocol": "udp", "priority": 1,
                  "ip": "1.2.3.4 9 typ relay", "port": 1, "type": "host"}])"),
       {}},
      {"candidate type",
       Input(true, kRtpCaps, kIceParameters,
             R"([{"foundation": "1", "protocol": "udp", "priority": 1,
                  "ip": "1.2.3.4", "port": 1, "type": "host\u007f"}])"),
       {}},
      {"fingerprint value",
       Input(true, kRtpCaps, kIceParameters, kIceCandidates,
             R"({"role": "client", "fingerprints":
                 [{"algorithm": "sha-256", "value": "AA\nBB"}]})"),
       {}},
      {"track id",
       Input(false),
       {{"t1\na=ssrc:1 cname:evil", "video",
         R"({"encodings": [{"ssrc": 7}], "rtcp": {"cname": "c"}})"}}},
      {"rtcp cname",
       Input(false),
       {{"t1", "audio",
         R"({"encodings": [{"ssrc": 7}], "rtcp": {"cname": "c\r\n"}})"}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.field);
    // A successful synthesis just before the refused one gives the reference version; the one
    // after it must be exactly one higher, so the refusal consumed no version.
    int before = VersionOf(SdpSynthesis::CreateOfferAnswerSdp(Input(true)));
    LogCollector log;
    std::string sdp = c.tracks.empty()
                          ? SdpSynthesis::CreateOfferAnswerSdp(c.input)
                          : SdpSynthesis::CreateOffer(c.input, c.tracks);
    EXPECT_EQ("", sdp);
    EXPECT_NE(std::string::npos,
              log.text().find(std::string("the server's ") + c.field))
        << log.text();
    // This word occurs in the track id row, where it would reveal that the rejected text had been
    // copied into the log.
    EXPECT_EQ(std::string::npos, log.text().find("evil"));
    EXPECT_EQ(before + 1,
              VersionOf(SdpSynthesis::CreateOfferAnswerSdp(Input(true))));
  }
}

// Values of other JSON types than the server should send read as absent; the
// synthesis neither crashes nor throws.
TEST(SdpSynthesisTest, ValuesOfOtherTypesReadAsAbsent) {
  // Each row holds codecs, ICE parameters, candidates and DTLS parameters, in the order `Input`
  // takes them. They are all valid JSON, so it is the reading of single values that is exercised:
  // arrays in place of objects, a number as a name, and a priority of 18446744073709551615, which
  // exceeds the signed 64-bit range.
  const std::string kOddInputs[][4] = {
      {"[]", "[]", "{}", R"({"fingerprints": [{"algorithm": 5}]})"},
      {R"({"codecs": {"kind": "audio"}, "headerExtensions": 7})",
       R"({"usernameFragment": ["x"], "password": null, "iceLite": "yes"})",
       R"([1, "two", {"priority": 18446744073709551615, "port": -1}])",
       R"({"role": 1, "fingerprints": ["sha-256"]})"},
      {R"({"codecs": [null, 1, {"kind": 5},
                      {"kind": "audio", "parameters": [], "name": 7},
                      {"kind": "video", "rtcpFeedback": {"type": "nack"},
                       "parameters": {"packetization-mode": "1"}}]})",
       "null", "null", R"({"fingerprints": [{"value": true}]})"},
  };
  for (const auto& odd : kOddInputs) {
    SCOPED_TRACE(odd[0]);
    // The results are deliberately not compared; a row passes when both calls return, since an
    // exception would fail the test.
    SdpSynthesisInput input = Input(true, odd[0], odd[1], odd[2], odd[3]);
    SdpSynthesis::CreateOfferAnswerSdp(input);
    // The track texts are odd at different depths: an array at the top, an object instead of the
    // encodings list, an SSRC given as a string, and a number where the RTX object belongs.
    SdpSynthesis::CreateOffer(
        input, {{"t", "video", "[]"},
                {"u", "video", R"({"encodings": {"ssrc": 1}})"},
                {"v", "audio", R"({"encodings": [{"ssrc": "12"}]})"},
                {"w", "video", R"({"encodings": [{"rtx": 5}]})"}});
  }
  // A 64-bit priority is written as the server gave it; the kit clamps it.
  std::string sdp = SdpSynthesis::CreateOfferAnswerSdp(
      Input(true, kRtpCaps, kIceParameters,
            R"([{"foundation": "1", "protocol": "udp",
                 "priority": 9007199254740993, "ip": "127.0.0.1",
                 "port": 1, "type": "host"}])"));
  // 9007199254740993 is 2^53 + 1, which a double can't represent and would round to ...992.
  // Finding the exact digits shows that the priority stays an integer all the way.
  EXPECT_NE(std::string::npos, sdp.find(" udp 9007199254740993 "));
  auto desc = ParseInKit(sdp, webrtc::SdpType::kAnswer);
  ASSERT_TRUE(desc);
  // The upper counterpart of the -7 that is read as 0: a value beyond 32 bits is cut to the
  // maximum.
  EXPECT_EQ(UINT32_MAX, desc->candidates(0)->at(0)->candidate().priority());
}

}  // namespace
}  // namespace zelvo
