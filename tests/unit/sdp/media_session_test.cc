/*
 * Checks the offers and answers built by MediaSessionDescriptionFactory: codecs, SSRCs,
 * directions, ICE credentials and BUNDLE groups. Helpers make the capabilities and senders, the
 * factory turns them into a description, and several tests send it through WriteAndParse(), so
 * that what they inspect has survived being written as SDP. The tests on credentials instead pass
 * one description to the next call as the previous one and compare the two. CodecsMatch(), on
 * which answers depend, has a table of its own at the end.
 */
#include "pc/media_session.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "api/jsep.h"
#include "gtest/gtest.h"
#include "pc/session_description.h"
#include "src/signal/sdp_synthesis.h"
#include "tests/unit/sdp/log_collector.h"

namespace cricket {
namespace {

using webrtc::RtpTransceiverDirection;

// The id is the payload type. Video codecs pass 0 for channels, and parameters or feedback left
// out stay empty.
SdpCodec Codec(int id,
               const std::string& name,
               int clockrate,
               size_t channels,
               std::map<std::string, std::string> params = {},
               std::vector<FeedbackParam> feedback = {}) {
  SdpCodec codec;
  codec.id = id;
  codec.name = name;
  codec.clockrate = clockrate;
  codec.channels = channels;
  codec.params = std::move(params);
  codec.feedback_params = std::move(feedback);
  return codec;
}

// Each entry is a type with an optional subtype, so plain "nack" and "nack pli" are separate
// abilities and are negotiated separately.
const std::vector<FeedbackParam> kVideoFeedback = {{"goog-remb", ""},
                                                   {"transport-cc", ""},
                                                   {"ccm", "fir"},
                                                   {"nack", ""},
                                                   {"nack", "pli"}};

// The local side of each negotiation. The payload types and extension ids here are those the kit
// would offer; the subscribe test uses other numbers to show that an answer takes over the
// offer's. The rtx entry is tied to H264 by its apt value 96, so the two numbers must change
// together.
MediaCapabilities Capabilities(bool rsfec) {
  MediaCapabilities caps;
  caps.audio_codecs = {
      Codec(111, "opus", 48000, 2, {{"minptime", "10"}, {"useinbandfec", "1"}},
            {{"transport-cc", ""}}),
      Codec(63, "red", 48000, 2, {{"", "111/111"}})};
  caps.video_codecs = {Codec(96, "H264", 90000, 0,
                             {{"level-asymmetry-allowed", "1"},
                              {"packetization-mode", "1"},
                              {"profile-level-id", "42e01f"}},
                             kVideoFeedback),
                       Codec(97, "rtx", 90000, 0, {{"apt", "96"}})};
  // Without this codec the factory has no reason to create a FEC-FR SSRC, so the flag switches
  // both the codec and the extra SSRC in the offer tests.
  if (rsfec) {
    caps.video_codecs.push_back(
        Codec(99, "rsfec-01", 90000, 0, {},
              {{"goog-remb", ""}, {"transport-cc", ""}}));
  }
  caps.audio_extensions = {{"urn:ietf:params:rtp-hdrext:ssrc-audio-level", 1}};
  caps.video_extensions = {
      {"http://www.webrtc.org/experiments/rtp-hdrext/abs-send-time", 3},
      {"urn:3gpp:video-orientation", 4}};
  return caps;
}

// Returns a new factory at each call. A test that makes several offers in a row keeps one in a
// variable and links the offers by passing the previous one.
MediaSessionDescriptionFactory Factory(bool rsfec) {
  MediaSessionDescriptionFactory factory(Capabilities(rsfec));
  factory.set_fingerprint({"sha-256", "AB:CD"});
  return factory;
}

// No SSRCs are set, which leaves it to the factory to generate them. All senders share one stream
// id, the one expected in the msid-semantic line.
SenderOptions Sender(MediaType type, const std::string& id, int layers = 1) {
  SenderOptions sender;
  sender.type = type;
  sender.track_id = id;
  sender.stream_id = "LocalStream";
  sender.num_sim_layers = layers;
  return sender;
}

// Writes `desc` as the kit does and parses the text again, as the other side
// (and the kit itself, on the local set) will.
std::unique_ptr<webrtc::SessionDescriptionInterface> WriteAndParse(
    std::unique_ptr<SessionDescription> desc,
    webrtc::SdpType type,
    std::string* text = nullptr) {
  // Takes over the description; only the parsed copy is left afterwards, so a test that needs the
  // original must not use this helper.
  auto jdesc = webrtc::CreateSessionDescription(type, "4611686018427387904",
                                                "2", std::move(desc));
  std::string sdp;
  // ASSERT macros need a function returning void, so failures here are only recorded and null may
  // be returned. Callers therefore assert the result before using it.
  EXPECT_TRUE(jdesc && jdesc->ToString(&sdp));
  if (text)
    *text = sdp;
  webrtc::SdpParseError error;
  auto parsed = webrtc::CreateSessionDescription(type, sdp, &error);
  EXPECT_TRUE(parsed) << error.line << ": " << error.description << "\n" << sdp;
  return parsed;
}

// Searched for word for word in the log, so it must match the logged message exactly, grammar
// included.
constexpr char kFlexfecWarning[] =
    "Our FlexFEC implementation only supports protecting a single media "
    "streams. This session has multiple media streams however, so no FlexFEC "
    "SSRC will be generated.";

// Runs 0, 1 and 3 video layers with and without the FEC codec. One layer with FEC gets a FEC-FR
// SSRC; three layers get none and cause the warning, since only a single media stream can be
// protected; without video there is neither.
TEST(MediaSessionTest, OffersSimulcastLayersWithRtxAndFec) {
  struct Case {
    int layers;  // 0: no video track.
    bool rsfec;
    size_t primaries;
    bool fec_fr;
    bool warning;
  };
  const Case kCases[] = {
      {0, false, 0, false, false}, {0, true, 0, false, false},
      {1, false, 1, false, false}, {1, true, 1, true, false},
      {3, false, 3, false, false}, {3, true, 3, false, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message()
                 << c.layers << " layers, rsfec " << c.rsfec);
    MediaSessionOptions options;
    options.senders.push_back(Sender(MEDIA_TYPE_AUDIO, "1"));
    if (c.layers > 0)
      options.senders.push_back(Sender(MEDIA_TYPE_VIDEO, "2", c.layers));
    // Must exist before CreateOffer() runs to catch its warning. Being local to the loop, it holds
    // the lines of one case only.
    LogCollector log;
    std::string text;
    auto offer = WriteAndParse(Factory(c.rsfec).CreateOffer(options, nullptr),
                               webrtc::SdpType::kOffer, &text);
    ASSERT_TRUE(offer);
    EXPECT_EQ(c.warning, log.text().find(kFlexfecWarning) != std::string::npos);

    const SessionDescription& desc = *offer->description();
    // Both sections are offered even without a video track, with audio first, so the indexes used
    // below hold in every case.
    ASSERT_EQ(2u, desc.contents().size());
    EXPECT_EQ("audio", desc.contents()[0].name);
    EXPECT_EQ("video", desc.contents()[1].name);
    const ContentGroup* bundle = desc.GetGroupByName(kBundleGroupSemantics);
    ASSERT_TRUE(bundle);
    EXPECT_EQ((std::vector<std::string>{"audio", "video"}),
              bundle->content_names);
    EXPECT_NE(std::string::npos, text.find("a=msid-semantic: WMS LocalStream"));

    const MediaContentDescription* audio =
        desc.contents()[0].media_description();
    EXPECT_EQ(RtpTransceiverDirection::kSendRecv, audio->direction());
    ASSERT_EQ(1u, audio->streams().size());
    EXPECT_EQ(1u, audio->streams()[0].ssrcs.size());
    EXPECT_TRUE(audio->streams()[0].ssrc_groups.empty());

    const MediaContentDescription* video =
        desc.contents()[1].media_description();
    EXPECT_EQ(c.rsfec, video->FindCodecByName(kRsfecCodecName) != nullptr);
    EXPECT_TRUE(video->rtcp_mux());
    // With nothing to send, the section is still offered for receiving, and the SSRC checks
    // further down have no stream to look at.
    if (c.layers == 0) {
      EXPECT_EQ(RtpTransceiverDirection::kRecvOnly, video->direction());
      EXPECT_TRUE(video->streams().empty());
      continue;
    }
    EXPECT_EQ(RtpTransceiverDirection::kSendRecv, video->direction());
    ASSERT_EQ(1u, video->streams().size());
    const StreamParams& stream = video->streams()[0];
    EXPECT_EQ("2", stream.id);
    EXPECT_EQ("LocalStream", stream.first_stream_id());
    // The common cname tells the receiver that audio and video come from one source and can be
    // synchronised.
    EXPECT_EQ(audio->streams()[0].cname, stream.cname);
    std::vector<uint32_t> primaries = stream.GetPrimarySsrcs();
    ASSERT_EQ(c.primaries, primaries.size());
    // A SIM group lists the layers of one track, so it appears only when there are at least two.
    EXPECT_EQ(c.primaries > 1, stream.has_ssrc_group(kSimSsrcGroupSemantics));
    // A set drops duplicates, so its size equals the number of SSRCs only if all differ. For three
    // layers that is 6 for video plus 1 for audio, 7 in total.
    std::set<uint32_t> distinct(stream.ssrcs.begin(), stream.ssrcs.end());
    distinct.insert(audio->streams()[0].ssrcs[0]);
    EXPECT_EQ(stream.ssrcs.size() + 1, distinct.size());
    // Every layer, not just the first, needs a retransmission partner of its own in a FID group.
    for (uint32_t primary : primaries) {
      uint32_t rtx = 0;
      EXPECT_TRUE(stream.GetFidSsrc(primary, &rtx));
    }
    uint32_t fec = 0;
    EXPECT_EQ(c.fec_fr, stream.GetFecFrSsrc(primaries[0], &fec));
    // Two SSRCs per layer and one for FEC: 1 layer with FEC gives 3, and 3 layers give 6.
    EXPECT_EQ(primaries.size() * 2 + (c.fec_fr ? 1 : 0), stream.ssrcs.size());
    if (c.fec_fr) {
      // Order matters in the group line: the protected SSRC comes first and the FEC one after it.
      EXPECT_NE(
          std::string::npos,
          text.find("a=ssrc-group:FEC-FR " + std::to_string(primaries[0]) +
                    " " + std::to_string(fec) + "\r\n"));
    }
  }
}

TEST(MediaSessionTest, GivenSsrcsAreUsedAsTheyAre) {
  MediaSessionOptions options;
  SenderOptions video = Sender(MEDIA_TYPE_VIDEO, "7");
  // SSRCs already chosen must pass through unchanged, in the order primary, retransmission, FEC.
  // The factory has to know the FEC codec for the last one to be used.
  video.ssrcs = {100};
  video.rtx_ssrcs = {101};
  video.fec_fr_ssrc = 102;
  options.senders.push_back(video);
  options.cname = "cname";
  auto offer = WriteAndParse(Factory(true).CreateOffer(options, nullptr),
                             webrtc::SdpType::kOffer);
  ASSERT_TRUE(offer);
  // Video is at index 1 although no audio sender was added, because the audio section is offered
  // anyway.
  const StreamParams& stream =
      offer->description()->contents()[1].media_description()->streams()[0];
  EXPECT_EQ((std::vector<uint32_t>{100, 101, 102}), stream.ssrcs);
  EXPECT_EQ("cname", stream.cname);
  uint32_t partner = 0;
  EXPECT_TRUE(stream.GetFidSsrc(100, &partner));
  EXPECT_EQ(101u, partner);
  EXPECT_TRUE(stream.GetFecFrSsrc(100, &partner));
  EXPECT_EQ(102u, partner);
}

TEST(MediaSessionTest, LaterOffersKeepCredentialsAndSsrcsUntilAnIceRestart) {
  MediaSessionDescriptionFactory factory = Factory(true);
  MediaSessionOptions options;
  options.senders.push_back(Sender(MEDIA_TYPE_VIDEO, "v"));
  auto first = factory.CreateOffer(options, nullptr);
  // A reference into the first offer, which therefore has to stay alive while later offers are
  // compared with it.
  const TransportDescription& first_transport =
      first->GetTransportInfoByName("video")->description;
  EXPECT_EQ(4u, first_transport.ice_ufrag.size());
  EXPECT_EQ(24u, first_transport.ice_pwd.size());
  // An offer leaves the DTLS role open; the answer picks it.
  EXPECT_EQ(ConnectionRole::kActpass, first_transport.connection_role);
  EXPECT_EQ("AB:CD", first_transport.fingerprint.value);

  // Adding a track to a running session must not disturb the existing one: the video transport and
  // all its SSRCs stay as they were, and the new audio stream takes an SSRC that the video stream
  // does not use but shares its cname.
  options.senders.push_back(Sender(MEDIA_TYPE_AUDIO, "a"));
  auto second = factory.CreateOffer(options, first.get());
  EXPECT_EQ(first_transport.ice_ufrag,
            second->GetTransportInfoByName("video")->description.ice_ufrag);
  EXPECT_EQ(first_transport.ice_pwd,
            second->GetTransportInfoByName("video")->description.ice_pwd);
  const StreamParams& kept =
      second->GetMediaDescriptionByName("video")->streams()[0];
  EXPECT_EQ(first->GetMediaDescriptionByName("video")->streams()[0], kept);
  const StreamParams& added =
      second->GetMediaDescriptionByName("audio")->streams()[0];
  EXPECT_FALSE(kept.has_ssrc(added.first_ssrc()));
  EXPECT_EQ(kept.cname, added.cname);

  // A restart renews both the ufrag and the password of each section, while the media streams stay
  // the same, as the check after the loop shows.
  options.ice_restart = true;
  auto restarted = factory.CreateOffer(options, second.get());
  for (const char* mid : {"audio", "video"}) {
    const TransportDescription& old_transport =
        second->GetTransportInfoByName(mid)->description;
    const TransportDescription& new_transport =
        restarted->GetTransportInfoByName(mid)->description;
    EXPECT_NE(old_transport.ice_ufrag, new_transport.ice_ufrag);
    EXPECT_NE(old_transport.ice_pwd, new_transport.ice_pwd);
  }
  EXPECT_EQ(kept, restarted->GetMediaDescriptionByName("video")->streams()[0]);

  // A track that went away leaves its section receiving only.
  options.senders.clear();
  // The section itself stays in the offer, without streams.
  auto without_tracks = factory.CreateOffer(options, restarted.get());
  EXPECT_TRUE(
      without_tracks->GetMediaDescriptionByName("video")->streams().empty());
  EXPECT_EQ(RtpTransceiverDirection::kRecvOnly,
            without_tracks->GetMediaDescriptionByName("video")->direction());
}

// BUNDLE sections share one transport, so offer and answer give every
// section the same ICE credentials, and a section added later takes them too.
TEST(MediaSessionTest, BundledSectionsShareOneSetOfCredentials) {
  MediaSessionDescriptionFactory factory = Factory(false);
  MediaSessionOptions options;
  options.bundle_enabled = true;
  options.senders.push_back(Sender(MEDIA_TYPE_VIDEO, "v"));
  auto first = factory.CreateOffer(options, nullptr);
  // A copy, so it does not depend on the first offer staying alive.
  const TransportDescription video =
      first->GetTransportInfoByName("video")->description;

  // Audio joins after the transport already has credentials. It must get those of the video
  // section from the first offer, not fresh ones.
  options.senders.push_back(Sender(MEDIA_TYPE_AUDIO, "a"));
  auto offer = factory.CreateOffer(options, first.get());
  auto answer = factory.CreateAnswer(offer.get(), options, nullptr);
  ASSERT_TRUE(answer);
  const TransportDescription answer_audio =
      answer->GetTransportInfoByName("audio")->description;
  for (const char* mid : {"audio", "video"}) {
    SCOPED_TRACE(mid);
    const TransportDescription& offered =
        offer->GetTransportInfoByName(mid)->description;
    EXPECT_EQ(video.ice_ufrag, offered.ice_ufrag);
    EXPECT_EQ(video.ice_pwd, offered.ice_pwd);
    const TransportDescription& answered =
        answer->GetTransportInfoByName(mid)->description;
    EXPECT_EQ(answer_audio.ice_ufrag, answered.ice_ufrag);
    EXPECT_EQ(answer_audio.ice_pwd, answered.ice_pwd);
  }
  // Sharing stops at the side's own description: an answer that repeated the offer's credentials
  // would not identify its own end of the connection.
  EXPECT_NE(video.ice_ufrag, answer_audio.ice_ufrag);
}

TEST(MediaSessionTest, AnswersTheSynthesisedSubscribeOffer) {
  zelvo::SdpSynthesisInput input;
  input.publisher = false;
  // Describes what the remote side sends. Payload types 120, 125, 107 and 118 differ from those in
  // Capabilities(), and the second header extension is one the factory does not know.
  input.rtpcaps = R"({"codecs": [
      {"kind": "audio", "name": "opus", "clockRate": 48000, "channels": 2,
       "recvPayloadType": 120, "parameters": {"minptime": 10}},
      {"kind": "video", "name": "H264", "clockRate": 90000,
       "recvPayloadType": 125, "recvRtxPayloadType": 107,
       "recvRsFecPayloadType": 118,
       "parameters": {"packetization-mode": 1, "profile-level-id": "42e01f"},
       "rtcpFeedback": [{"type": "nack"}, {"type": "goog-remb"}]}],
    "headerExtensions": [
      {"kind": "video", "uri": "urn:3gpp:video-orientation", "recvId": 9},
      {"kind": "video", "uri": "urn:unknown", "recvId": 10}]})";
  input.ice_parameters =
      R"({"usernameFragment": "su", "password": "sp", "iceLite": true})";
  input.ice_candidates = R"([{"foundation": "1", "protocol": "udp",
      "priority": 1, "ip": "127.0.0.1", "port": 4000, "type": "host"}])";
  input.dtls_parameters = R"({"role": "server",
      "fingerprints": [{"algorithm": "sha-256", "value": "AA"}]})";
  // One video track with its media, retransmission and FEC SSRCs. No audio track is given, yet the
  // offer is expected to have an audio section too.
  std::string sdp = zelvo::SdpSynthesis::CreateOffer(
      input, {{"t1", "video",
               R"({"encodings": [{"ssrc": 1, "rtx": {"ssrc": 2},
                                  "rsfec-01": {"ssrc": 3}}],
                   "rtcp": {"cname": "c"}})"}});
  webrtc::SdpParseError error;
  auto offer =
      webrtc::CreateSessionDescription(webrtc::SdpType::kOffer, sdp, &error);
  ASSERT_TRUE(offer) << error.description;

  // The same offer goes to a factory with the FEC codec and to one without; only the first may
  // accept payload type 118.
  for (bool rsfec : {true, false}) {
    SCOPED_TRACE(rsfec);
    MediaSessionOptions options;
    auto answer = WriteAndParse(
        Factory(rsfec).CreateAnswer(offer->description(), options, nullptr),
        webrtc::SdpType::kAnswer);
    ASSERT_TRUE(answer);
    const SessionDescription& desc = *answer->description();
    ASSERT_EQ(2u, desc.contents().size());
    EXPECT_FALSE(desc.contents()[0].rejected);
    EXPECT_EQ((std::vector<std::string>{"audio", "video"}),
              desc.GetGroupByName(kBundleGroupSemantics)->content_names);
    const MediaContentDescription* video =
        desc.GetMediaDescriptionByName("video");
    // No senders were given, so the answer only receives and has no streams.
    EXPECT_EQ(RtpTransceiverDirection::kRecvOnly, video->direction());
    EXPECT_TRUE(video->streams().empty());
    std::vector<int> payload_types;
    for (const SdpCodec& codec : video->codecs())
      payload_types.push_back(codec.id);
    EXPECT_EQ(rsfec ? std::vector<int>({125, 107, 118})
                    : std::vector<int>({125, 107}),
              payload_types);
    // Only feedback known to both sides remains, in the offer's order: transport-cc, ccm fir and
    // nack pli are missing because the offer lacks them.
    EXPECT_EQ((std::vector<FeedbackParam>{{"nack", ""}, {"goog-remb", ""}}),
              video->codecs()[0].feedback_params);
    // The unknown extension is left out. The common one keeps the offer's id 9 instead of the
    // local 4, since both ends must use one number on the wire.
    ASSERT_EQ(1u, video->rtp_header_extensions().size());
    EXPECT_EQ(9, video->rtp_header_extensions()[0].id);
    EXPECT_EQ(120, desc.GetMediaDescriptionByName("audio")->codecs()[0].id);
    const TransportDescription& transport =
        desc.GetTransportInfoByName("video")->description;
    EXPECT_EQ(ConnectionRole::kActive, transport.connection_role);
    // The remote side is ICE lite, but the mode describes the answering end, which runs full ICE.
    EXPECT_EQ(cricket::IceMode::kFull, transport.ice_mode);
  }
}

