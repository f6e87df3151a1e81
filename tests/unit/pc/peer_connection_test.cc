/*
 * Runs peer connections against each other in one process and checks what their callers can
 * observe: callbacks, SDP text, delivered packets, statistics and errors. Most tests wrap
 * connections made by the fixture's factory in TestPeer, exchange descriptions, wait for the
 * connection, and then send RTP from one side to a sink registered in the other side's demuxer.
 * Sinks are matched by SSRC, which is read from the sender after negotiation. Packets and counters
 * arrive asynchronously, so the tests poll with a bounded number of tries. Refused descriptions
 * run as a table of cases through a single parameterized test.
 */
#include "pc/peer_connection.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/stats/rtcstats_objects.h"
#include "call/rtp_packet_sink_interface.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "modules/rtp_rtcp/source/rtcp_packet/nack.h"
#include "modules/rtp_rtcp/source/rtcp_packet/remb.h"
#include "modules/rtp_rtcp/source/rtp_packet_received.h"
#include "modules/rtp_rtcp/source/rtp_packet_to_send.h"
#include "pc/peer_connection_factory.h"
#include "tests/unit/pc/peer_connection_test_peer.h"

namespace webrtc {
namespace test {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Leaves the demuxer it joined before it goes: packets keep arriving while
// the peers outlive the sink.
class PacketSink : public RtpPacketSinkInterface {
 public:
  // The body runs before the members are destroyed, so the demuxer lets go of the sink while its
  // mutex and vector still exist.
  ~PacketSink() override { Detach(); }

  // Remembers the demuxer without owning it. The demuxer has to outlive the sink, or Detach must
  // be called before it goes.
  bool Attach(RtpDemuxer* demuxer, uint32_t ssrc) {
    demuxer_ = demuxer;
    return demuxer->AddSink(ssrc, this);
  }
  // May be called more than once: clearing the pointer turns a later call, such as the one from
  // the destructor, into a no-op.
  void Detach() {
    if (demuxer_)
      demuxer_->RemoveSink(this);
    demuxer_ = nullptr;
  }

  void OnRtpPacket(const RtpPacketReceived& packet) override {
    std::lock_guard<std::mutex> lock(mutex_);
    sequence_numbers_.push_back(packet.SequenceNumber());
    received_.Set();
  }
  // A successful wait uses up the signal, and two packets arriving close together may set it just
  // once. A caller that needs several packets has to check sequence_numbers() as well.
  bool Wait() { return received_.Wait(kWaitMs); }
  // Returns a copy made under the lock, so the caller can go through it while more packets arrive.
  std::vector<uint16_t> sequence_numbers() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sequence_numbers_;
  }

 private:
  RtpDemuxer* demuxer_ = nullptr;
  std::mutex mutex_;
  std::vector<uint16_t> sequence_numbers_;
  rtc::Event received_{false, false};
};

// googletest builds a new fixture for each test, so each has its own factory. Peers are locals of
// the test body and are gone before factory_ is released.
class PeerConnectionTest : public ::testing::Test {
 protected:
  PeerConnectionTest()
      : factory_(CreatePeerConnectionFactory(nullptr, nullptr, nullptr)) {}

  // The cast down is valid because CreatePeerConnectionFactory returns a PeerConnectionFactory.
  // Tests use this thread to check where callbacks run and to order calls against queued ones.
  rtc::Thread* signaling_thread() {
    return static_cast<PeerConnectionFactory*>(factory_.get())
        ->signaling_thread();
  }

