/*
 * Checks that SDP text becomes the right session description and that a description becomes the
 * right text. Input comes from the inline server dialect, from small strings built inside the
 * tests and from fixture files under ZV_SDP_FIXTURES. It goes through CreateSessionDescription or
 * CreateIceCandidate, and the result is read field by field or turned back into text with
 * ToString. Each test parses its own description, so tests that add candidates do not affect the
 * others and the order of tests does not matter.
 */
#include "pc/webrtc_sdp.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "api/candidate.h"
#include "api/jsep.h"
#include "api/jsep_ice_candidate.h"
#include "api/jsep_session_description.h"
#include "gtest/gtest.h"
#include "pc/session_description.h"

namespace webrtc {
namespace {

using cricket::ContentInfo;
using cricket::MediaContentDescription;
using cricket::SdpCodec;
using cricket::StreamParams;

// Binary mode keeps CRLF line ends as they are on disk on every platform. A file that cannot be
// opened gives an empty string instead of a failure, so a caller that wants a clear message has to
// check for that itself.
std::string ReadFixture(const std::string& name) {
  std::ifstream file(std::string(ZV_SDP_FIXTURES) + "/" + name,
                     std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file),
                     std::istreambuf_iterator<char>());
}

// Returns null when the text is refused, with the reason in `error`. Callers that do not need the
// reason pass a null `error`.
std::unique_ptr<SessionDescriptionInterface> Parse(const std::string& sdp,
                                                   SdpType type,
                                                   SdpParseError* error) {
  return CreateSessionDescription(type, sdp, error);
}

// The index is not checked here, so a test should first establish that the section exists. The
// pointer is borrowed from `desc`, which has to outlive its use.
const MediaContentDescription* Media(const SessionDescriptionInterface& desc,
                                     size_t index) {
  return desc.description()->contents()[index].media_description();
}

// Parses `sdp`, writes it back, parses that again: the two parsed forms must
// be the same description, and writing the second gives the same text.
void ExpectRoundTrip(const std::string& sdp, SdpType type) {
  SdpParseError error;
  auto first = Parse(sdp, type, &error);
  // A failed ASSERT leaves only this helper, not the test that called it, so a test with several
  // round trips still runs the later ones.
  ASSERT_TRUE(first) << error.line << ": " << error.description;
  std::string written;
  ASSERT_TRUE(first->ToString(&written));
  auto second = Parse(written, type, &error);
  ASSERT_TRUE(second) << error.line << ": " << error.description << "\n"
                      << written;
  // The parsed forms are compared, not the input with the output, because writing normalizes the
  // text: LF becomes CRLF, for example, and a candidate priority of -1 is written as 0.
  EXPECT_TRUE(*first->description() == *second->description()) << written;
  // The session id and version belong to the outer interface, not to description(), so the
  // comparison above does not cover them.
  EXPECT_EQ(first->session_id(), second->session_id());
  EXPECT_EQ(first->session_version(), second->session_version());
  // This has to stop the helper on a mismatch, because the loop uses the first description's
  // section count to index the second one. The candidate count inside the loop is asserted for the
  // same reason.
  ASSERT_EQ(first->number_of_mediasections(),
            second->number_of_mediasections());
  for (size_t i = 0; i < first->number_of_mediasections(); ++i) {
    ASSERT_EQ(first->candidates(i)->count(), second->candidates(i)->count());
    for (size_t j = 0; j < first->candidates(i)->count(); ++j) {
      EXPECT_EQ(first->candidates(i)->at(j)->candidate(),
                second->candidates(i)->at(j)->candidate());
    }
  }
  // Writing once more shows that the text has settled after one pass: whatever the writer
  // normalizes, it does not change again on the next trip.
  std::string rewritten;
  ASSERT_TRUE(second->ToString(&rewritten));
  EXPECT_EQ(written, rewritten);
}

// The dialect the signalling client writes from the server's JSON: LF lines,
// m-lines ending in a space, fmtp with leading or trailing ";", an RTX payload
// on PT 0, wide and negative candidate priorities, a TCP candidate without
// tcptype, several Plan B tracks in one section.
constexpr char kServerDialect[] =
    "v=0\n"
    "o=zelvo-windows-client 5975129998295344376 2 IN IP4 0.0.0.0\n"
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
    "a=extmap:1 urn:ietf:params:rtp-hdrext:ssrc-audio-level\n"
    "a=setup:actpass\n"
    "a=mid:audio\n"
    "a=sendonly\n"
    "a=ice-ufrag:su\n"
    "a=ice-pwd:sp\n"
    "a=candidate:1 1 udp 2130706431 127.0.0.1 40000 typ host\n"
    "a=candidate:2 1 tcp -5 127.0.0.1 40001 typ host\n"
    "a=candidate:3 1 udp 9223372036854775807 ::1 40002 typ host\n"
    "a=end-of-candidates\n"
    "a=ice-options:renomination\n"
    "a=ssrc:11 msid:transport-11 a1\n"
    "a=ssrc:11 mslabel:transport-11\n"
    "a=ssrc:11 label:a1\n"
    "a=ssrc:11 cname:c1\n"
    "a=ssrc:12 msid:transport-12 a2\n"
    "a=ssrc:12 mslabel:transport-12\n"
    "a=ssrc:12 label:a2\n"
    "a=ssrc:12 cname:c2\n"
    "a=rtcp-mux\n"
    "a=rtcp-rsize\n"
    "m=video 7 RTP/SAVPF 96 0 100 \n"
    "c=IN IP4 127.0.0.1\n"
    "a=rtpmap:96 H264/90000\n"
    "a=rtpmap:0 rtx/90000\n"
    "a=rtpmap:100 rsfec-01/90000\n"
    "a=fmtp:96 ;packetization-mode=1;profile-level-id=42e01f\n"
    "a=fmtp:0 apt=96\n"
    "a=rtcp-fb:96 nack\n"
    "a=rtcp-fb:96 nack pli\n"
    "a=rtcp-fb:96 ccm fir\n"
    "a=rtcp-fb:96 goog-remb\n"
    "a=x-unknown-attribute:whatever it says\n"
    "a=setup:actpass\n"
    "a=mid:video\n"
    "a=sendonly\n"
    "a=ice-ufrag:su\n"
    "a=ice-pwd:sp\n"
    "a=candidate:1 1 udp 2130706431 127.0.0.1 40000 typ host\n"
    "a=end-of-candidates\n"
    "a=ice-options:renomination\n"
    "a=ssrc:1111 msid:transport-1111 v1\n"
    "a=ssrc:1111 mslabel:transport-1111\n"
    "a=ssrc:1111 label:v1\n"
    "a=ssrc:1111 cname:c1\n"
    "a=ssrc:2222 msid:transport-1111 v1\n"
    "a=ssrc:2222 mslabel:transport-1111\n"
    "a=ssrc:2222 label:v1\n"
    "a=ssrc:2222 cname:c1\n"
    "a=ssrc-group:FID 1111 2222\n"
    "a=ssrc:3333 msid:transport-1111 v1\n"
    "a=ssrc:3333 mslabel:transport-1111\n"
    "a=ssrc:3333 label:v1\n"
    "a=ssrc:3333 cname:c1\n"
    "a=ssrc-group:FEC-FR 1111 3333\n"
    "a=ssrc:4444 msid:transport-4444 v2\n"
    "a=ssrc:4444 cname:c2\n"
    "a=rtcp-mux\n"
    "a=rtcp-rsize\n";

TEST(WebRtcSdpTest, ParsesTheServerDialect) {
  SdpParseError error;
  auto desc = Parse(kServerDialect, SdpType::kOffer, &error);
  ASSERT_TRUE(desc) << error.line << ": " << error.description;
  EXPECT_EQ("5975129998295344376", desc->session_id());
  EXPECT_EQ("2", desc->session_version());
  ASSERT_EQ(2u, desc->number_of_mediasections());
  const cricket::ContentGroup* bundle =
      desc->description()->GetGroupByName(cricket::kBundleGroupSemantics);
  ASSERT_TRUE(bundle);
  // The order counts as well as the names: it has to follow the group line.
  EXPECT_EQ((std::vector<std::string>{"audio", "video"}),
            bundle->content_names);

  const MediaContentDescription* audio = Media(*desc, 0);
  EXPECT_EQ(cricket::MEDIA_TYPE_AUDIO, audio->type());
  EXPECT_EQ("RTP/SAVPF", audio->protocol());
  EXPECT_EQ(RtpTransceiverDirection::kSendOnly, audio->direction());
  EXPECT_TRUE(audio->rtcp_mux());
  EXPECT_TRUE(audio->rtcp_reduced_size());
  ASSERT_EQ(1u, audio->codecs().size());
  const SdpCodec& opus = audio->codecs()[0];
  EXPECT_EQ(111, opus.id);
  EXPECT_EQ("opus", opus.name);
  EXPECT_EQ(48000, opus.clockrate);
  EXPECT_EQ(2u, opus.channels);
  // The fmtp line ends in ";". Comparing the whole map shows that the empty piece after it adds no
  // third entry.
  EXPECT_EQ((std::map<std::string, std::string>{{"minptime", "10"},
                                                {"useinbandfec", "1"}}),
            opus.params);
  ASSERT_EQ(1u, audio->rtp_header_extensions().size());
  EXPECT_EQ(1, audio->rtp_header_extensions()[0].id);
  // SSRCs 11 and 12 carry different track ids in their msid lines, so one m= section yields two
  // streams, in the order in which the SSRCs first appear.
  ASSERT_EQ(2u, audio->streams().size());
  EXPECT_EQ("a1", audio->streams()[0].id);
  // In "msid:transport-11 a1" the first word is the stream id and the second is the track id,
  // which becomes the `id` of the StreamParams.
  EXPECT_EQ("transport-11", audio->streams()[0].first_stream_id());
  EXPECT_EQ("c1", audio->streams()[0].cname);
  EXPECT_EQ(std::vector<uint32_t>{12}, audio->streams()[1].ssrcs);

  const cricket::TransportInfo* transport =
      desc->description()->GetTransportInfoByName("audio");
  ASSERT_TRUE(transport);
  // a=ice-lite stands before the first m= line, as does the fingerprint checked below. Both are
  // session-level values that must still reach the transport of each section tested.
  EXPECT_EQ(cricket::IceMode::kLite, transport->description.ice_mode);
  EXPECT_EQ("su", transport->description.ice_ufrag);
  EXPECT_EQ("sp", transport->description.ice_pwd);
  EXPECT_EQ("sha-256", transport->description.fingerprint.algorithm);
  EXPECT_EQ("AA:BB", transport->description.fingerprint.value);
  EXPECT_EQ(cricket::ConnectionRole::kActpass,
            transport->description.connection_role);
  EXPECT_TRUE(
      transport->description.HasOption(cricket::kIceOptionRenomination));

  const IceCandidateCollection* candidates = desc->candidates(0);
  // Only the three a=candidate lines count; a=end-of-candidates adds no entry.
  ASSERT_EQ(3u, candidates->count());
  EXPECT_EQ(2130706431u, candidates->at(0)->candidate().priority());
  // The candidate line has no ufrag of its own, so the name comes from the section's a=ice-ufrag.
  EXPECT_EQ("su", candidates->at(0)->candidate().username());
  EXPECT_EQ("audio", candidates->at(0)->sdp_mid());
  EXPECT_TRUE(candidates->at(1)->candidate().is_tcp());
  // A TCP candidate without tcptype is accepted and the type stays empty; nothing is made up for
  // it.
  EXPECT_EQ("", candidates->at(1)->candidate().tcptype());
  // Priorities outside 32 bits are clamped, not refused: -5 becomes 0 here, and
  // 9223372036854775807 becomes UINT32_MAX, 4294967295, below.
  EXPECT_EQ(0u, candidates->at(1)->candidate().priority());
  EXPECT_EQ(UINT32_MAX, candidates->at(2)->candidate().priority());
  EXPECT_EQ("::1", candidates->at(2)->candidate().ip());

  const MediaContentDescription* video = Media(*desc, 1);
  ASSERT_EQ(3u, video->codecs().size());
  EXPECT_EQ("H264", video->codecs()[0].name);
  // Here the stray ";" comes first, and again it must leave no entry behind.
  EXPECT_EQ((std::map<std::string, std::string>{
                {"packetization-mode", "1"}, {"profile-level-id", "42e01f"}}),
            video->codecs()[0].params);
  // The four are nack, nack pli, ccm fir and goog-remb. The same word with and without a second
  // part counts as two entries.
  EXPECT_EQ(4u, video->codecs()[0].feedback_params.size());
  EXPECT_TRUE(video->codecs()[0].HasFeedbackParam({"nack", "pli"}));
  // Payload type 0 is PCMU by static assignment, but the rtpmap line here names it rtx, and the
  // explicit mapping has to win. Zero must also count as a real id, not as "unset".
  const SdpCodec* rtx = video->FindCodecById(0);
  ASSERT_TRUE(rtx);
  EXPECT_TRUE(rtx->IsRtx());
  int apt = 0;
  EXPECT_TRUE(rtx->GetParam(cricket::kCodecParamAssociatedPayloadType, &apt));
  EXPECT_EQ(96, apt);
  EXPECT_TRUE(video->FindCodecByName(cricket::kRsfecCodecName));

  ASSERT_EQ(2u, video->streams().size());
  const StreamParams& v1 = video->streams()[0];
  EXPECT_EQ("v1", v1.id);
  // Three SSRCs with the same track id v1 fold into one stream, although group lines stand between
  // them. The FID group then pairs 1111 with 2222 and the FEC-FR group pairs 1111 with 3333, which
  // leaves 1111 as the only primary SSRC.
  EXPECT_EQ((std::vector<uint32_t>{1111, 2222, 3333}), v1.ssrcs);
  uint32_t secondary = 0;
  EXPECT_TRUE(v1.GetFidSsrc(1111, &secondary));
  EXPECT_EQ(2222u, secondary);
  EXPECT_TRUE(v1.GetFecFrSsrc(1111, &secondary));
  EXPECT_EQ(3333u, secondary);
  EXPECT_EQ(std::vector<uint32_t>{1111}, v1.GetPrimarySsrcs());
  // SSRC 4444 has no label or mslabel lines, so both its track id and its stream id can come only
  // from msid.
  EXPECT_EQ("v2", video->streams()[1].id);
  EXPECT_EQ("transport-4444", video->streams()[1].first_stream_id());
}

// What a server that leaves values out makes of the dialect: a channel count
// of 0 and a setup attribute without value.
TEST(WebRtcSdpTest, ToleratesValuesTheServerLeftOut) {
  const std::string sdp =
      "v=0\no=- 1 2 IN IP4 0.0.0.0\ns=-\nt=0 0\n"
      "m=audio 7 RTP/SAVPF 111 \n"
      "a=rtpmap:111 opus/48000/0\n"
      "a=fmtp:111 \n"
      "a=setup:\n"
      "a=mid:audio\n";
  SdpParseError error;
  auto desc = Parse(sdp, SdpType::kOffer, &error);
  ASSERT_TRUE(desc) << error.line << ": " << error.description;
  // A channel count of 0 is read as one channel. A count that is not a number, as in
  // "opus/48000/x", is refused instead.
  EXPECT_EQ(1u, Media(*desc, 0)->codecs()[0].channels);
  EXPECT_TRUE(Media(*desc, 0)->codecs()[0].params.empty());
  // An empty setup value means that no role was given. An unknown word such as "sideways" makes
  // the whole description fail, so the two cases have to stay apart in the parser.
  EXPECT_EQ(cricket::ConnectionRole::kNone,
            desc->description()
                ->GetTransportInfoByName("audio")
                ->description.connection_role);
}

TEST(WebRtcSdpTest, ParsesChromiumOfferAndAnswer) {
  struct Fixture {
    const char* file;
    SdpType type;
    RtpTransceiverDirection audio_direction;
    size_t audio_streams;
    cricket::ConnectionRole role;
  };
  // The answer only receives audio, so it must have no audio streams, while the offer has one. Its
  // setup role is already decided as active, where the offer leaves the choice open with actpass.
  const Fixture kFixtures[] = {
      {"chromium_offer.sdp", SdpType::kOffer,
       RtpTransceiverDirection::kSendRecv, 1,
       cricket::ConnectionRole::kActpass},
      {"chromium_answer.sdp", SdpType::kAnswer,
       RtpTransceiverDirection::kRecvOnly, 0, cricket::ConnectionRole::kActive},
  };
  for (const Fixture& fixture : kFixtures) {
    SCOPED_TRACE(fixture.file);
    std::string sdp = ReadFixture(fixture.file);
    // ReadFixture gives an empty string for a missing file, so this separates a wrong fixture path
    // from a parser failure.
    ASSERT_FALSE(sdp.empty());
    SdpParseError error;
    auto desc = Parse(sdp, fixture.type, &error);
    ASSERT_TRUE(desc) << error.line << ": " << error.description;
    ASSERT_EQ(2u, desc->number_of_mediasections());
    // The content names are the mid values, here the texts "0" and "1". That is why the transport
    // of the video section is looked up by "1" further down.
    EXPECT_EQ("0", desc->description()->contents()[0].name);
    EXPECT_EQ("1", desc->description()->contents()[1].name);
    EXPECT_TRUE(desc->description()->extmap_allow_mixed());
    const MediaContentDescription* audio = Media(*desc, 0);
    EXPECT_EQ(fixture.audio_direction, audio->direction());
    const SdpCodec* opus = audio->FindCodecByName(cricket::kOpusCodecName);
    ASSERT_TRUE(opus);
    EXPECT_EQ(2u, opus->channels);
    const SdpCodec* red = audio->FindCodecByName(cricket::kRedCodecName);
    ASSERT_TRUE(red);
    std::string red_fmtp;
    EXPECT_TRUE(red->GetParam("", &red_fmtp));
    EXPECT_EQ("111/111", red_fmtp);
    // No other codec may take the place of payload type 0 here: in these fixtures it really is
    // PCMU, unlike in the server dialect.
    const SdpCodec* pcmu = audio->FindCodecById(0);
    ASSERT_TRUE(pcmu);
    EXPECT_EQ("PCMU", pcmu->name);
    EXPECT_EQ(fixture.audio_streams, audio->streams().size());

    const MediaContentDescription* video = Media(*desc, 1);
    int h264_count = 0;
    for (const SdpCodec& codec : video->codecs()) {
      if (codec.IsNamed(cricket::kH264CodecName))
        ++h264_count;
      if (codec.IsRtx()) {
        // Starting from -1, which is no payload type, makes the lookup below fail too if apt
        // cannot be read.
        int apt = -1;
        EXPECT_TRUE(
            codec.GetParam(cricket::kCodecParamAssociatedPayloadType, &apt));
        // Every RTX codec has to point at a codec in the same section, whatever payload numbers
        // the fixture uses.
        EXPECT_TRUE(video->FindCodecById(apt)) << codec.ToString();
      }
    }
    EXPECT_GT(h264_count, 0);
    const cricket::TransportInfo* transport =
        desc->description()->GetTransportInfoByName("1");
    ASSERT_TRUE(transport);
    EXPECT_EQ(fixture.role, transport->description.connection_role);
    EXPECT_EQ("sha-256", transport->description.fingerprint.algorithm);
    EXPECT_FALSE(transport->description.ice_pwd.empty());
  }

  // The descriptions parsed in the loop are gone by now, so the offer is parsed again for checks
  // that hold for it alone.
  auto offer =
      Parse(ReadFixture("chromium_offer.sdp"), SdpType::kOffer, nullptr);
  ASSERT_TRUE(offer);
  // Unified Plan senders: the track id comes from the media-level a=msid.
  const StreamParams& video_sender = Media(*offer, 1)->streams().at(0);
  // One SSRC for the media and one for its retransmissions, tied together by the FID group checked
  // next.
  EXPECT_EQ(2u, video_sender.ssrcs.size());
  EXPECT_TRUE(video_sender.has_ssrc_group(cricket::kFidSsrcGroupSemantics));
  EXPECT_FALSE(video_sender.id.empty());
  // Audio and video name the same stream id, which is what lets a receiver put the two tracks into
  // one stream.
  EXPECT_EQ(Media(*offer, 0)->streams()[0].first_stream_id(),
            video_sender.first_stream_id());
  // The count is asserted because the line after it reads the candidate at index 2.
  ASSERT_EQ(4u, offer->candidates(0)->count());
  const cricket::Candidate& tcp = offer->candidates(0)->at(2)->candidate();
  EXPECT_TRUE(tcp.is_tcp());
  EXPECT_EQ("active", tcp.tcptype());
  // An active TCP candidate only opens connections, so it carries the placeholder port 9
  // (discard), not a port that listens.
  EXPECT_EQ(9, tcp.port());
  EXPECT_EQ(1, tcp.network_id());
}

TEST(WebRtcSdpTest, RoundTripsThroughTheWriter) {
  // The dialect uses LF line ends, clamped priorities and stray semicolons, so its first writing
  // differs from the input and only the parsed forms can match.
  ExpectRoundTrip(kServerDialect, SdpType::kOffer);
  ExpectRoundTrip(ReadFixture("chromium_offer.sdp"), SdpType::kOffer);
  ExpectRoundTrip(ReadFixture("chromium_answer.sdp"), SdpType::kAnswer);
  // A data section, a rejected bundle-only section without mid, b=AS,
  // feedback for every payload type and an extmap with a direction.
  ExpectRoundTrip(
      "v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n"
      "a=group:BUNDLE a d\r\n"
      "m=audio 9 UDP/TLS/RTP/SAVPF 111 0\r\nc=IN IP4 0.0.0.0\r\n"
      "b=AS:64\r\na=mid:a\r\na=recvonly\r\na=rtcp-mux\r\n"
      "a=setup:active\r\na=rtpmap:111 opus/48000/2\r\n"
      "a=rtcp-fb:* nack\r\na=extmap:2/sendonly urn:x\r\n"
      "m=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\n"
      "c=IN IP4 0.0.0.0\r\na=mid:d\r\na=sctp-port:5000\r\n"
      "m=video 0 RTP/AVPF 96\r\na=bundle-only\r\n",
      SdpType::kOffer);
  // Senders named by label alone, or by nothing but their SSRC.
  ExpectRoundTrip(
      "v=0\no=- 1 1 IN IP4 0.0.0.0\nm=video 9 RTP/SAVPF 96\n"
      "a=ssrc:5 label:x\na=ssrc:5 cname:c\na=ssrc:6 cname:d\n"
      "a=ssrc-group:FID 5 7\n",
      SdpType::kOffer);
}

// Port 0 rejects a section unless it is bundle-only inside the BUNDLE
// group; such a section is written back with port 0 and bundle-only.
TEST(WebRtcSdpTest, BundleOnlySectionInTheGroupIsNotRejected) {
  struct Case {
    const char* group;
    const char* port;
    bool bundle_only;
    bool rejected;
  };
  // The first row is the only one where port 0 is not a rejection: the section is bundle-only and
  // its mid "a" is in the group. Rows two to four each break that, by leaving "a" out of the
  // group, by having no group or by dropping a=bundle-only. The last row is an ordinary section
  // with a real port.
  const Case cases[] = {
      {"a=group:BUNDLE v a\r\n", "0", true, false},
      {"a=group:BUNDLE v\r\n", "0", true, true},
      {"", "0", true, true},
      {"a=group:BUNDLE v a\r\n", "0", false, true},
      {"a=group:BUNDLE v a\r\n", "9", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.group) + c.port);
    // The video section comes first, always on port 9 and with the ICE credentials; the audio
    // section under test is therefore contents()[1].
    const std::string sdp =
        std::string("v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n") +
        c.group +
        "m=video 9 UDP/TLS/RTP/SAVPF 96\r\na=mid:v\r\n"
        "a=ice-ufrag:abcd\r\na=ice-pwd:abcdefghijklmnopqrstuvwx\r\n"
        "a=rtpmap:96 VP8/90000\r\n"
        "m=audio " +
        c.port + " UDP/TLS/RTP/SAVPF 111\r\na=mid:a\r\n" +
        (c.bundle_only ? "a=bundle-only\r\n" : "") +
        "a=rtpmap:111 opus/48000/2\r\n";
    SdpParseError error;
    std::unique_ptr<SessionDescriptionInterface> desc =
        Parse(sdp, SdpType::kOffer, &error);
    ASSERT_TRUE(desc) << error.description;
    const ContentInfo& audio = desc->description()->contents()[1];
    EXPECT_EQ(c.rejected, audio.rejected);
    std::string written;
    ASSERT_TRUE(desc->ToString(&written));
    // The port is written as it was read, even in the row where the section has port 0 but is not
    // rejected. The trailing space makes the match cover the whole port number.
    EXPECT_NE(std::string::npos,
              written.find(std::string("m=audio ") + c.port + " "));
  }
}