TEST(MediaSessionTest, AnswerSendsOnlyWhatTheOfferReceives) {
  // Each section tests another outcome: audio that only wants to receive, video in a codec that is
  // not supported, and a data channel.
  const std::string offer_sdp =
      "v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n"
      "a=group:BUNDLE a v d\r\n"
      "m=audio 9 UDP/TLS/RTP/SAVPF 111 0\r\nc=IN IP4 0.0.0.0\r\n"
      "a=mid:a\r\na=recvonly\r\na=rtcp-mux\r\na=setup:active\r\n"
      "a=rtpmap:111 opus/48000/2\r\n"
      "m=video 9 UDP/TLS/RTP/SAVPF 45\r\nc=IN IP4 0.0.0.0\r\n"
      "a=mid:v\r\na=sendrecv\r\na=rtpmap:45 AV1/90000\r\n"
      "m=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\n"
      "c=IN IP4 0.0.0.0\r\na=mid:d\r\n";
  auto offer = webrtc::CreateSessionDescription(webrtc::SdpType::kOffer,
                                                offer_sdp, nullptr);
  ASSERT_TRUE(offer);
  MediaSessionOptions options;
  options.senders.push_back(Sender(MEDIA_TYPE_AUDIO, "mic"));
  options.senders.push_back(Sender(MEDIA_TYPE_VIDEO, "cam"));
  auto answer = WriteAndParse(
      Factory(false).CreateAnswer(offer->description(), options, nullptr),
      webrtc::SdpType::kAnswer);
  ASSERT_TRUE(answer);
  const SessionDescription& desc = *answer->description();
  // Refused sections keep their place, because sections of offer and answer are paired by
  // position.
  ASSERT_EQ(3u, desc.contents().size());
  const MediaContentDescription* audio = desc.GetMediaDescriptionByName("a");
  EXPECT_FALSE(desc.contents()[0].rejected);
  // The offer's recvonly is turned round. There is a local track to send, and the offerer sends
  // nothing to receive.
  EXPECT_EQ(RtpTransceiverDirection::kSendOnly, audio->direction());
  // Of the offered payload types 111 and 0, only opus at 111 is among the local codecs.
  ASSERT_EQ(1u, audio->codecs().size());
  EXPECT_EQ(1u, audio->streams().size());
  EXPECT_TRUE(audio->rtcp_mux());
  // The offerer insists on the active DTLS role, which leaves the passive one for the answer.
  EXPECT_EQ(ConnectionRole::kPassive,
            desc.GetTransportInfoByName("a")->description.connection_role);
  EXPECT_TRUE(desc.contents()[1].rejected);  // No common video codec.
  EXPECT_TRUE(desc.contents()[2].rejected);  // Data channels are not carried.
  // Rejected sections must also leave the BUNDLE group, so only "a" remains of "a v d".
  EXPECT_EQ(std::vector<std::string>{"a"},
            desc.GetGroupByName(kBundleGroupSemantics)->content_names);
  // Without an offer there is nothing to answer, and null comes back.
  EXPECT_EQ(nullptr, Factory(false).CreateAnswer(nullptr, options, nullptr));
}

