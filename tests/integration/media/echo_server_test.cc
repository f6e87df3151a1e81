// The kit against a server that behaves as standard open-source media
// servers do (tests/integration/media/echo_server_peer.h): the kit offers
// audio and video, the server answers and sends both back, filing the
// kit's RTCP under a medium by its sender SSRC. The kit's video must decode
// from its first key frame and recover from lost frames whichever of the
// kit's SSRCs is lower, every sending stream must have sender reports, and
// a new answer with another video codec must keep video going.
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "json/json.h"
#include "pc/session_description.h"
#include "rtc_base/time_utils.h"
#include "tests/integration/media/echo_server_peer.h"
#include "tests/integration/media/media_test_helpers.h"
#include "tests/unit/pc/peer_connection_test_peer.h"

namespace webrtc {
namespace test {
namespace {

using Medium = EchoServerPeer::Medium;

constexpr int kFrameIntervalMs = 33;
// Frames pushed at the most while waiting for something to happen.
constexpr int kMaxFrames = 200;

// The kit's SSRCs in the offer, rewritten so that their order is known.
struct SsrcOrder {
  uint32_t audio;
  uint32_t video;
  uint32_t video_rtx;
};
constexpr SsrcOrder kAudioLower = {0x10000, 0x90000, 0x90001};
constexpr SsrcOrder kVideoLower = {0x90000, 0x10000, 0x10001};

// `text` with every whole-number token of its "a=ssrc" lines that `from`
// names replaced by the new value.
std::string ReplaceSsrcs(const std::string& text,
                         const std::map<uint32_t, uint32_t>& from) {
  std::istringstream in(text);
  std::string out, line;
  while (std::getline(in, line)) {
    if (line.rfind("a=ssrc", 0) == 0) {
      std::string rewritten;
      size_t pos = 0;
      while (pos < line.size()) {
        const size_t start = line.find_first_of("0123456789", pos);
        if (start == std::string::npos) {
          rewritten += line.substr(pos);
          break;
        }
        const size_t stop = line.find_first_not_of("0123456789", start);
        const std::string number = line.substr(start, stop - start);
        rewritten += line.substr(pos, start - pos);
        auto it = from.find(static_cast<uint32_t>(std::stoull(number)));
        rewritten += it == from.end() ? number : std::to_string(it->second);
        pos = stop == std::string::npos ? line.size() : stop;
      }
      line = rewritten;
    }
    out += line + "\n";
  }
  return out;
}

// The kit's offer with its audio and video SSRCs set to `order`.
std::unique_ptr<SessionDescriptionInterface> OfferWithSsrcs(
    TestPeer* kit,
    const SsrcOrder& order) {
  std::unique_ptr<SessionDescriptionInterface> offer = kit->CreateOffer();
  std::string text;
  if (!offer || !offer->ToString(&text))
    return nullptr;
  std::map<uint32_t, uint32_t> from;
  for (const cricket::ContentInfo& content : offer->description()->contents()) {
    const cricket::MediaContentDescription* media = content.media_description();
    for (const cricket::StreamParams& stream : media->streams()) {
      const uint32_t primary = stream.first_ssrc();
      if (media->type() == cricket::MEDIA_TYPE_AUDIO) {
        from[primary] = order.audio;
        continue;
      }
      from[primary] = order.video;
      uint32_t rtx = 0;
      if (stream.GetFidSsrc(primary, &rtx))
        from[rtx] = order.video_rtx;
    }
  }
  return ParseDescription("offer", ReplaceSsrcs(text, from));
}

class EchoServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tone_ = WriteToneFile("echo_server_tone.pcm");
    kit_ = std::make_unique<TestPeer>(MediaFactory(tone_));
    kit_->AddLocalTracks("kit-audio", "kit-video");
  }
  void TearDown() override {
    kit_.reset();
    server_.reset();
    std::remove(tone_.c_str());
  }