// Builds a description by hand, with no parser involved, and compares the entire text, so the
// order of the written lines is part of what is tested.
TEST(WebRtcSdpTest, WritesPlanBSendersWithTheirGroups) {
  auto description = std::make_unique<cricket::SessionDescription>();
  auto video =
      std::make_unique<MediaContentDescription>(cricket::MEDIA_TYPE_VIDEO);
  SdpCodec vp8;
  vp8.id = 96;
  vp8.name = "VP8";
  vp8.clockrate = 90000;
  // The first entry has no second part and must be written as "nack" with nothing after it; the
  // second becomes "nack pli".
  vp8.feedback_params = {{"nack", ""}, {"nack", "pli"}};
  video->AddCodec(vp8);
  video->set_rtcp_mux(true);
  StreamParams sender;
  sender.id = "3";
  sender.stream_ids = {"LocalStream"};
  sender.cname = "cname1";
  sender.ssrcs = {1, 2, 3};
  // The SIM group lists the same three SSRCs as the sender. It is written once, ahead of the
  // a=ssrc lines.
  sender.ssrc_groups.emplace_back(cricket::kSimSsrcGroupSemantics,
                                  std::vector<uint32_t>{1, 2, 3});
  video->AddStream(sender);
  // The section is moved into the description, so `video` is null from here on and must be
  // complete before this call.
  description->AddContent("video", std::move(video));
  cricket::ContentGroup bundle(cricket::kBundleGroupSemantics);
  bundle.content_names = {"video"};
  description->AddGroup(bundle);
  // The transport is tied to its section only by the name "video", which has to match the name
  // given to AddContent and the one in the BUNDLE group.
  cricket::TransportDescription transport;
  transport.ice_ufrag = "ufrg";
  transport.ice_pwd = "0123456789abcdefghijklmn";
  transport.connection_role = cricket::ConnectionRole::kActpass;
  transport.fingerprint = {"sha-256", "01:02"};
  description->AddTransportInfo({"video", transport});

  // The description's ownership passes on here. The id and version are given as text and appear
  // unchanged in the o= line.
  auto jdesc = CreateSessionDescription(SdpType::kOffer, "123", "7",
                                        std::move(description));
  ASSERT_TRUE(jdesc);
  std::string sdp;
  ASSERT_TRUE(jdesc->ToString(&sdp));
  // The test sets neither a direction nor a protocol, so a=sendrecv and UDP/TLS/RTP/SAVPF are the
  // defaults. Each of the three SSRCs repeats the sender's cname, msid, mslabel and label, which
  // gives twelve a=ssrc lines.
  EXPECT_EQ(
      "v=0\r\n"
      "o=- 123 7 IN IP4 127.0.0.1\r\n"
      "s=-\r\n"
      "t=0 0\r\n"
      "a=group:BUNDLE video\r\n"
      "a=msid-semantic: WMS LocalStream\r\n"
      "m=video 9 UDP/TLS/RTP/SAVPF 96\r\n"
      "c=IN IP4 0.0.0.0\r\n"
      "a=rtcp:9 IN IP4 0.0.0.0\r\n"
      "a=ice-ufrag:ufrg\r\n"
      "a=ice-pwd:0123456789abcdefghijklmn\r\n"
      "a=fingerprint:sha-256 01:02\r\n"
      "a=setup:actpass\r\n"
      "a=mid:video\r\n"
      "a=sendrecv\r\n"
      "a=rtcp-mux\r\n"
      "a=rtpmap:96 VP8/90000\r\n"
      "a=rtcp-fb:96 nack\r\n"
      "a=rtcp-fb:96 nack pli\r\n"
      "a=ssrc-group:SIM 1 2 3\r\n"
      "a=ssrc:1 cname:cname1\r\n"
      "a=ssrc:1 msid:LocalStream 3\r\n"
      "a=ssrc:1 mslabel:LocalStream\r\n"
      "a=ssrc:1 label:3\r\n"
      "a=ssrc:2 cname:cname1\r\n"
      "a=ssrc:2 msid:LocalStream 3\r\n"
      "a=ssrc:2 mslabel:LocalStream\r\n"
      "a=ssrc:2 label:3\r\n"
      "a=ssrc:3 cname:cname1\r\n"
      "a=ssrc:3 msid:LocalStream 3\r\n"
      "a=ssrc:3 mslabel:LocalStream\r\n"
      "a=ssrc:3 label:3\r\n",
      sdp);
}