// The kit answers on one transport: the offer's BUNDLE group (bundle-only
// sections included, on the tagged section's transport), or without a group
// the first section it takes; every other section would need a transport of
// its own and is rejected.
TEST(MediaSessionTest, OneTransportCarriesTheAnsweredSections) {
  // Audio and video carry different ICE credentials, so outside a common group they really are two
  // transports.
  const std::string audio =
      "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\nc=IN IP4 0.0.0.0\r\na=mid:a\r\n"
      "a=ice-ufrag:aaaa\r\na=ice-pwd:aaaaaaaaaaaaaaaaaaaaaaaa\r\n"
      "a=setup:actpass\r\na=rtcp-mux\r\na=rtpmap:111 opus/48000/2\r\n";
  const std::string video =
      "m=video 9 UDP/TLS/RTP/SAVPF 96\r\nc=IN IP4 0.0.0.0\r\na=mid:v\r\n"
      "a=ice-ufrag:vvvv\r\na=ice-pwd:vvvvvvvvvvvvvvvvvvvvvvvv\r\n"
      "a=setup:actpass\r\na=rtcp-mux\r\na=rtpmap:96 H264/90000\r\n"
      "a=fmtp:96 packetization-mode=1;profile-level-id=42e01f\r\n";
  // Port 0 would normally mean a rejected section; with a=bundle-only it means that the section
  // has no transport of its own, which is also why ICE and setup lines are absent.
  const std::string bundle_only_video =
      "m=video 0 UDP/TLS/RTP/SAVPF 96\r\nc=IN IP4 0.0.0.0\r\na=mid:v\r\n"
      "a=bundle-only\r\na=rtcp-mux\r\na=rtpmap:96 H264/90000\r\n"
      "a=fmtp:96 packetization-mode=1;profile-level-id=42e01f\r\n";
  // AV1 is not in Capabilities(), so this section is refused for its codec before the choice of
  // transport matters.
  const std::string unknown_video =
      "m=video 9 UDP/TLS/RTP/SAVPF 45\r\nc=IN IP4 0.0.0.0\r\na=mid:v\r\n"
      "a=ice-ufrag:vvvv\r\na=ice-pwd:vvvvvvvvvvvvvvvvvvvvvvvv\r\n"
      "a=setup:actpass\r\na=rtpmap:45 AV1/90000\r\n";
  struct Case {
    const char* name;
    std::string sections;
    bool audio_rejected;
    bool video_rejected;
    std::vector<std::string> group;
  };
  // In the last case video comes first but cannot be accepted. The single transport must then go
  // to audio, the first section taken rather than the first one listed.
  const Case cases[] = {
      {"bundled",
       "a=group:BUNDLE a v\r\n" + audio + video,
       false,
       false,
       {"a", "v"}},
      {"bundle-only",
       "a=group:BUNDLE a v\r\n" + audio + bundle_only_video,
       false,
       false,
       {"a", "v"}},
      {"section outside the group",
       "a=group:BUNDLE a\r\n" + audio + video,
       false,
       true,
       {"a"}},
      {"no BUNDLE", audio + video, false, true, {}},
      {"no BUNDLE, first section without a codec",
       unknown_video + audio,
       false,
       true,
       {}},
  };
  MediaSessionOptions options;
  options.senders.push_back(Sender(MEDIA_TYPE_AUDIO, "mic"));
  options.senders.push_back(Sender(MEDIA_TYPE_VIDEO, "cam"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The sections have no fingerprint of their own, so this one at session level applies to all
    // of them.
    auto offer = webrtc::CreateSessionDescription(
        webrtc::SdpType::kOffer,
        "v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n"
        "a=fingerprint:sha-256 AB:CD\r\n" +
            c.sections,
        nullptr);
    ASSERT_TRUE(offer);
    auto answer = WriteAndParse(
        Factory(false).CreateAnswer(offer->description(), options, nullptr),
        webrtc::SdpType::kAnswer);
    ASSERT_TRUE(answer);
    const SessionDescription& desc = *answer->description();
    EXPECT_EQ(c.audio_rejected, desc.GetContentByName("a")->rejected);
    EXPECT_EQ(c.video_rejected, desc.GetContentByName("v")->rejected);
    const ContentGroup* group = desc.GetGroupByName(kBundleGroupSemantics);
    // A missing group counts as an empty list, which lets one comparison cover the cases without
    // BUNDLE.
    EXPECT_EQ(c.group,
              group ? group->content_names : std::vector<std::string>());
    for (const char* mid : {"a", "v"}) {
      // The offer says actpass, so an accepted section answers as active. A bundle-only section
      // has no setup line and gets its role from the transport it shares.
      if (!desc.GetContentByName(mid)->rejected) {
        EXPECT_EQ(ConnectionRole::kActive,
                  desc.GetTransportInfoByName(mid)->description.connection_role)
            << mid;
      }
    }
  }
}

TEST(MediaSessionTest, CodecsMatchByNameRateChannelsAndH264Profile) {
  // A null argument leaves the parameter out altogether, which is different from an empty value
  // and lets the table test the defaults.
  auto h264 = [](const char* profile, const char* mode) {
    std::map<std::string, std::string> params;
    if (profile)
      params["profile-level-id"] = profile;
    if (mode)
      params["packetization-mode"] = mode;
    return Codec(96, "H264", 90000, 0, params);
  };
  struct Case {
    SdpCodec a;
    SdpCodec b;
    bool match;
  };
  // Payload types and letter case do not count, and 0 channels equals 1. A missing
  // packetization-mode means 0, so it matches "0". In profile-level-id the last two hex digits are
  // the level and may differ, while the first four must describe the same profile. An unreadable
  // value matches nothing, not even itself; "0x42e0" has the right length of six but is not made
  // of hex digits.
  const Case kCases[] = {
      {Codec(111, "opus", 48000, 2), Codec(100, "OPUS", 48000, 2), true},
      {Codec(111, "opus", 48000, 2), Codec(111, "opus", 48000, 1), false},
      {Codec(0, "PCMU", 8000, 1), Codec(0, "PCMU", 8000, 0), true},
      {Codec(96, "VP8", 90000, 0), Codec(96, "VP8", 48000, 0), false},
      {h264("42e01f", "1"), h264("42e01f", "1"), true},
      // Constrained baseline at another level is the same profile.
      {h264("42e01f", "1"), h264("42e034", "1"), true},
      {h264("42e01f", "1"), h264("4d001f", "1"), false},
      {h264("42e01f", "1"), h264("42001f", "1"), false},
      {h264("42e01f", "1"), h264("42e01f", "0"), false},
      {h264("42e01f", nullptr), h264("42e01f", "0"), true},
      {h264(nullptr, "1"), h264("42e01f", "1"), true},
      {h264("640c1f", "1"), h264("640c2a", "1"), true},
      {h264("64001f", "1"), h264("640c1f", "1"), false},
      {h264("zz", "1"), h264("zz", "1"), false},
      {h264("0x42e0", "1"), h264("0x42e0", "1"), false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.a.ToString() + " / " + c.b.ToString());
    EXPECT_EQ(c.match, CodecsMatch(c.a, c.b));
    // Matching must not depend on which side is the offerer, so each pair is tried both ways.
    EXPECT_EQ(c.match, CodecsMatch(c.b, c.a));
  }
}

}  // namespace
}  // namespace cricket
