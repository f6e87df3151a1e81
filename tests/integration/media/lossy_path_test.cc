// Two kit peers through a relay that loses what a rule says: a video
// stream whose lost packets cannot be repaired must be recovered by a key
// frame that the receiver asks for, and the request must reach the sender.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "json/json.h"
#include "rtc_base/time_utils.h"
#include "tests/integration/media/lossy_relay.h"
#include "tests/integration/media/media_test_helpers.h"
#include "tests/unit/pc/peer_connection_test_peer.h"

namespace webrtc {
namespace test {
namespace {

constexpr int kMaxFrames = 300;
constexpr int kFramesLost = 3;
constexpr int kDropEvery = 10;

bool IsRtp(const uint8_t* data, size_t size) {
  return size >= 12 && data[0] >= 128 && data[0] <= 191 &&
         !(data[1] >= 192 && data[1] <= 223);
}

uint32_t SsrcOf(const uint8_t* data) {
  return (uint32_t{data[8]} << 24) | (data[9] << 16) | (data[10] << 8) |
         data[11];
}

// `sdp` with `codec`'s payload types first on the m=video line, so that
// the answer picks it.
std::string PreferVideoCodec(const std::string& sdp, const std::string& codec) {
  std::vector<std::string> preferred;
  const std::string rtpmap = "a=rtpmap:";
  for (size_t pos = sdp.find(rtpmap); pos != std::string::npos;
       pos = sdp.find(rtpmap, pos + 1)) {
    const size_t space = sdp.find(' ', pos);
    if (sdp.compare(space + 1, codec.size() + 1, codec + "/") == 0)
      preferred.push_back(
          sdp.substr(pos + rtpmap.size(), space - pos - rtpmap.size()));
  }
  const size_t line = sdp.find("m=video ");
  const size_t end = sdp.find("\r\n", line);
  std::istringstream fields(sdp.substr(line, end - line));
  std::vector<std::string> f;
  for (std::string field; fields >> field;)
    f.push_back(field);
  std::string rewritten = f[0] + " " + f[1] + " " + f[2];
  for (const std::string& pt : preferred)
    rewritten += " " + pt;
  for (size_t i = 3; i < f.size(); ++i) {
    if (std::find(preferred.begin(), preferred.end(), f[i]) == preferred.end())
      rewritten += " " + f[i];
  }
  return sdp.substr(0, line) + rewritten + sdp.substr(end);
}

// A bare PLI (RFC 4585 6.3.1): its header is in the clear under SRTCP.
bool IsPli(const uint8_t* data, size_t size) {
  return size >= 12 && (data[0] & 0xC0) == 0x80 && (data[0] & 0x1F) == 1 &&
         data[1] == 206;
}

class LossyPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tone_ = WriteToneFile("lossy_path_tone.pcm");
    relay_ = std::make_unique<LossyRelay>(
        [this](const uint8_t* data, size_t size, bool to_b) {
          return Drop(data, size, to_b);
        });
    sender_ = std::make_unique<TestPeer>(MediaFactory(tone_));
    receiver_ = std::make_unique<TestPeer>(MediaFactory(tone_));
    sender_->AddLocalTracks("audio", "video");
  }
  void TearDown() override {
    sender_.reset();
    receiver_.reset();
    relay_.reset();
    std::remove(tone_.c_str());
  }

  bool Drop(const uint8_t* data, size_t size, bool to_receiver) {
    if (!to_receiver) {
      if (IsPli(data, size))
        ++plis_to_sender_;
      return false;
    }
    if (!IsRtp(data, size))
      return false;
    const uint32_t ssrc = SsrcOf(data);
    // Retransmissions never arrive, unless a test lets them.
    if (ssrc == video_rtx_ssrc_ && video_rtx_ssrc_ != 0)
      return !repair_.load();
    if (ssrc == video_ssrc_ && drops_left_.load() > 0 &&
        ++media_packets_ % kDropEvery == 0) {
      --drops_left_;
      return true;
    }
    if (ssrc != video_ssrc_ || !lose_video_.load())
      return false;
    // Media is lost until kFramesLost whole frames are gone (this thread
    // only).
    const uint32_t timestamp =
        (uint32_t{data[4]} << 24) | (data[5] << 16) | (data[6] << 8) | data[7];
    if (frames_lost_ == 0 || timestamp != lost_timestamp_) {
      if (frames_lost_ == kFramesLost) {
        lose_video_.store(false);
        return false;
      }
      ++frames_lost_;
      lost_timestamp_ = timestamp;
    }
    return true;
  }