TEST(WebRtcSdpTest, RefusesMalformedDescriptions) {
  // Both prefixes are well formed, so in the rows that use them the line reported must be one of
  // those appended.
  const std::string kHead = "v=0\no=- 1 2 IN IP4 0.0.0.0\ns=-\nt=0 0\n";
  const std::string kAudio = "m=audio 9 RTP/SAVPF 111\n";
  struct Case {
    std::string sdp;
    std::string bad_line;
  };
  // Each row pairs the input with the line the error must quote, without its line end. Several
  // values sit just past a limit: payload type 128 does not fit in seven bits, SSRC 4294967296 is
  // 2^32, and port 65536 is one above the largest. A missing o= line shows up only at the m= line
  // that follows, and a repeated mid is reported at its second use.
  const Case kCases[] = {
      {"", ""},
      {"o=- 1 2 IN IP4 0.0.0.0\n", "o=- 1 2 IN IP4 0.0.0.0"},
      {"v=1\n", "v=1"},
      {"v=0\ns=-\nm=audio 9 RTP/SAVPF 0\n", "m=audio 9 RTP/SAVPF 0"},
      {"v=0\no=- 1 2\n", "o=- 1 2"},
      {kHead + "garbage\n", "garbage"},
      {kHead + "A=foo\n", "A=foo"},
      {kHead + "m=audio 9\n", "m=audio 9"},
      {kHead + "m=text 9 RTP/AVP 0\n", "m=text 9 RTP/AVP 0"},
      {kHead + "m=audio 70000 RTP/SAVPF 111\n", "m=audio 70000 RTP/SAVPF 111"},
      {kHead + "m=audio 9 RTP/SAVPF 128\n", "m=audio 9 RTP/SAVPF 128"},
      {kHead + "m=audio 9 RTP/SAVPF opus\n", "m=audio 9 RTP/SAVPF opus"},
      {kHead + kAudio + "a=rtpmap:111 opus\n", "a=rtpmap:111 opus"},
      {kHead + kAudio + "a=rtpmap:111 opus/x/2\n", "a=rtpmap:111 opus/x/2"},
      {kHead + kAudio + "a=rtpmap:111 opus/48000/x\n",
       "a=rtpmap:111 opus/48000/x"},
      {kHead + kAudio + "a=fmtp:abc x=1\n", "a=fmtp:abc x=1"},
      {kHead + kAudio + "a=rtcp-fb:111\n", "a=rtcp-fb:111"},
      {kHead + kAudio + "a=extmap:0 urn:x\n", "a=extmap:0 urn:x"},
      {kHead + kAudio + "a=ssrc:4294967296 cname:x\n",
       "a=ssrc:4294967296 cname:x"},
      {kHead + kAudio + "a=ssrc:12\n", "a=ssrc:12"},
      {kHead + kAudio + "a=ssrc-group:FID 1 x\n", "a=ssrc-group:FID 1 x"},
      {kHead + kAudio + "a=setup:sideways\n", "a=setup:sideways"},
      {kHead + kAudio + "a=fingerprint:sha-256\n", "a=fingerprint:sha-256"},
      {kHead + kAudio + "a=candidate:1 1 udp 1 1.2.3.4 5 host\n",
       "a=candidate:1 1 udp 1 1.2.3.4 5 host"},
      {kHead + kAudio + "a=candidate:1 0 udp 1 1.2.3.4 5 typ host\n",
       "a=candidate:1 0 udp 1 1.2.3.4 5 typ host"},
      {kHead + kAudio + "a=candidate:1 1 udp x 1.2.3.4 5 typ host\n",
       "a=candidate:1 1 udp x 1.2.3.4 5 typ host"},
      {kHead + kAudio + "a=candidate:1 1 udp 1 1.2.3.4 65536 typ host\n",
       "a=candidate:1 1 udp 1 1.2.3.4 65536 typ host"},
      {kHead + kAudio + "a=mid:a\n" + kAudio + "a=mid:a\n", "a=mid:a"},
      {kHead + kAudio + "a=mid:\n", "a=mid:"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.sdp);
    // A fresh error for each row means that a description left by an earlier row cannot satisfy
    // the check below.
    SdpParseError error;
    EXPECT_FALSE(Parse(c.sdp, SdpType::kOffer, &error));
    EXPECT_EQ(c.bad_line, error.line);
    EXPECT_FALSE(error.description.empty());
  }
  SdpParseError error;
  // This overload takes the type as text; a type it does not accept must give null and a reason,
  // just as bad SDP does.
  EXPECT_EQ(nullptr, CreateSessionDescription("rollback", kHead, &error));
  EXPECT_FALSE(error.description.empty());
}

