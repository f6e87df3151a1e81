#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/audio_codecs/builtin_audio_decoder_factory.h"
#include "api/audio_codecs/builtin_audio_encoder_factory.h"
#include "api/stats/rtcstats_objects.h"
#include "api/video/i420_buffer.h"
#include "api/video_codecs/builtin_video_decoder_factory.h"
#include "api/video_codecs/builtin_video_encoder_factory.h"
#include "gtest/gtest.h"
#include "json/json.h"
#include "media/base/remote_video_track_source.h"
#include "modules/audio_device/audio_device_dummy.h"
#include "pc/peer_connection_factory.h"
#include "rtc_base/event.h"
#include "rtc_base/time_utils.h"
#include "tests/unit/pc/peer_connection_test_peer.h"

namespace webrtc {
namespace test {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 360;

class FrameSink : public rtc::VideoSinkInterface<VideoFrame> {
 public:
  void OnFrame(const VideoFrame& frame) override {
    width_ = frame.width();
    if (++frames_ == 30)
      enough_.Set();
  }
  std::atomic<int> frames_{0};
  std::atomic<int> width_{0};
  rtc::Event enough_;
};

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

class StatsWaiter : public RTCStatsCollectorCallback {
 public:
  void OnStatsDelivered(
      const rtc::scoped_refptr<const RTCStatsReport>& report) override {
    report_ = report;
    done_.Set();
  }
  rtc::scoped_refptr<const RTCStatsReport> Wait() {
    return done_.Wait(kWaitMs) ? report_ : nullptr;
  }

 private:
  rtc::Event done_;
  rtc::scoped_refptr<const RTCStatsReport> report_;
};

// Two seconds of a 440 Hz tone, 48 kHz 16-bit, for the capture side.
std::string WriteToneFile() {
  const std::string path = ::testing::TempDir() + "kit_media_tone.pcm";
  FILE* file = fopen(path.c_str(), "wb");
  for (int i = 0; i < 2 * 48000 * 2; ++i) {
    const int16_t sample = static_cast<int16_t>(
        8000 * std::sin(2 * M_PI * 440 * (i / 2) / 48000.0));
    fwrite(&sample, sizeof(sample), 1, file);
  }
  fclose(file);
  return path;
}

rtc::scoped_refptr<PeerConnectionFactoryInterface> MediaFactory(
    const std::string& capture_file) {
  return CreatePeerConnectionFactory(
      nullptr, nullptr, nullptr, AudioDeviceDummy::Create(capture_file, ""),
      CreateBuiltinAudioEncoderFactory(), CreateBuiltinAudioDecoderFactory(),
      CreateBuiltinVideoEncoderFactory(), CreateBuiltinVideoDecoderFactory(),
      nullptr, nullptr);
}

rtc::scoped_refptr<I420Buffer> MakePicture(int index) {
  rtc::scoped_refptr<I420Buffer> buffer = I420Buffer::Create(kWidth, kHeight);
  I420Buffer::SetBlack(buffer.get());
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* row = buffer->MutableDataY() + y * buffer->StrideY();
    for (int x = 0; x < kWidth; ++x)
      row[x] = static_cast<uint8_t>((x + 5 * index) ^ (y + index));
  }
  return buffer;
}

void PushFrame(TestPeer* peer, int index) {
  auto* source =
      static_cast<RemoteVideoTrackSource*>(peer->video_track->GetSource());
  const int64_t now_ms = rtc::TimeMillis();
  source->sink()->OnFrame(VideoFrame(MakePicture(index),
                                     static_cast<uint32_t>(now_ms * 90), now_ms,
                                     kVideoRotation_0));
}

Json::Value StatsOfType(PeerConnectionInterface* pc, const std::string& type) {
  rtc::scoped_refptr<StatsWaiter> waiter(
      new rtc::RefCountedObject<StatsWaiter>());
  pc->GetStats(waiter.get());
  rtc::scoped_refptr<const RTCStatsReport> report = waiter->Wait();
  Json::Value objects(Json::arrayValue);
  if (!report)
    return objects;
  for (const RTCStats& stats : *report) {
    if (stats.type() != type)
      continue;
    Json::Value value;
    Json::Reader().parse(stats.ToJson(), value);
    objects.append(value);
  }
  return objects;
}

const Json::Value* FindKind(const Json::Value& objects, const char* kind) {
  for (const Json::Value& object : objects) {
    if (object["kind"].asString() == kind)
      return &object;
  }
  return nullptr;
}

// Two kit peers on loopback, each sending video and a tone: both receive
// decoded frames and audible PCM, and both report it in their statistics.
TEST(KitMediaExchangeTest, VideoAndAudioFlowBothWays) {
  const std::string tone = WriteToneFile();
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
  EXPECT_EQ(frames_at_b.width_, kWidth);
  EXPECT_TRUE(pcm_at_a.loud_.Wait(3000));
  EXPECT_TRUE(pcm_at_b.loud_.Wait(3000));

  const Json::Value outbound = StatsOfType(a.pc(), "outbound-rtp");
  const Json::Value* video_out = FindKind(outbound, "video");
  ASSERT_NE(video_out, nullptr);
  EXPECT_GT((*video_out)["framesSent"].asInt(), 0);
  EXPECT_GT((*video_out)["framesEncoded"].asInt(), 0);
  EXPECT_EQ((*video_out)["frameWidth"].asInt(), kWidth);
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