  // Offer and answer through the relay; the receiver sends nothing.
  void Connect() {
    ASSERT_TRUE(sender_->SetLocal(sender_->CreateOffer()));
    int port = 0;
    const std::string offer = PreferVideoCodec(
        LossyRelay::RouteThrough(sender_->LocalText(), relay_->port_facing_b(),
                                 &port),
        "VP8");
    relay_->set_port_a(port);
    std::unique_ptr<SessionDescriptionInterface> parsed =
        ParseDescription("offer", offer);
    ASSERT_TRUE(parsed);
    for (const cricket::ContentInfo& content :
         parsed->description()->contents()) {
      const cricket::MediaContentDescription* media =
          content.media_description();
      if (media->type() != cricket::MEDIA_TYPE_VIDEO ||
          media->streams().empty()) {
        continue;
      }
      const cricket::StreamParams& stream = media->streams()[0];
      video_ssrc_ = stream.first_ssrc();
      uint32_t rtx = 0;
      stream.GetFidSsrc(video_ssrc_, &rtx);
      video_rtx_ssrc_ = rtx;
    }
    ASSERT_TRUE(receiver_->SetRemote(std::move(parsed)));
    ASSERT_TRUE(receiver_->SetLocal(receiver_->CreateAnswer()));
    const std::string answer = LossyRelay::RouteThrough(
        receiver_->LocalText(), relay_->port_facing_a(), &port);
    relay_->set_port_b(port);
    ASSERT_TRUE(sender_->SetRemote(ParseDescription("answer", answer)));
    ASSERT_TRUE(sender_->WaitConnected());
    ASSERT_TRUE(receiver_->WaitConnected());
    for (const auto& receiver : receiver_->pc()->GetReceivers()) {
      if (receiver->media_type() == cricket::MEDIA_TYPE_VIDEO) {
        static_cast<VideoTrackInterface*>(receiver->track().get())
            ->AddOrUpdateSink(&sink_, rtc::VideoSinkWants());
      }
    }
  }

  bool DecodeMore(int frames) {
    const int target = sink_.frames_ + frames;
    for (int i = 0; i < kMaxFrames && sink_.frames_ < target; ++i) {
      PushFrame(sender_.get(), frame_index_++);
      std::this_thread::sleep_for(std::chrono::milliseconds(33));
    }
    return sink_.frames_ >= target;
  }

  Json::Value VideoStats(TestPeer* peer, const char* type) {
    const Json::Value objects = StatsOfType(peer->pc(), type);
    const Json::Value* video = FindKind(objects, "video");
    return video ? *video : Json::Value();
  }