// A description may hold at most 512 m= sections and 1024 candidates; the
// error names the bound on the first line past it.
TEST(WebRtcSdpTest, BoundsWhatADescriptionHolds) {
  const std::string kHead = "v=0\no=- 1 2 IN IP4 0.0.0.0\ns=-\nt=0 0\n";
  // Each section gets its own mid, from "0" up to count - 1. Repeated mids are refused in their
  // own right and would hide the limit being tested.
  auto sections = [&](int count) {
    std::string sdp = kHead;
    for (int i = 0; i < count; ++i)
      sdp += "m=audio 9 RTP/SAVPF 111\na=mid:" + std::to_string(i) + "\n";
    return sdp;
  };
  // Each candidate gets its own port, because equivalent candidates are stored only once and the
  // count would never reach the limit. Ports start at 1, so the 1025th candidate has port 1025,
  // the one expected in the error line below.
  auto candidates = [&](int count) {
    std::string sdp = kHead + "m=audio 9 RTP/SAVPF 111\n";
    for (int i = 0; i < count; ++i) {
      sdp += "a=candidate:1 1 udp 1 127.0.0.1 " + std::to_string(1 + i) +
             " typ host\n";
    }
    return sdp;
  };
  SdpParseError error;
  auto most = Parse(sections(512), SdpType::kOffer, &error);
  ASSERT_TRUE(most) << error.description;
  // Exactly 512 sections must still pass; the next call adds one more to show that the limit is
  // inclusive.
  EXPECT_EQ(512u, most->number_of_mediasections());
  EXPECT_FALSE(Parse(sections(513), SdpType::kOffer, &error));
  // All the m= lines read the same, so this text cannot tell which section was refused. The
  // description checked next is what ties the failure to the limit.
  EXPECT_EQ("m=audio 9 RTP/SAVPF 111", error.line);
  EXPECT_EQ("Too many m= sections: at most 512.", error.description);

  auto all = Parse(candidates(1024), SdpType::kOffer, &error);
  ASSERT_TRUE(all) << error.description;
  EXPECT_EQ(1024u, all->candidates(0)->count());
  EXPECT_FALSE(Parse(candidates(1025), SdpType::kOffer, &error));
  EXPECT_EQ("a=candidate:1 1 udp 1 127.0.0.1 1025 typ host", error.line);
  EXPECT_EQ("Too many candidates: at most 1024 in a description.",
            error.description);
}