  // Offer, answer with `codec`, connected, echoed video at the sink.
  void Connect(const SsrcOrder& order, const std::string& codec) {
    ASSERT_TRUE(kit_->SetLocal(OfferWithSsrcs(kit_.get(), order)));
    server_ = std::make_unique<EchoServerPeer>();
    const std::string answer = server_->Answer(kit_->LocalText(), codec);
    ASSERT_FALSE(answer.empty());
    std::string error;
    ASSERT_TRUE(kit_->SetRemote(ParseDescription("answer", answer), &error))
        << error;
    ASSERT_TRUE(kit_->WaitConnected());
    std::vector<rtc::scoped_refptr<RtpReceiverInterface>> receivers =
        kit_->pc()->GetReceivers();
    ASSERT_EQ(2u, receivers.size());
    for (const auto& receiver : receivers) {
      if (receiver->media_type() == cricket::MEDIA_TYPE_VIDEO) {
        static_cast<VideoTrackInterface*>(receiver->track().get())
            ->AddOrUpdateSink(&sink_, rtc::VideoSinkWants());
      }
    }
  }

  // Pushes camera frames until `done` holds or kMaxFrames were pushed.
  bool PushFramesUntil(const std::function<bool()>& done) {
    for (int i = 0; i < kMaxFrames; ++i) {
      if (done())
        return true;
      PushFrame(kit_.get(), frame_index_++);
      std::this_thread::sleep_for(std::chrono::milliseconds(kFrameIntervalMs));
    }
    return done();
  }

  bool DecodeMore(int frames) {
    const int target = sink_.frames_ + frames;
    return PushFramesUntil([&] { return sink_.frames_ >= target; });
  }

  // The payload type of the kit's applied offer that the server answers.
  int ExpectedPayloadType(const std::string& codec, int nth) {
    std::unique_ptr<SessionDescriptionInterface> offer =
        ParseDescription("offer", kit_->LocalText());
    for (const cricket::ContentInfo& content :
         offer->description()->contents()) {
      const cricket::MediaContentDescription* media =
          content.media_description();
      if (media->type() != cricket::MEDIA_TYPE_VIDEO)
        continue;
      for (const cricket::SdpCodec& sdp_codec : media->codecs()) {
        if (sdp_codec.IsNamed(codec.c_str()) && nth-- == 0)
          return sdp_codec.id;
      }
    }
    return -1;
  }

  Json::Value VideoStats(const char* type) {
    const Json::Value objects = StatsOfType(kit_->pc(), type);
    const Json::Value* video = FindKind(objects, "video");
    return video ? *video : Json::Value();
  }