  std::string tone_;
  std::atomic<uint32_t> video_ssrc_{0};
  std::atomic<uint32_t> video_rtx_ssrc_{0};
  std::atomic<bool> lose_video_{false};
  std::atomic<bool> repair_{false};
  // Every kDropEvery-th media packet is dropped while some are left (the
  // relay's thread only counts).
  std::atomic<int> drops_left_{0};
  int media_packets_ = 0;
  int frames_lost_ = 0;
  uint32_t lost_timestamp_ = 0;
  std::atomic<int> plis_to_sender_{0};
  std::unique_ptr<LossyRelay> relay_;
  // Outlives the peers, whose threads call it.
  FrameSink sink_;
  std::unique_ptr<TestPeer> sender_;
  std::unique_ptr<TestPeer> receiver_;
  int frame_index_ = 0;
};

// Lost for good, a few frames are given up and a key frame asked for: the
// request reaches the sender, decoding resumes, and the statistics count
// the requests, the retransmissions and the freeze.
TEST_F(LossyPathTest, AKeyFrameRequestReachesTheSenderAndDecodingResumes) {
  Connect();
  ASSERT_TRUE(DecodeMore(10)) << sink_.frames_;
  // A loaded machine may have asked already.
  const int plis_before = plis_to_sender_.load();
  const int received_plis_before =
      VideoStats(sender_.get(), "outbound-rtp")["pliCount"].asInt();

  // A few frames' packets lost for good: the receiver gives them up and
  // asks for a key frame.
  lose_video_.store(true);
  for (int i = 0; i < kMaxFrames && lose_video_.load(); ++i) {
    PushFrame(sender_.get(), frame_index_++);
    std::this_thread::sleep_for(std::chrono::milliseconds(33));
  }
  ASSERT_FALSE(lose_video_.load());
  ASSERT_TRUE(DecodeMore(20)) << sink_.frames_;
  // VP8's frames refer to the lost ones; only a key frame repairs them.
  EXPECT_EQ(
      "libvpx",
      VideoStats(receiver_.get(), "inbound-rtp")["decoderName"].asString());
  EXPECT_GT(plis_to_sender_.load(), plis_before);
  EXPECT_GE(VideoStats(receiver_.get(), "inbound-rtp")["pliCount"].asInt(), 1);
  const Json::Value sent = VideoStats(sender_.get(), "outbound-rtp");
  EXPECT_GT(sent["pliCount"].asInt(), received_plis_before);
  EXPECT_GE(sent["nackCount"].asInt(), 1);
  // Sent, though the relay lost every one.
  EXPECT_GE(sent["retransmittedPacketsSent"].asInt(), 1);
  EXPECT_GT(sent["retransmittedBytesSent"].asInt(),
            sent["retransmittedPacketsSent"].asInt());

  const Json::Value received = VideoStats(receiver_.get(), "inbound-rtp");
  EXPECT_GE(received["nackCount"].asInt(), 1);
  EXPECT_EQ(0, received["firCount"].asInt());
  EXPECT_GE(received["freezeCount"].asInt(), 1);
  EXPECT_GT(received["totalFreezesDuration"].asDouble(), 0.1);
  EXPECT_TRUE(received.isMember("framesDropped"));
}

// Packets lost on the way and repaired by retransmission: the frames go on,
// the receiver reports no loss (its reports carry what repair left, which
// is what the sender's rate follows), and the jitter buffer's time is
// counted for each frame it let go.
TEST_F(LossyPathTest, RepairedLossIsNotReported) {
  repair_.store(true);
  Connect();
  ASSERT_TRUE(DecodeMore(5)) << sink_.frames_;
  drops_left_.store(10);
  // A loaded machine may send few packets a frame.
  for (int i = 0; i < 3 * kMaxFrames && drops_left_.load() > 0; ++i) {
    PushFrame(sender_.get(), frame_index_++);
    std::this_thread::sleep_for(std::chrono::milliseconds(33));
  }
  ASSERT_EQ(0, drops_left_.load());
  // Until the last repair is in and reported.
  Json::Value received;
  for (int i = 0; i < kMaxFrames; ++i) {
    PushFrame(sender_.get(), frame_index_++);
    std::this_thread::sleep_for(std::chrono::milliseconds(33));
    received = VideoStats(receiver_.get(), "inbound-rtp");
    const Json::Value remote = VideoStats(sender_.get(), "remote-inbound-rtp");
    if (received["packetsLost"].asInt() == 0 &&
        remote["packetsLost"].asInt() == 0 &&
        remote["reportsReceived"].asInt() > 2) {
      break;
    }
  }
  EXPECT_EQ(0, received["packetsLost"].asInt());
  EXPECT_EQ(
      0,
      VideoStats(sender_.get(), "remote-inbound-rtp")["packetsLost"].asInt());
  EXPECT_GE(received["nackCount"].asInt(), 1);
  EXPECT_GE(
      VideoStats(sender_.get(), "outbound-rtp")["retransmittedPacketsSent"]
          .asInt(),
      1);
  EXPECT_TRUE(DecodeMore(10));

  received = VideoStats(receiver_.get(), "inbound-rtp");
  const int emitted = received["jitterBufferEmittedCount"].asInt();
  EXPECT_GE(emitted, received["framesDecoded"].asInt());
  EXPECT_GT(received["jitterBufferDelay"].asDouble(), 0);
  const Json::Value track = VideoStats(receiver_.get(), "track");
  EXPECT_GT(track["jitterBufferDelay"].asDouble(), 0);
  EXPECT_GE(track["jitterBufferEmittedCount"].asInt(), emitted);
}

}  // namespace
}  // namespace test
}  // namespace webrtc