// Candidates that differ only where equivalence does not look are one.
TEST(WebRtcSdpTest, EquivalentCandidatesAreStoredOnce) {
  auto desc = Parse(kServerDialect, SdpType::kOffer, nullptr);
  ASSERT_TRUE(desc);
  const size_t before = desc->candidates(0)->count();
  // The rows build on each other, so their order matters. The second repeats the first with
  // another foundation, priority, generation and protocol case, and is not stored again. The
  // others each differ from the first in one thing that does count: the port, the component or the
  // ufrag.
  struct Case {
    const char* text;
    bool added;
  } kCases[] = {
      {"candidate:7 1 udp 5 127.0.0.1 50001 typ host", true},
      {"candidate:8 1 UDP 9 127.0.0.1 50001 typ host generation 3", false},
      {"candidate:7 1 udp 5 127.0.0.1 50002 typ host", true},
      {"candidate:7 2 udp 5 127.0.0.1 50001 typ host", true},
      {"candidate:7 1 udp 5 127.0.0.1 50001 typ host ufrag other", true},
  };
  size_t expected = before;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    JsepIceCandidate candidate("", 0);
    ASSERT_TRUE(candidate.Initialize(c.text, nullptr));
    // Adding an equivalent candidate still reports success; only the count shows that nothing new
    // was stored.
    EXPECT_TRUE(desc->AddCandidate(&candidate));
    expected += c.added ? 1 : 0;
    EXPECT_EQ(expected, desc->candidates(0)->count());
    // After a row that stored nothing, the last entry is still the one from an earlier row, and it
    // too must be found.
    EXPECT_TRUE(desc->candidates(0)->HasCandidate(
        desc->candidates(0)->at(desc->candidates(0)->count() - 1)));
  }
}