  rtc::scoped_refptr<PeerConnectionFactoryInterface> factory_;
};

TEST(PeerConnectionFactoryTest, KeepsTheMediaPartsItWasMadeWith) {
  rtc::Thread network, worker, signaling;
  // The threads belong to the test and are started before the factory is given them.
  for (rtc::Thread* thread : {&network, &worker, &signaling})
    thread->Start();
  rtc::scoped_refptr<PeerConnectionFactoryInterface> factory =
      CreatePeerConnectionFactory(&network, &worker, &signaling, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr);
  ASSERT_TRUE(factory);
  auto* impl = static_cast<PeerConnectionFactory*>(factory.get());
  EXPECT_EQ(&signaling, impl->signaling_thread());
  EXPECT_EQ(&worker, impl->worker_thread());
  EXPECT_EQ(&network, impl->network_thread());
  // No device module was passed in, and the factory must keep it that way and not put a default in
  // its place.
  EXPECT_FALSE(impl->media().audio_device_module);
  // Tracks and streams come from the factory with the ids they are given.
  EXPECT_EQ("LocalStream",
            factory->CreateLocalMediaStream("LocalStream")->id());
  rtc::scoped_refptr<AudioSourceInterface> source =
      factory->CreateAudioSource(cricket::AudioOptions());
  EXPECT_EQ("mic", factory->CreateAudioTrack("mic", source.get())->id());
  // The reference is dropped while the threads still run, since teardown may need them. impl is a
  // plain pointer and must not be used from here on.
  factory = nullptr;
  for (rtc::Thread* thread : {&network, &worker, &signaling})
    thread->Stop();
}

// The phases build on each other. The exact packet count is checked before the round-trip loop
// sends more, and the loss checks at the end rely on sequence numbers without gaps from 1 upward.
TEST_F(PeerConnectionTest, TwoPeersConnectAndCarrySrtpBothWays) {
  TestPeer a(factory_);
  TestPeer b(factory_);
  a.AddLocalTracks("a-audio", "a-video");
  b.AddLocalTracks("b-audio", "b-video");

  std::unique_ptr<SessionDescriptionInterface> offer = a.CreateOffer();
  ASSERT_TRUE(offer);
  std::string offer_text;
  offer->ToString(&offer_text);
  // This offer has not been applied yet, and gathering starts with SetLocal, so it can hold no
  // candidates.
  EXPECT_EQ(std::string::npos, offer_text.find("a=candidate"));
  EXPECT_NE(std::string::npos, offer_text.find("msid:LocalStream a-video"));
  // One BUNDLE transport, one set of credentials in every section.
  const size_t first_ufrag = offer_text.find("a=ice-ufrag:");
  // Starts one character past the first match, otherwise the same line would be found again and
  // the comparison would prove nothing.
  const size_t second_ufrag = offer_text.find("a=ice-ufrag:", first_ufrag + 1);
  ASSERT_NE(std::string::npos, second_ufrag);
  EXPECT_EQ(
      offer_text.substr(first_ufrag,
                        offer_text.find('\r', first_ufrag) - first_ufrag),
      offer_text.substr(second_ufrag,
                        offer_text.find('\r', second_ufrag) - second_ufrag));

  ASSERT_TRUE(Negotiate(&a, &b));
  ASSERT_TRUE(a.WaitConnected());
  ASSERT_TRUE(b.WaitConnected());
  EXPECT_THAT(b.added_tracks(), UnorderedElementsAre("a-audio", "a-video"));
  EXPECT_THAT(a.added_tracks(), UnorderedElementsAre("b-audio", "b-video"));
  // Observer callbacks must arrive on the factory's signalling thread, not on the network thread
  // or the caller's.
  EXPECT_EQ(signaling_thread(), a.observer_thread());
  EXPECT_EQ(PeerConnectionInterface::kIceConnectionChecking,
            a.ice_states().front());
  EXPECT_EQ(PeerConnectionInterface::kStable, a.pc()->signaling_state());

  const uint32_t a_video_ssrc = FindSender(a.pc(), "a-video")->ssrc();
  const uint32_t b_audio_ssrc = FindSender(b.pc(), "b-audio")->ssrc();
  ASSERT_NE(0u, a_video_ssrc);
  PacketSink at_b;
  PacketSink at_a;
  ASSERT_TRUE(at_b.Attach(b.impl()->rtp_demuxer(), a_video_ssrc));
  ASSERT_TRUE(at_a.Attach(a.impl()->rtp_demuxer(), b_audio_ssrc));
  ASSERT_TRUE(a.impl()->SendRtpPacket(MakeRtp(a_video_ssrc, 1)));
  ASSERT_TRUE(a.impl()->SendRtpPacket(MakeRtp(a_video_ssrc, 2)));
  // B's packet goes straight through the media transport while A's use SendRtpPacket, so both ways
  // of sending are covered.
  const std::vector<uint8_t> from_b = MakeRtp(b_audio_ssrc, 7);
  ASSERT_TRUE(b.impl()->media_transport()->SendRtp(from_b.data(), from_b.size(),
                                                   PacketOptions()));
  ASSERT_TRUE(at_b.Wait());
  ASSERT_TRUE(at_a.Wait());
  // One signal may stand for both packets, so the loop goes on until two are stored. If the first
  // wait already saw both, it does not run.
  for (int i = 0; i < 50 && at_b.sequence_numbers().size() < 2; ++i)
    at_b.Wait();
  EXPECT_THAT(at_b.sequence_numbers(), ElementsAre(1, 2));
  EXPECT_THAT(at_a.sequence_numbers(), ElementsAre(7));

  // Feedback from B about A's stream is counted on A's side.
  rtcp::Nack nack;
  // Asks again for packet 1, which B did receive; what matters is that A counts the request.
  nack.SetMediaSsrc(a_video_ssrc);
  nack.SetPacketIds({1});
  ASSERT_TRUE(b.impl()->SendRtcpPacket(nack.Build()));

  rtc::scoped_refptr<const RTCStatsReport> report;
  const RTCOutboundRTPStreamStats* outbound = nullptr;
  // The NACK travels asynchronously, so the report is fetched up to 50 times, 20 ms apart.
  // outbound points into report, which is why report lives outside the loop and outbound is set
  // anew after each fetch.
  for (int i = 0; i < 50; ++i) {
    report = GetStats(a.pc());
    ASSERT_TRUE(report);
    const RTCStats* stats = report->Get("RTCOutboundRTPVideoStream_" +
                                        std::to_string(a_video_ssrc));
    ASSERT_TRUE(stats);
    outbound = &stats->cast_to<RTCOutboundRTPStreamStats>();
    if (outbound->nack_count.ValueOrDefault(0) == 1)
      break;
    // Nothing sets this temporary event, so the wait is a plain 20 ms sleep.
    rtc::Event(false, false).Wait(20);
  }
  // Still exactly the two packets sent above: the NACK must raise its own counter and leave
  // packets_sent alone.
  EXPECT_EQ(2u, *outbound->packets_sent);
  EXPECT_EQ(1u, *outbound->nack_count);
  // track_id is the id of another object in the same report; following it has to lead to the track
  // the application named.
  EXPECT_EQ("RTCMediaStreamTrack_sender_a-video", *outbound->track_id);
  const RTCStats* track = report->Get(*outbound->track_id);
  ASSERT_TRUE(track);
  EXPECT_EQ("a-video",
            *track->cast_to<RTCMediaStreamTrackStats>().track_identifier);
  // The selected pair is the only candidate-pair object.
  int pairs = 0;
  for (const RTCStats& stats : *report) {
    if (std::string(stats.type()) == "candidate-pair")
      ++pairs;
  }
  EXPECT_EQ(1, pairs);

  // Once a second each side reports; A's SR echoed in B's RR gives A the
  // round-trip time of its stream.
  bool have_rtt = false;
  rtc::Event tick(false, false);
  // Sends 57 packets at most, 100 ms apart, which leaves over five seconds for the reports to go
  // back and forth. Numbering goes on from 3 because a gap would count as loss: starting at 10
  // would make packets 3 to 9 look lost.
  for (uint16_t seq = 3; seq < 60 && !have_rtt; ++seq) {
    a.impl()->SendRtpPacket(MakeRtp(a_video_ssrc, seq));
    tick.Wait(100);
    rtc::scoped_refptr<const RTCStatsReport> latest = GetStats(a.pc());
    const RTCStats* stats = latest->Get("RTCOutboundRTPVideoStream_" +
                                        std::to_string(a_video_ssrc));
    const auto& out = stats->cast_to<RTCOutboundRTPStreamStats>();
    have_rtt = out.goog_rtt.is_defined();
    if (have_rtt) {
      EXPECT_LT(*out.goog_rtt, 100.0);  // loopback
      EXPECT_EQ(0.0, *out.fraction_lost);
    }
  }
  EXPECT_TRUE(have_rtt);

  // The far end's REMB shows as the available outgoing bitrate.
  rtcp::Remb remb;
  remb.SetBitrateBps(1500000);
  ASSERT_TRUE(remb.SetSsrcs({a_video_ssrc}));
  ASSERT_TRUE(b.impl()->SendRtcpPacket(remb.Build()));
  double available = 0;
  // Polls up to 100 times; a bitrate that is not yet defined reads as 0 and keeps the loop going.
  for (int i = 0; i < 100 && available == 0; ++i) {
    rtc::scoped_refptr<const RTCStatsReport> latest = GetStats(a.pc());
    for (const RTCStats& stats : *latest) {
      if (std::string(stats.type()) == "candidate-pair") {
        available = stats.cast_to<RTCIceCandidatePairStats>()
                        .available_outgoing_bitrate.ValueOrDefault(0);
      }
    }
    rtc::Event(false, false).Wait(10);
  }
  // REMB carries an 18-bit mantissa and an exponent. 1500000 does not fit in 18 bits, so it goes
  // out as 187500 shifted left by 3, which is exact. The tolerance of 1500 leaves room for
  // rounding.
  EXPECT_NEAR(1500000, available, 1500000 / 1000);

  // Malformed RTP and RTCP that authenticate are dropped and counted.
  const std::vector<uint8_t> bad_rtp = {0xA0, 96, 0, 1, 0, 0, 0,
                                        1,    0,  0, 0, 2, 0};  // padding 0
  // The RTP packet above sets the padding bit in 0xA0, yet its last byte gives a padding length of
  // 0. This RTCP header gives a length of 9, meaning (9 + 1) * 4 = 40 bytes, while the buffer
  // holds 8.
  const std::vector<uint8_t> bad_rtcp = {0x80, 201, 0, 9, 1, 2, 3, 4};
  // B protects both with its own keys, so they pass A's SRTP check and fail in A's parsers, which
  // is the path the counter covers.
  ASSERT_TRUE(b.impl()->SendRtpPacket(bad_rtp));
  ASSERT_TRUE(b.impl()->SendRtcpPacket(bad_rtcp));
  uint64_t discarded = 0;
  for (int i = 0; i < 100 && discarded < 2; ++i) {
    rtc::scoped_refptr<const RTCStatsReport> latest = GetStats(a.pc());
    discarded = latest->Get("RTCTransport_0_1")
                    ->cast_to<RTCTransportStats>()
                    .packets_discarded.ValueOrDefault(0);
    rtc::Event(false, false).Wait(10);
  }
  EXPECT_EQ(2u, discarded);

  rtc::scoped_refptr<const RTCStatsReport> b_report = GetStats(b.pc());
  ASSERT_TRUE(b_report);
  const RTCStats* inbound =
      b_report->Get("RTCInboundRTPVideoStream_" + std::to_string(a_video_ssrc));
  ASSERT_TRUE(inbound);
  // A lower bound, because the round-trip loop sent more after the first two. The loss stays
  // exactly 0.
  EXPECT_LE(2u, *inbound->cast_to<RTCInboundRTPStreamStats>().packets_received);
  EXPECT_EQ(0, *inbound->cast_to<RTCInboundRTPStreamStats>().packets_lost);
  // The receiving track takes the sender's id from the SDP, so B can look it up under A's name for
  // it.
  EXPECT_EQ("a-video", *b_report->Get("RTCMediaStreamTrack_receiver_a-video")
                            ->cast_to<RTCMediaStreamTrackStats>()
                            .track_identifier);
}

TEST_F(PeerConnectionTest, SendersFollowTheStreamAndKeepTheirParameters) {
  TestPeer a(factory_);
  a.AddLocalTracks("audio-1", "video-1");
  std::vector<std::string> ids;
  for (const auto& sender : a.pc()->GetSenders())
    ids.push_back(sender->id());
  EXPECT_THAT(ids, UnorderedElementsAre("audio-1", "video-1"));

  PeerConnectionInterface::RTCOfferAnswerOptions options;
  // Three layers apply to video; the audio sender is checked below to keep a single encoding.
  options.num_simulcast_layers = 3;
  ASSERT_TRUE(a.SetLocal(a.CreateOffer(options)));
  rtc::scoped_refptr<RtpSenderInterface> video = FindSender(a.pc(), "video-1");
  RtpParameters parameters = video->GetParameters();
  ASSERT_EQ(3u, parameters.encodings.size());
  const std::string text = a.LocalText();
  // The group must list the SSRCs in the order of the encodings: with 11, 12 and 13 the expected
  // text is "a=ssrc-group:SIM 11 12 13".
  std::string sim_line = "a=ssrc-group:SIM";
  for (const auto& encoding : parameters.encodings) {
    ASSERT_TRUE(encoding.ssrc);
    sim_line += " " + std::to_string(*encoding.ssrc);
  }
  EXPECT_NE(std::string::npos, text.find(sim_line)) << text;
  ASSERT_EQ(1u,
            FindSender(a.pc(), "audio-1")->GetParameters().encodings.size());

  // Bitrate and SEI fields round-trip; SSRC and encoding-count changes do not.
  parameters.encodings.back().max_bitrate_bps = 1200000;
  parameters.encodings[0].sei_times = -1;
  parameters.encodings[0].sei_content = "hello";
  parameters.encodings[0].sei_uuid = "0123456789abcdef";
  ASSERT_TRUE(video->SetParameters(parameters).ok());
  RtpParameters read_back = video->GetParameters();
  EXPECT_EQ(1200000, read_back.encodings.back().max_bitrate_bps);
  EXPECT_EQ(-1, read_back.encodings[0].sei_times);
  EXPECT_EQ("hello", read_back.encodings[0].sei_content);
  EXPECT_EQ("0123456789abcdef", read_back.encodings[0].sei_uuid);
  // Each refused change starts from a fresh copy of valid parameters and alters one thing, so the
  // error can have no other cause.
  RtpParameters changed_ssrc = read_back;
  changed_ssrc.encodings[1].ssrc = 1;
  EXPECT_EQ(RTCErrorType::INVALID_MODIFICATION,
            video->SetParameters(changed_ssrc).type());
  RtpParameters fewer = read_back;
  fewer.encodings.pop_back();
  EXPECT_EQ(RTCErrorType::INVALID_MODIFICATION,
            video->SetParameters(fewer).type());
  // A refused call must leave the sender as it was, with nothing applied in part.
  EXPECT_EQ(read_back.encodings, video->GetParameters().encodings);

  // A re-offer keeps the SSRCs; removing the track removes its sender.
  ASSERT_TRUE(a.SetLocal(a.CreateOffer(options)));
  // The sender object fetched before the re-offer is still in use. The last layer is compared, so
  // keeping just the primary SSRC would not be enough.
  EXPECT_EQ(read_back.encodings[2].ssrc,
            video->GetParameters().encodings[2].ssrc);
  // The track is removed from the stream, not from the connection. The connection has to follow
  // that change by itself, and the sender is gone even before the next offer.
  ASSERT_TRUE(a.stream->RemoveTrack(a.video_track.get()));
  EXPECT_FALSE(FindSender(a.pc(), "video-1"));
  ASSERT_TRUE(a.SetLocal(a.CreateOffer(options)));
  EXPECT_EQ(std::string::npos, a.LocalText().find("video-1"));
  EXPECT_FALSE(a.stream->AddTrack(a.audio_track.get()));  // already there
}

// A never gets an answer here. Its two offers are saved as text, because a later SetLocal replaces
// the local description, and are then replayed to B in turn.
TEST_F(PeerConnectionTest, ReofferDropsAndRestoresRemoteTracks) {
  TestPeer a(factory_);
  TestPeer b(factory_);
  a.AddLocalTracks("audio-1", "video-1");
  ASSERT_TRUE(a.SetLocal(a.CreateOffer()));
  const std::string with_video = a.LocalText();
  a.stream->RemoveTrack(a.video_track.get());
  ASSERT_TRUE(a.SetLocal(a.CreateOffer()));
  const std::string without_video = a.LocalText();

  SdpParseError error;
  auto parse = [&](const std::string& text) {
    return std::unique_ptr<SessionDescriptionInterface>(
        CreateSessionDescription("offer", text, &error));
  };
  // Offers one after another without an answer between them.
  ASSERT_TRUE(b.SetRemote(parse(with_video)));
  // B is already in kHaveRemoteOffer, and a further remote offer has to be accepted in that state.
  ASSERT_TRUE(b.SetRemote(parse(without_video)));
  ASSERT_TRUE(b.SetRemote(parse(with_video)));
  // The first offer adds both tracks, the second removes video-1 and the third adds it again.
  // audio-1 is in all three and is announced once.
  EXPECT_THAT(b.added_tracks(), ElementsAre("audio-1", "video-1", "video-1"));
  EXPECT_THAT(b.removed_tracks(), ElementsAre("video-1"));
  // Two receivers and not three: the restored track must not leave the removed one's receiver
  // behind.
  EXPECT_EQ(2u, b.pc()->GetReceivers().size());
  EXPECT_EQ(PeerConnectionInterface::kHaveRemoteOffer,
            b.pc()->signaling_state());
}

// One row of the refusal table. name becomes part of the test's name, so it has to be unique and
// made of letters, digits or underscores.
struct RefusedCase {
  const char* name;
  // Brings the connection into the state of the case and applies the
  // description; returns the error text.
  std::string (*apply)(TestPeer& peer, TestPeer& other);
  // Matched as a part of the error text, so the full message may say more.
  const char* expected_error;
};

// Turns the other peer's offer into an answer for a connection that has made no offer. The setup
// value is changed because an answer has to choose a role and may not say actpass.
std::string ApplyAnswerInStable(TestPeer& peer, TestPeer& other) {
  EXPECT_TRUE(other.SetLocal(other.CreateOffer()));
  SdpParseError error;
  std::string message;
  std::string text = other.LocalText();
  text.replace(text.find("a=setup:actpass"), 15, "a=setup:active");
  EXPECT_FALSE(
      peer.SetRemote(std::unique_ptr<SessionDescriptionInterface>(
                         CreateSessionDescription("answer", text, &error)),
                     &message));
  return message;
}

std::string ApplyOfferWithoutFingerprint(TestPeer& peer, TestPeer& other) {
  EXPECT_TRUE(other.SetLocal(other.CreateOffer()));
  std::string text = other.LocalText();
  size_t start;
  // Removes each fingerprint line, at session or media level, together with its line end: a line
  // starting at 100 with its '\n' at 150 loses 51 characters.
  while ((start = text.find("a=fingerprint:")) != std::string::npos)
    text.erase(start, text.find('\n', start) - start + 1);
  SdpParseError error;
  std::string message;
  std::unique_ptr<SessionDescriptionInterface> desc(
      CreateSessionDescription("offer", text, &error));
  // The text must still parse, so that the refusal comes from SetRemote and not from the parser.
  EXPECT_TRUE(desc) << error.description;
  EXPECT_FALSE(peer.SetRemote(std::move(desc), &message));
  return message;
}

// A null description must come back as an error through the observer.
std::string ApplyNull(TestPeer& peer, TestPeer&) {
  std::string message;
  EXPECT_FALSE(peer.SetRemote(nullptr, &message));
  return message;
}

// Wait() returning true shows that the observer was called; ok() then tells failure from success.
// No remote offer has been applied, so there is nothing to answer.
std::string AnswerWithoutOffer(TestPeer& peer, TestPeer&) {
  SdpObserverRef observer = MakeSdpObserver();
  peer.pc()->CreateAnswer(observer.get(), {});
  EXPECT_TRUE(observer->Wait());
  EXPECT_FALSE(observer->ok());
  return observer->error();
}

// Takes the factory from the fixture and adds the table row as the parameter.
class PeerConnectionRefusalTest
    : public PeerConnectionTest,
      public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(PeerConnectionRefusalTest, FailsThroughTheObserver) {
  TestPeer peer(factory_);
  TestPeer other(factory_);
  const std::string message = GetParam().apply(peer, other);
  EXPECT_NE(std::string::npos, message.find(GetParam().expected_error))
      << message;
  // The refusal must leave no trace: the connection is still stable, as though the call had not
  // been made.
  EXPECT_EQ(PeerConnectionInterface::kStable, peer.pc()->signaling_state());
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    PeerConnectionRefusalTest,
    ::testing::Values(
        RefusedCase{"AnswerInStable", &ApplyAnswerInStable, "wrong state"},
        RefusedCase{"NoFingerprint", &ApplyOfferWithoutFingerprint,
                    "without DTLS fingerprint"},
        RefusedCase{"Null", &ApplyNull, "SessionDescription is NULL."},
        RefusedCase{"AnswerWithoutOffer", &AnswerWithoutOffer, "wrong state"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(PeerConnectionTest, CloseReportsClosedAndSilencesQueuedCallbacks) {
  auto peer = std::make_unique<TestPeer>(factory_);
  peer->AddLocalTracks("audio-1", "video-1");
  // The observer is reference-counted and held here, so it can be asked after the connection has
  // closed.
  SdpObserverRef observer = MakeSdpObserver();
  // Both run on the signalling thread; the offer's callback is still queued
  // behind the blocking Close call when Close runs.
  signaling_thread()->Invoke<void>([&] {
    peer->pc()->CreateOffer(observer.get(), {});
    peer->pc()->Close();
  });
  // Long enough for a queued callback to have run.
  EXPECT_FALSE(observer->WaitFor(200));
  // No description was ever applied, so closed is the one ICE state reported, with no checking
  // before it.
  EXPECT_THAT(peer->ice_states(),
              ElementsAre(PeerConnectionInterface::kIceConnectionClosed));
  EXPECT_EQ(PeerConnectionInterface::kClosed, peer->pc()->signaling_state());
  // Calls after Close are ignored, and destroying is safe.
  peer->pc()->CreateOffer(observer.get(), {});
  EXPECT_FALSE(peer->pc()->AddStream(
      peer->factory()->CreateLocalMediaStream("Other").get()));
  // Destroys the closed peer inside the test body, while the factory still exists.
  peer.reset();
}

// One thread sends from A while another sends from B and asks B for statistics, and B is destroyed
// in the middle of it.
TEST_F(PeerConnectionTest, DestroyingWhileMediaAndStatsAreInFlightIsSafe) {
  TestPeer a(factory_);
  auto b = std::make_unique<TestPeer>(factory_);
  a.AddLocalTracks("a-audio", "a-video");
  b->AddLocalTracks("b-audio", "b-video");
  ASSERT_TRUE(Negotiate(&a, b.get()));
  ASSERT_TRUE(a.WaitConnected());
  ASSERT_TRUE(b->WaitConnected());
  const uint32_t a_ssrc = FindSender(a.pc(), "a-audio")->ssrc();
  const uint32_t b_ssrc = FindSender(b->pc(), "b-audio")->ssrc();
  PacketSink at_b;
  ASSERT_TRUE(at_b.Attach(b->impl()->rtp_demuxer(), a_ssrc));

  std::atomic<bool> stop{false};
  // This extra reference keeps the connection object alive after its TestPeer is gone. The raw
  // b_impl pointer is valid just as long as b_pc is held.
  rtc::scoped_refptr<PeerConnectionInterface> b_pc(b->pc());
  auto* b_impl = b->impl();
  std::thread a_sending([&] {
    for (uint16_t seq = 1; !stop.load(); ++seq)
      a.impl()->SendRtpPacket(MakeRtp(a_ssrc, seq));
  });
  std::thread b_sending_and_asking([&] {
    rtc::scoped_refptr<StatsCallback> callback(
        new rtc::RefCountedObject<StatsCallback>());
    for (uint16_t seq = 1; !stop.load(); ++seq) {
      b_impl->SendRtpPacket(MakeRtp(b_ssrc, seq));
      // Asks on every sixteenth packet (16, 32, 48 and so on), so statistics requests overlap with
      // sending without crowding it out.
      if (seq % 16 == 0)
        b_pc->GetStats(callback.get());
    }
  });
  // Waits for a packet to arrive first, so the close falls into running traffic.
  at_b.Wait();
  // Close from this thread while both directions run, then drop the last
  // references; the threads keep calling the closed connection.
  at_b.Detach();
  // The sink has left B's demuxer by now, and its destructor will not touch that demuxer again.
  // b_pc still holds the connection that the second thread is calling.
  b.reset();
  // Gives both threads 50 ms of calls into the closed connection before they are told to stop.
  rtc::Event(false, false).Wait(50);
  stop.store(true);
  // Both threads use locals of this test by reference, so they are joined before any of those go
  // away. Destroying a std::thread that was not joined would end the process.
  a_sending.join();
  b_sending_and_asking.join();
  // A closed connection reports failure when asked to send. The check has to come before b_pc is
  // cleared, as b_impl would dangle afterwards.
  EXPECT_FALSE(b_impl->SendRtpPacket(MakeRtp(b_ssrc, 1)));
  b_pc = nullptr;
}

TEST_F(PeerConnectionTest, IceRestartKeepsTheMediaPath) {
  TestPeer a(factory_);
  TestPeer b(factory_);
  a.AddLocalTracks("a-audio", "a-video");
  ASSERT_TRUE(Negotiate(&a, &b));
  ASSERT_TRUE(a.WaitConnected());
  const std::string before = a.LocalText();
  PeerConnectionInterface::RTCOfferAnswerOptions restart;
  restart.ice_restart = true;
  ASSERT_TRUE(Negotiate(&a, &b, restart));
  const std::string after = a.LocalText();
  // Cuts out the first ufrag line without its '\n'. Sections on one transport share their
  // credentials, so the first is enough.
  auto ufrag = [](const std::string& text) {
    size_t start = text.find("a=ice-ufrag:");
    return text.substr(start, text.find('\n', start) - start);
  };
  // New credentials prove that the second negotiation really was a restart; without this the
  // checks below would also pass for a plain re-offer.
  EXPECT_NE(ufrag(before), ufrag(after));

  const uint32_t ssrc = FindSender(a.pc(), "a-audio")->ssrc();
  PacketSink sink;
  ASSERT_TRUE(sink.Attach(b.impl()->rtp_demuxer(), ssrc));
  // Sends until the first packet arrives, at most 99 times, as single packets may be lost around
  // the switch.
  for (uint16_t seq = 1; seq < 100 && sink.sequence_numbers().empty(); ++seq) {
    a.impl()->SendRtpPacket(MakeRtp(ssrc, seq));
    sink.Wait();
  }
  EXPECT_FALSE(sink.sequence_numbers().empty());
  // The list covers the connection's whole life. Neither state may show up in it, which means the
  // old path kept working until the new one was ready.
  const auto states = a.ice_states();
  EXPECT_EQ(states.end(),
            std::find(states.begin(), states.end(),
                      PeerConnectionInterface::kIceConnectionDisconnected));
  EXPECT_EQ(states.end(),
            std::find(states.begin(), states.end(),
                      PeerConnectionInterface::kIceConnectionFailed));
}

}  // namespace
}  // namespace test
}  // namespace webrtc