  std::string tone_;
  // Outlives the peer, whose threads call it.
  FrameSink sink_;
  std::unique_ptr<TestPeer> kit_;
  std::unique_ptr<EchoServerPeer> server_;
  int frame_index_ = 0;
};

struct OrderCase {
  const char* name;
  SsrcOrder order;
  const char* codec;
  // The kit's VP8 receiver holds frames that refer to lost ones and asks
  // for a key frame; its H.264 decoder conceals the loss instead.
  bool lost_frames_need_key_frame;
};

void PrintTo(const OrderCase& c, std::ostream* out) {
  *out << c.name;
}

class EchoServerOrderTest : public EchoServerTest,
                            public ::testing::WithParamInterface<OrderCase> {};

// Media waits for SRTP, so the first packet that gets through begins a key
// frame; frames the server does not pass on are recovered by a key frame
// the kit's video stream makes because its request named video.
TEST_P(EchoServerOrderTest, VideoDecodesAndRecoversWhicheverSsrcIsLower) {
  const OrderCase& c = GetParam();
  Connect(c.order, c.codec);
  ASSERT_TRUE(DecodeMore(10)) << sink_.frames_;
  EXPECT_TRUE(server_->video_began_with_key_frame());

  server_->DropVideoFrames(3);
  ASSERT_TRUE(DecodeMore(10)) << sink_.frames_;
  if (c.lost_frames_need_key_frame) {
    EXPECT_GE(server_->key_frame_requests(Medium::kVideo), 1);
    EXPECT_GE(VideoStats("outbound-rtp")["pliCount"].asInt(), 1);
  }
  EXPECT_EQ(0, server_->key_frame_requests(Medium::kAudio));
  EXPECT_EQ(0, server_->nacks(Medium::kAudio));
  EXPECT_EQ(0, server_->feedback_across_media());

  // Every sending stream reports, in either order.
  ASSERT_TRUE(PushFramesUntil([&] {
    return server_->sender_reports(c.order.audio) >= 2 &&
           server_->sender_reports(c.order.video) >= 2;
  }));
  EXPECT_EQ(0, server_->sender_reports(c.order.video_rtx));
}

INSTANTIATE_TEST_SUITE_P(
    Orders,
    EchoServerOrderTest,
    ::testing::Values(OrderCase{"Vp8AudioLower", kAudioLower, "VP8", true},
                      OrderCase{"Vp8VideoLower", kVideoLower, "VP8", true},
                      OrderCase{"H264AudioLower", kAudioLower, "H264", false},
                      OrderCase{"H264VideoLower", kVideoLower, "H264", false}),
    [](const ::testing::TestParamInfo<OrderCase>& info) {
      return std::string(info.param.name);
    });

// The statistics show the transport's ciphers, the reports we sent and
// what the far end said of each of our streams.
TEST_F(EchoServerTest, StatisticsShowCiphersAndReports) {
  Connect(kAudioLower, "VP8");
  ASSERT_TRUE(PushFramesUntil([&] {
    const Json::Value remote = VideoStats("remote-inbound-rtp");
    return remote.isMember("roundTripTime") &&
           VideoStats("outbound-rtp")["reportsSent"].asInt() >= 1;
  }));
  const Json::Value transports = StatsOfType(kit_->pc(), "transport");
  ASSERT_EQ(1u, transports.size());
  EXPECT_EQ("AEAD_AES_128_GCM", transports[0]["srtpCipher"].asString());
  EXPECT_EQ("TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256",
            transports[0]["dtlsCipher"].asString());

  const Json::Value outbound = VideoStats("outbound-rtp");
  const Json::Value remote = VideoStats("remote-inbound-rtp");
  EXPECT_EQ(outbound["ssrc"], remote["ssrc"]);
  EXPECT_EQ(outbound["id"], remote["localId"]);
  EXPECT_EQ(remote["id"], outbound["remoteId"]);
  EXPECT_GE(remote["roundTripTime"].asDouble(), 0.0);
  EXPECT_LT(remote["roundTripTime"].asDouble(), 1.0);  // loopback
  EXPECT_GE(remote["reportsReceived"].asInt(), 1);
  EXPECT_GE(remote["roundTripTimeMeasurements"].asInt(), 1);
  EXPECT_EQ(0, remote["packetsLost"].asInt());
}

// New offers answered with another codec, or another payload type of the
// same codec: the send stream is rebuilt and video goes on each time.
TEST_F(EchoServerTest, RenegotiationSwitchesTheVideoCodecBothWays) {
  struct Step {
    const char* codec;
    int nth;  // which of the offer's payload types of the codec
  };
  const Step steps[] = {{"H264", 0}, {"VP8", 0}, {"H264", 0}, {"H264", 1}};
  Connect(kVideoLower, steps[0].codec);
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.codec) + " #" + std::to_string(step.nth));
    if (&step != &steps[0]) {
      ASSERT_TRUE(kit_->SetLocal(kit_->CreateOffer()));
      const std::string answer =
          server_->Answer(kit_->LocalText(), step.codec, step.nth);
      ASSERT_FALSE(answer.empty()) << "the offer has no such payload type";
      ASSERT_TRUE(kit_->SetRemote(ParseDescription("answer", answer)));
    }
    const int payload_type = ExpectedPayloadType(step.codec, step.nth);
    ASSERT_TRUE(PushFramesUntil(
        [&] { return server_->video_packets(payload_type) > 0; }));
    ASSERT_TRUE(DecodeMore(10)) << sink_.frames_;
    EXPECT_EQ(payload_type, server_->video_payload_type());
    const std::string decoder =
        VideoStats("inbound-rtp")["decoderName"].asString();
    EXPECT_NE(
        std::string::npos,
        decoder.find(std::string(step.codec) == "VP8" ? "libvpx" : "FFmpeg"))
        << decoder;
  }
}

}  // namespace
}  // namespace test
}  // namespace webrtc
