#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "json/json.h"
#include "modules/rtp_rtcp/source/rtp_packet_received.h"
#include "rtc_base/event.h"
#include "rtc_base/logging.h"
#include "rtc_base/time_utils.h"
#include "system_wrappers/include/field_trial.h"
#include "tests/integration/media/media_test_helpers.h"
#include "tests/unit/pc/peer_connection_test_peer.h"

namespace webrtc {
namespace test {
namespace {

class PcmSink : public AudioTrackSinkInterface {
 public:
  void OnData(const void* audio_data,
              int bits_per_sample,
              int sample_rate,
              size_t number_of_channels,
              size_t number_of_frames) override {
    const int16_t* samples = static_cast<const int16_t*>(audio_data);
    for (size_t i = 0; i < number_of_frames * number_of_channels; ++i) {
      if (std::abs(samples[i]) > 1000 && ++loud_samples_ == 48000)
        loud_.Set();
    }
  }
  std::atomic<int> loud_samples_{0};
  rtc::Event loud_;
};

// Two kit peers on loopback, each sending video and a tone: both receive
// decoded frames and audible PCM, and both report it in their statistics.
TEST(KitMediaExchangeTest, VideoAndAudioFlowBothWays) {
  const std::string tone = WriteToneFile("kit_media_tone.pcm");
  // Outlive the peers, whose threads call them.
  FrameSink frames_at_a, frames_at_b;
  PcmSink pcm_at_a, pcm_at_b;
  TestPeer a(MediaFactory(tone));
  TestPeer b(MediaFactory(tone));
  a.AddLocalTracks("audio-a", "video-a");
  b.AddLocalTracks("audio-b", "video-b");
  ASSERT_TRUE(Negotiate(&a, &b));
  ASSERT_TRUE(a.WaitConnected());
  ASSERT_TRUE(b.WaitConnected());
  for (auto& pair :
       {std::make_pair(&a, std::make_pair(&frames_at_a, &pcm_at_a)),
        std::make_pair(&b, std::make_pair(&frames_at_b, &pcm_at_b))}) {
    std::vector<rtc::scoped_refptr<RtpReceiverInterface>> receivers =
        pair.first->pc()->GetReceivers();
    ASSERT_EQ(receivers.size(), 2u);
    for (const auto& receiver : receivers) {
      if (receiver->media_type() == cricket::MEDIA_TYPE_VIDEO) {
        static_cast<VideoTrackInterface*>(receiver->track().get())
            ->AddOrUpdateSink(pair.second.first, rtc::VideoSinkWants());
      } else {
        static_cast<AudioTrackInterface*>(receiver->track().get())
            ->AddSink(pair.second.second);
      }
    }
  }

  for (int i = 0;
       i < 90 && !(frames_at_a.enough_.Wait(0) && frames_at_b.enough_.Wait(0));
       ++i) {
    PushFrame(&a, i);
    PushFrame(&b, i);
    std::this_thread::sleep_for(std::chrono::milliseconds(33));
  }
  EXPECT_GE(frames_at_a.frames_, 30);
  EXPECT_GE(frames_at_b.frames_, 30);
  EXPECT_EQ(frames_at_b.width_, kTestWidth);
  EXPECT_TRUE(pcm_at_a.loud_.Wait(3000));
  EXPECT_TRUE(pcm_at_b.loud_.Wait(3000));

  const Json::Value outbound = StatsOfType(a.pc(), "outbound-rtp");
  const Json::Value* video_out = FindKind(outbound, "video");
  ASSERT_NE(video_out, nullptr);
  EXPECT_GT((*video_out)["framesSent"].asInt(), 0);
  EXPECT_GT((*video_out)["framesEncoded"].asInt(), 0);
  EXPECT_EQ((*video_out)["frameWidth"].asInt(), kTestWidth);
  EXPECT_FALSE((*video_out)["encoderName"].asString().empty());
  EXPECT_GT((*video_out)["packetsSent"].asInt(), 0);

  const Json::Value inbound = StatsOfType(b.pc(), "inbound-rtp");
  const Json::Value* video_in = FindKind(inbound, "video");
  ASSERT_NE(video_in, nullptr);
  EXPECT_GT((*video_in)["framesDecoded"].asInt(), 0);
  EXPECT_FALSE((*video_in)["decoderName"].asString().empty());

  const Json::Value tracks = StatsOfType(b.pc(), "track");
  bool audio_receiver_seen = false;
  for (const Json::Value& track : tracks) {
    if (track["kind"].asString() == "audio" && track["remoteSource"].asBool()) {
      audio_receiver_seen = true;
      EXPECT_GT(track["totalSamplesReceived"].asInt64(), 0);
    }
  }
  EXPECT_TRUE(audio_receiver_seen);
  bool audio_sender_seen = false;
  for (const Json::Value& track : StatsOfType(a.pc(), "track")) {
    if (track["kind"].asString() == "audio" &&
        !track["remoteSource"].asBool()) {
      audio_sender_seen = true;
      EXPECT_GT(track["audioLevel"].asDouble(), 0.05);  // the tone
    }
  }
  EXPECT_TRUE(audio_sender_seen);
  const Json::Value pairs = StatsOfType(a.pc(), "candidate-pair");
  ASSERT_FALSE(pairs.empty());
  EXPECT_GT(pairs[pairs.size() - 1]["availableOutgoingBitrate"].asDouble(), 0);

  // A second offer and answer with the same tracks keeps the running
  // streams: their counters go on rather than starting again.
  const int frames_sent_before = (*video_out)["framesSent"].asInt();
  ASSERT_TRUE(Negotiate(&a, &b));
  for (int i = 0; i < 15; ++i) {
    PushFrame(&a, i);
    std::this_thread::sleep_for(std::chrono::milliseconds(33));
  }
  const Json::Value outbound_after = StatsOfType(a.pc(), "outbound-rtp");
  const Json::Value* video_out_after = FindKind(outbound_after, "video");
  ASSERT_NE(video_out_after, nullptr);
  EXPECT_GT((*video_out_after)["framesSent"].asInt(), frames_sent_before);
  std::remove(tone.c_str());
}

// A receive-only peer sends no media, so no report block about a stream of
// its own tells it the round trip: its receiver reference times and the
// sender's answers do, and "remote-outbound-rtp" shows them with the
// sender's own counts, linked to the stream's "inbound-rtp".
TEST(KitMediaExchangeTest, ReceiveOnlyPeerReadsRoundTripFromSenderReports) {
  const std::string tone = WriteToneFile("kit_xr_rtt_tone.pcm");
  TestPeer a(MediaFactory(tone));
  TestPeer b(MediaFactory(tone));
  a.AddLocalTracks("audio-a", "video-a");
  ASSERT_TRUE(Negotiate(&a, &b));
  ASSERT_TRUE(a.WaitConnected());
  ASSERT_TRUE(b.WaitConnected());
  // Reports go about once a second; a round trip needs one each way.
  Json::Value remote;
  for (int i = 0; i < 300; ++i) {
    PushFrame(&a, i);
    std::this_thread::sleep_for(std::chrono::milliseconds(33));
    if (i % 15 != 0)
      continue;
    const Json::Value objects = StatsOfType(b.pc(), "remote-outbound-rtp");
    const Json::Value* video = FindKind(objects, "video");
    if (video && (*video)["roundTripTimeMeasurements"].asUInt64() > 0) {
      remote = *video;
      break;
    }
  }
  ASSERT_FALSE(remote.isNull()) << "no round trip measured at B";
  EXPECT_GE(remote["roundTripTime"].asDouble(), 0);
  EXPECT_LT(remote["roundTripTime"].asDouble(), 1.0);  // loopback
  EXPECT_GE(remote["totalRoundTripTime"].asDouble(),
            remote["roundTripTime"].asDouble());
  EXPECT_GT(remote["reportsSent"].asUInt64(), 0u);
  EXPECT_GT(remote["packetsSent"].asUInt64(), 0u);
  EXPECT_GT(remote["remoteTimestamp"].asDouble(), 0);
  const Json::Value inbound_objects = StatsOfType(b.pc(), "inbound-rtp");
  const Json::Value* inbound = FindKind(inbound_objects, "video");
  ASSERT_NE(inbound, nullptr);
  EXPECT_EQ(remote["localId"].asString(), (*inbound)["id"].asString());
  EXPECT_EQ((*inbound)["remoteId"].asString(), remote["id"].asString());
  EXPECT_EQ(remote["ssrc"].asUInt(), (*inbound)["ssrc"].asUInt());
  // The sender reads its round trip from report blocks, as before.
  EXPECT_TRUE(StatsOfType(a.pc(), "remote-outbound-rtp").empty());
  std::remove(tone.c_str());
}

// Whether an outgoing H.264 RTP packet carries an SEI NAL unit, alone, in
// an aggregate or as the first fragment.
bool CarriesSei(rtc::ArrayView<const uint8_t> packet) {
  RtpPacketReceived parsed;
  if (!parsed.Parse(packet.data(), packet.size()) || parsed.payload_size() < 2)
    return false;
  rtc::ArrayView<const uint8_t> payload = parsed.payload();
  const uint8_t type = payload[0] & 0x1f;
  if (type == 6)
    return true;
  if (type == 28)
    return (payload[1] & 0x80) && (payload[1] & 0x1f) == 6;
  if (type != 24)
    return false;
  for (size_t offset = 1; offset + 3 <= payload.size();) {
    const size_t size = (payload[offset] << 8) | payload[offset + 1];
    if ((payload[offset + 2] & 0x1f) == 6)
      return true;
    offset += 2 + size;
  }
  return false;
}

// The sender's SEI request reaches the encoder when it changes; the
// bitrate updates that rewrite the same parameters do not restart it.
TEST(KitMediaExchangeTest, SeiRequestIsForwardedWhenItChanges) {
  const std::string tone = WriteToneFile("kit_sei_tone.pcm");
  FrameSink frames_at_b;
  TestPeer a(MediaFactory(tone));
  TestPeer b(MediaFactory(tone));
  a.AddLocalTracks("audio-a", "video-a");
  std::atomic<int> sei_packets{0};
  a.impl()->SetRtpLossForTesting([&](rtc::ArrayView<const uint8_t> packet) {
    if (CarriesSei(packet))
      ++sei_packets;
    return false;
  });
  ASSERT_TRUE(Negotiate(&a, &b));
  ASSERT_TRUE(a.WaitConnected());
  rtc::scoped_refptr<RtpSenderInterface> video_sender;
  for (const auto& sender : a.pc()->GetSenders()) {
    if (sender->media_type() == cricket::MEDIA_TYPE_VIDEO)
      video_sender = sender;
  }
  ASSERT_NE(video_sender, nullptr);
  int frame = 0;
  auto feed = [&](int count) {
    for (int i = 0; i < count; ++i) {
      PushFrame(&a, frame++);
      std::this_thread::sleep_for(std::chrono::milliseconds(33));
    }
  };
  auto set_sei = [&](int times, const std::string& content, int max_bps) {
    RtpParameters parameters = video_sender->GetParameters();
    for (RtpEncodingParameters& encoding : parameters.encodings) {
      encoding.sei_times = times;
      encoding.sei_content = content;
      encoding.max_bitrate_bps = max_bps;
    }
    EXPECT_TRUE(video_sender->SetParameters(parameters).ok());
  };
  feed(5);
  set_sei(2, "first", 900000);
  feed(10);
  // A bitrate update with the same request.
  set_sei(2, "first", 800000);
  feed(10);
  EXPECT_EQ(sei_packets, 2);
  set_sei(2, "second", 800000);
  for (int i = 0; i < 30 && sei_packets < 4; ++i)
    feed(1);
  EXPECT_EQ(sei_packets, 4);
  a.impl()->SetRtpLossForTesting(nullptr);
  std::remove(tone.c_str());
}

// Installs field trials for one test and clears them after it.
class ScopedFieldTrials {
 public:
  explicit ScopedFieldTrials(const char* trials) {
    field_trial::InitFieldTrialsFromString(trials);
  }
  ~ScopedFieldTrials() { field_trial::InitFieldTrialsFromString(nullptr); }
};

// Counts the log lines that contain a text, from any thread.
class LogLineCounter : public rtc::LogSink {
 public:
  explicit LogLineCounter(std::string text) : text_(std::move(text)) {
    rtc::LogMessage::AddLogToStream(this, rtc::LS_VERBOSE);
  }
  ~LogLineCounter() override { rtc::LogMessage::RemoveLogToStream(this); }
  void OnLogMessage(const std::string& message) override {
    if (message.find(text_) != std::string::npos)
      ++count_;
  }
  int count() const { return count_; }