TEST(WebRtcSdpTest, CandidatesParseAndWrite) {
  struct Case {
    const char* text;
    const char* written;  // Null: refused.
  };
  // The written form is normalized. An "a=" prefix and a trailing CRLF are accepted but not
  // written, "generation 0" is added when absent, unknown extensions are dropped and priority -1
  // becomes 0. The last three rows fail on a port that is not a number, a wrong prefix and a
  // missing body.
  const Case kCases[] = {
      {"candidate:1 1 udp 2130706431 127.0.0.1 40000 typ host",
       "candidate:1 1 udp 2130706431 127.0.0.1 40000 typ host generation 0"},
      {"a=candidate:2 1 tcp 1518214911 192.0.2.2 9 typ host tcptype active "
       "generation 0 network-id 1\r\n",
       "candidate:2 1 tcp 1518214911 192.0.2.2 9 typ host tcptype active "
       "generation 0 network-id 1"},
      {"candidate:3 2 udp 100 10.0.0.1 5000 typ srflx raddr 192.168.1.2 "
       "rport 6000 generation 2 ufrag abcd unknown-ext 7",
       "candidate:3 2 udp 100 10.0.0.1 5000 typ srflx raddr 192.168.1.2 rport "
       "6000 generation 2 ufrag abcd"},
      {"candidate:4 1 udp -1 ::1 1 typ host",
       "candidate:4 1 udp 0 ::1 1 typ host generation 0"},
      {"candidate:5 1 udp 1 1.1.1.1 1 typ host rport x", nullptr},
      {"cand:5 1 udp 1 1.1.1.1 1 typ host", nullptr},
      {"candidate:", nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    SdpParseError error;
    std::unique_ptr<IceCandidateInterface> candidate(
        CreateIceCandidate("audio", 0, c.text, &error));
    // A refused text must give both a null candidate and a reason; there is nothing to write, so
    // the row ends here.
    if (!c.written) {
      EXPECT_FALSE(candidate);
      EXPECT_FALSE(error.description.empty());
      continue;
    }
    ASSERT_TRUE(candidate) << error.description;
    std::string written;
    ASSERT_TRUE(candidate->ToString(&written));
    EXPECT_EQ(c.written, written);
  }
}

TEST(WebRtcSdpTest, AddCandidateFindsItsSectionOnce) {
  auto desc = Parse(kServerDialect, SdpType::kOffer, nullptr);
  ASSERT_TRUE(desc);
  // The index -1 matches no section, so only the mid can lead to the right one.
  JsepIceCandidate by_mid("video", -1);
  ASSERT_TRUE(by_mid.Initialize("candidate:9 1 udp 5 127.0.0.1 50000 typ host",
                                nullptr));
  EXPECT_TRUE(desc->AddCandidate(&by_mid));
  EXPECT_TRUE(desc->AddCandidate(&by_mid));
  // The video section starts with one candidate. Both calls succeed, but the second stores
  // nothing, so the count goes from 1 to 2 and not to 3.
  EXPECT_EQ(2u, desc->candidates(1)->count());
  // The candidate text had no ufrag; adding it to the section fills in the section's own.
  EXPECT_EQ("su", desc->candidates(1)->at(1)->candidate().username());

  // The same candidate now goes to section 0 by index. Its port 50000 matches none of the three
  // candidates there, so the count becomes 4.
  JsepIceCandidate by_index("", 0, by_mid.candidate());
  EXPECT_TRUE(desc->AddCandidate(&by_index));
  EXPECT_EQ(4u, desc->candidates(0)->count());

  // Neither the mid "data" nor the index 5 fits a description with two sections, so the candidate
  // has to be turned down.
  JsepIceCandidate nowhere("data", 5, by_mid.candidate());
  EXPECT_FALSE(desc->AddCandidate(&nowhere));
  // The valid indexes are 0 and 1; one past the end gives null.
  EXPECT_EQ(nullptr, desc->candidates(2));
}

}  // namespace
}  // namespace webrtc
