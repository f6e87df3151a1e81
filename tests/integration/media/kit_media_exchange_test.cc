#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "json/json.h"
#include "rtc_base/event.h"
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

}  // namespace
}  // namespace test
}  // namespace webrtc