 private:
  const std::string text_;
  std::atomic<int> count_{0};
};

struct RsfecCase {
  const char* name;
  const char* trials;
  bool protected_stream;
};

class KitRsfecExchangeTest : public ::testing::TestWithParam<RsfecCase> {};

// Video from a to b over a link that loses every 12th video packet: with
// both RS-FEC switches on, "rsfec-01" is negotiated, the sender's stream
// gets its FEC-FR partner, FEC packets go out and reach the receiver, and
// the video keeps decoding; with the advertising switch off nothing of it
// appears.
TEST_P(KitRsfecExchangeTest, ProtectsVideoWhenNegotiated) {
  const RsfecCase& c = GetParam();
  ScopedFieldTrials trials(c.trials);
  LogLineCounter recoveries("Recovered media packet with SSRC: ");
  const std::string tone = WriteToneFile("kit_rsfec_tone.pcm");
  FrameSink frames_at_b;
  TestPeer a(MediaFactory(tone));
  TestPeer b(MediaFactory(tone));
  a.AddLocalTracks("audio-a", "video-a");
  std::atomic<int> video_packets{0};
  std::atomic<int> lost{0};
  a.impl()->SetRtpLossForTesting([&](rtc::ArrayView<const uint8_t> packet) {
    const int payload_type = packet[1] & 0x7f;
    // H264, VP8 and their RTX; audio and FEC pass.
    if (payload_type < 96 || payload_type > 105)
      return false;
    if (++video_packets % 12 != 0)
      return false;
    ++lost;
    return true;
  });
  std::unique_ptr<SessionDescriptionInterface> offer = a.CreateOffer();
  ASSERT_NE(offer, nullptr);
  std::string offer_text;
  offer->ToString(&offer_text);
  EXPECT_EQ(c.protected_stream,
            offer_text.find(" rsfec-01/90000") != std::string::npos);
  EXPECT_EQ(c.protected_stream,
            offer_text.find("a=ssrc-group:FEC-FR ") != std::string::npos);
  ASSERT_TRUE(Negotiate(&a, &b));
  ASSERT_TRUE(a.WaitConnected());
  ASSERT_TRUE(b.WaitConnected());
  for (const auto& receiver : b.pc()->GetReceivers()) {
    if (receiver->media_type() == cricket::MEDIA_TYPE_VIDEO) {
      static_cast<VideoTrackInterface*>(receiver->track().get())
          ->AddOrUpdateSink(&frames_at_b, rtc::VideoSinkWants());
    }
  }
  for (int i = 0; i < 90 && !frames_at_b.enough_.Wait(0); ++i) {
    PushFrame(&a, i);
    std::this_thread::sleep_for(std::chrono::milliseconds(33));
  }
  EXPECT_GE(frames_at_b.frames_, 30);
  EXPECT_GT(lost, 0);

  const Json::Value outbound = StatsOfType(a.pc(), "outbound-rtp");
  const Json::Value* video_out = FindKind(outbound, "video");
  ASSERT_NE(video_out, nullptr);
  const Json::Value inbound = StatsOfType(b.pc(), "inbound-rtp");
  const Json::Value* video_in = FindKind(inbound, "video");
  ASSERT_NE(video_in, nullptr);
  // The FEC stream is no layer of its own.
  int video_outbound = 0;
  for (const Json::Value& object : outbound)
    video_outbound += object["kind"].asString() == "video" ? 1 : 0;
  EXPECT_EQ(video_outbound, 1);
  if (c.protected_stream) {
    EXPECT_GT((*video_out)["fecPacketsSent"].asInt(), 0);
    EXPECT_GT((*video_in)["fecPacketsReceived"].asInt(), 0);
    EXPECT_GT(recoveries.count(), 0);
  } else {
    EXPECT_FALSE(video_out->isMember("fecPacketsSent"));
    EXPECT_EQ((*video_in)["fecPacketsReceived"].asInt(), 0);
  }
  a.impl()->SetRtpLossForTesting(nullptr);
  std::remove(tone.c_str());
}

// Waits up to 5 s for a log line counter to reach `count`, feeding frames
// meanwhile so the streams keep reporting.
bool WaitForLines(TestPeer* peer, const LogLineCounter& lines, int count) {
  for (int i = 0; i < 150 && lines.count() < count; ++i) {
    PushFrame(peer, i);
    std::this_thread::sleep_for(std::chrono::milliseconds(33));
  }
  return lines.count() >= count;
}

// The camera track's encoder gets the degradation preference that the
// sender's parameters and the maintain-resolution switch give: the switch
// keeps the resolution, an explicit preference wins over it, and the
// switch turned off while balanced goes back to keeping the frame rate.
TEST(KitMediaExchangeTest, DegradationPreferenceFollowsTheSwitch) {
  ScopedFieldTrials trials(
      "WebRTC-Video-MaintainResolutionDegradation/Enabled/");
  LogLineCounter resolution("degradation preference: MAINTAIN_RESOLUTION");
  LogLineCounter framerate("degradation preference: MAINTAIN_FRAMERATE");
  const std::string tone = WriteToneFile("kit_degradation_tone.pcm");
  TestPeer a(MediaFactory(tone));
  TestPeer b(MediaFactory(tone));
  a.AddLocalTracks("audio-a", "video-a");
  ASSERT_TRUE(Negotiate(&a, &b));
  ASSERT_TRUE(a.WaitConnected());
  EXPECT_TRUE(WaitForLines(&a, resolution, 1));
  EXPECT_EQ(framerate.count(), 0);

  rtc::scoped_refptr<RtpSenderInterface> video_sender;
  for (const auto& sender : a.pc()->GetSenders()) {
    if (sender->media_type() == cricket::MEDIA_TYPE_VIDEO)
      video_sender = sender;
  }
  ASSERT_NE(video_sender, nullptr);
  RtpParameters parameters = video_sender->GetParameters();
  parameters.degradation_preference = DegradationPreference::MAINTAIN_FRAMERATE;
  ASSERT_TRUE(video_sender->SetParameters(parameters).ok());
  EXPECT_TRUE(WaitForLines(&a, framerate, 1));

  parameters.degradation_preference = DegradationPreference::BALANCED;
  ASSERT_TRUE(video_sender->SetParameters(parameters).ok());
  EXPECT_TRUE(WaitForLines(&a, resolution, 2));
  field_trial::InitFieldTrialsFromString("");
  EXPECT_TRUE(WaitForLines(&a, framerate, 2));
  std::remove(tone.c_str());
}

// Replaces every mention of a payload type in a description's video lines.
std::string RenumberVideoPayloadType(std::string text, int from, int to) {
  const std::string old_pt = std::to_string(from);
  const std::string new_pt = std::to_string(to);
  for (const std::string& prefix :
       {std::string("a=rtpmap:"), std::string("a=rtcp-fb:")}) {
    for (size_t at = text.find(prefix + old_pt + " "); at != std::string::npos;
         at = text.find(prefix + old_pt + " ", at)) {
      text.replace(at + prefix.size(), old_pt.size(), new_pt);
    }
  }
  const size_t video = text.find("m=video ");
  const size_t line_end = text.find("\r\n", video);
  const size_t at = text.rfind(" " + old_pt, line_end);
  if (video != std::string::npos && at != std::string::npos && at > video)
    text.replace(at + 1, old_pt.size(), new_pt);
  return text;
}

// An offer whose "rsfec-01" has another number than the answerer's own
// list: the answerer receives RS-FEC under the offered number and says so
// once; a second round with the same number changes nothing.
TEST(KitMediaExchangeTest, ReceiveRsfecPayloadTypeFollowsTheDescription) {
  ScopedFieldTrials trials(
      "WebRTC-RSFEC-01/Enabled/WebRTC-RSFEC-01-Advertised/Enabled/");
  LogLineCounter changes("Changing RSFEC payload type (recv) from 109 to 120");
  const std::string tone = WriteToneFile("kit_rsfec_pt_tone.pcm");
  TestPeer a(MediaFactory(tone));
  TestPeer b(MediaFactory(tone));
  a.AddLocalTracks("audio-a", "video-a");
  for (int round = 0; round < 2; ++round) {
    std::unique_ptr<SessionDescriptionInterface> offer = a.CreateOffer();
    ASSERT_NE(offer, nullptr);
    ASSERT_TRUE(a.SetLocal(std::move(offer)));
    const std::string offer_text =
        RenumberVideoPayloadType(a.LocalText(), 109, 120);
    ASSERT_NE(offer_text.find("a=rtpmap:120 rsfec-01/90000"),
              std::string::npos);
    ASSERT_TRUE(b.SetRemote(ParseDescription("offer", offer_text)));
    ASSERT_TRUE(b.SetLocal(b.CreateAnswer()));
    EXPECT_NE(b.LocalText().find("a=rtpmap:120 rsfec-01/90000"),
              std::string::npos);
    std::string answer_text = b.LocalText();
    ASSERT_TRUE(a.SetRemote(ParseDescription("answer", answer_text)));
    EXPECT_EQ(changes.count(), 1);
  }
  std::remove(tone.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Switches,
    KitRsfecExchangeTest,
    ::testing::Values(
        RsfecCase{"BothOn",
                  "WebRTC-RSFEC-01/Enabled/WebRTC-RSFEC-01-Advertised/Enabled/",
                  true},
        RsfecCase{"NotAdvertised", "WebRTC-RSFEC-01/Enabled/", false}),
    [](const ::testing::TestParamInfo<RsfecCase>& info) {
      return std::string(info.param.name);
    });

struct RedCase {
  const char* name;
  bool offerer_switch;
  bool answerer_switch;
  bool answerer_sends_red;
};

class KitAudioRedExchangeTest : public ::testing::TestWithParam<RedCase> {};

// Audio "red" is listed by a connection made while "WebRTC-AudioRedEnabled"
// is on, and sent only when both ends listed it.
TEST_P(KitAudioRedExchangeTest, RedundancyOnlyAsNegotiated) {
  const RedCase& c = GetParam();
  const char* kOn = "WebRTC-AudioRedEnabled/Enabled/";
  const std::string tone = WriteToneFile("kit_red_tone.pcm");
  ScopedFieldTrials trials(c.offerer_switch ? kOn : "");
  TestPeer a(MediaFactory(tone));
  field_trial::InitFieldTrialsFromString(c.answerer_switch ? kOn : "");
  TestPeer b(MediaFactory(tone));
  a.AddLocalTracks("audio-a", "video-a");
  b.AddLocalTracks("audio-b", "video-b");
  ASSERT_TRUE(Negotiate(&a, &b));
  EXPECT_EQ(c.offerer_switch,
            a.LocalText().find(" red/48000/2") != std::string::npos);
  EXPECT_EQ(c.answerer_sends_red,
            b.LocalText().find(" red/48000/2") != std::string::npos);
  ASSERT_TRUE(b.WaitConnected());

  // Enough audio out of b for redundancy to show when it is on.
  int packets_sent = 0;
  uint64_t redundant = 0;
  for (int i = 0; i < 100 && packets_sent < 50; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const Json::Value outbound = StatsOfType(b.pc(), "outbound-rtp");
    const Json::Value* audio_out = FindKind(outbound, "audio");
    if (audio_out)
      packets_sent = (*audio_out)["packetsSent"].asInt();
  }
  ASSERT_GE(packets_sent, 50);
  for (const Json::Value& track : StatsOfType(b.pc(), "track")) {
    if (track["kind"].asString() == "audio" && !track["remoteSource"].asBool())
      redundant = track["audioRedundantCount"].asUInt64();
  }
  EXPECT_EQ(c.answerer_sends_red, redundant > 0);
  std::remove(tone.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Switch,
    KitAudioRedExchangeTest,
    ::testing::Values(RedCase{"BothOn", true, true, true},
                      RedCase{"BothOff", false, false, false},
                      RedCase{"OnlyTheOffererListsIt", true, false, false}),
    [](const ::testing::TestParamInfo<RedCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace test
}  // namespace webrtc
