// A kit peer with its media engines and headless Chromium on loopback,
// both sending video and audio: Chromium must decode what the kit encodes
// (frames decoded, audio energy above silence) and the kit must decode
// what Chromium encodes (frames at the sink, PCM that is not silent).
#include <json/json.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "api/audio_codecs/builtin_audio_decoder_factory.h"
#include "api/audio_codecs/builtin_audio_encoder_factory.h"
#include "api/video/i420_buffer.h"
#include "api/video_codecs/builtin_video_decoder_factory.h"
#include "api/video_codecs/builtin_video_encoder_factory.h"
#include "gtest/gtest.h"
#include "httplib.h"
#include "media/base/remote_video_track_source.h"
#include "modules/audio_device/audio_device_dummy.h"
#include "rtc_base/event.h"
#include "rtc_base/time_utils.h"
#include "tests/fixtures/headless_chromium.h"
#include "tests/interop/chromium/signalling_page.h"
#include "tests/unit/pc/peer_connection_test_peer.h"

namespace webrtc {
namespace test {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 360;

// /mode is "answer <codec>" (Chromium answers our offer, preferring the
// codec for video) or "offer". Statistics every 100 ms: frames Chromium
// decoded and the energy of the audio it played.
constexpr char kPage[] = R"(<html><body><script>
const sleep = (ms) => new Promise(r => setTimeout(r, ms));
async function poll(path) {
  for (;;) {
    const response = await fetch(path);
    if (response.status === 200) return await response.text();
    await sleep(20);
  }
}
async function gathered(pc) {
  if (pc.iceGatheringState === 'complete') return;
  await new Promise(done => {
    pc.addEventListener('icegatheringstatechange', () => {
      if (pc.iceGatheringState === 'complete') done();
    });
    setTimeout(done, 3000);
  });
}
function prefer(pc, codec) {
  const all = RTCRtpReceiver.getCapabilities('video').codecs;
  const first = all.filter(c => c.mimeType === 'video/' + codec);
  const rest = all.filter(c => c.mimeType !== 'video/' + codec);
  pc.getTransceivers().forEach(t => {
    if (t.receiver.track.kind === 'video')
      t.setCodecPreferences(first.concat(rest));
  });
}
async function summary(pc) {
  const result = {framesDecoded: 0, audioEnergy: 0, codecs: ''};
  const stats = await pc.getStats();
  stats.forEach(s => {
    if (s.type === 'inbound-rtp' && s.kind === 'video')
      result.framesDecoded += s.framesDecoded || 0;
    if (s.type === 'inbound-rtp' && s.kind === 'audio')
      result.audioEnergy += s.totalAudioEnergy || 0;
    if (s.type === 'inbound-rtp' && s.codecId && stats.get(s.codecId))
      result.codecs += stats.get(s.codecId).mimeType + ' ';
  });
  return result;
}
(async () => {
  try {
    const mode = (await poll('/mode')).split(' ');
    const media = await navigator.mediaDevices.getUserMedia(
        {audio: true, video: {width: 640, height: 480}});
    const pc = new RTCPeerConnection();
    media.getTracks().forEach(track => pc.addTrack(track, media));
    pc.ontrack = (e) => {
      // Played, so the audio statistics count energy.
      const audio = new Audio();
      audio.srcObject = new MediaStream([e.track]);
      audio.play().catch(() => {});
    };
    if (mode[0] === 'answer') {
      await pc.setRemoteDescription({type: 'offer', sdp: await poll('/remote')});
      prefer(pc, mode[1]);
      await pc.setLocalDescription(await pc.createAnswer());
    } else {
      await pc.setLocalDescription(await pc.createOffer());
    }
    await gathered(pc);
    await fetch('/local', {method: 'POST', body: pc.localDescription.sdp});
    if (mode[0] === 'offer') {
      await pc.setRemoteDescription({type: 'answer', sdp: await poll('/remote')});
    }
    for (;;) {
      await fetch('/stats', {method: 'POST',
                             body: JSON.stringify(await summary(pc))});
      await sleep(100);
    }
  } catch (e) {
    await fetch('/error', {method: 'POST', body: String(e)});
  }
})();
</script></body></html>)";

struct PageStats {
  int frames_decoded = 0;
  double audio_energy = 0;
  std::string codecs;
};

PageStats ToStats(const Json::Value& json) {
  PageStats stats;
  stats.frames_decoded = json["framesDecoded"].asInt();
  stats.audio_energy = json["audioEnergy"].asDouble();
  stats.codecs = json["codecs"].asString();
  return stats;
}

// The page server with this test's statistics.
class MediaPageServer : public zelvo::test::SignallingPage {
 public:
  explicit MediaPageServer(const std::string& mode)
      : SignallingPage(kPage, mode) {}
  PageStats WaitStats(bool (*done)(const PageStats&)) {
    return ToStats(SignallingPage::WaitStats(
        [done](const Json::Value& json) { return done(ToStats(json)); }));
  }
};

class FrameSink : public rtc::VideoSinkInterface<VideoFrame> {
 public:
  void OnFrame(const VideoFrame& frame) override {
    width_ = frame.width();
    if (++frames_ == 20)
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
      if (std::abs(samples[i]) > 500 && ++loud_samples_ == 4800)
        loud_.Set();
    }
  }
  std::atomic<int> loud_samples_{0};
  rtc::Event loud_;
};

std::string WriteToneFile() {
  const std::string path = ::testing::TempDir() + "kit_chromium_tone.pcm";
  FILE* file = fopen(path.c_str(), "wb");
  for (int i = 0; i < 2 * 48000 * 2; ++i) {
    const int16_t sample = static_cast<int16_t>(
        8000 * std::sin(2 * M_PI * 440 * (i / 2) / 48000.0));
    fwrite(&sample, sizeof(sample), 1, file);
  }
  fclose(file);
  return path;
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

std::unique_ptr<SessionDescriptionInterface> Parse(const std::string& type,
                                                   const std::string& text) {
  SdpParseError error;
  std::unique_ptr<SessionDescriptionInterface> desc(
      CreateSessionDescription(type, text, &error));
  EXPECT_TRUE(desc) << error.line << ": " << error.description;
  return desc;
}

struct MediaCase {
  const char* name;
  // "answer <codec>" or "offer".
  const char* mode;
  const char* expected_codec;
};

class ChromiumMediaTest : public ::testing::TestWithParam<MediaCase> {
 protected:
  void SetUp() override {
    if (zelvo::test::HeadlessChromium::Find().empty())
      GTEST_SKIP() << "chromium is not installed";
    tone_ = WriteToneFile();
  }
  void TearDown() override {
    if (!tone_.empty())
      std::remove(tone_.c_str());
  }

  rtc::scoped_refptr<PeerConnectionFactoryInterface> MediaFactory() {
    return CreatePeerConnectionFactory(
        nullptr, nullptr, nullptr, AudioDeviceDummy::Create(tone_, ""),
        CreateBuiltinAudioEncoderFactory(), CreateBuiltinAudioDecoderFactory(),
        CreateBuiltinVideoEncoderFactory(), CreateBuiltinVideoDecoderFactory(),
        nullptr, nullptr);
  }

  void StartChromium(MediaPageServer* page) {
    ASSERT_TRUE(chromium_.Start(
        page->url(),
        {"--allow-loopback-in-peer-connection",
         "--disable-features=WebRtcHideLocalIpsWithMdns",
         "--use-fake-device-for-media-stream", "--use-fake-ui-for-media-stream",
         "--autoplay-policy=no-user-gesture-required"}));
  }

  std::string tone_;
  zelvo::test::HeadlessChromium chromium_;
};

TEST_P(ChromiumMediaTest, EachSideDecodesTheOther) {
  const MediaCase& c = GetParam();
  const bool chromium_answers = std::string(c.mode) != "offer";
  // Outlive the peer, whose threads call them.
  FrameSink frames;
  PcmSink pcm;
  TestPeer peer(MediaFactory());
  peer.AddLocalTracks("kit-audio", "kit-video");
  MediaPageServer page(c.mode);
  std::string error;
  if (chromium_answers) {
    ASSERT_TRUE(peer.SetLocal(peer.CreateOffer()));
    page.SetRemote(peer.LocalText());
    StartChromium(&page);
    const std::string answer = page.WaitLocal();
    ASSERT_FALSE(answer.empty()) << page.error();
    ASSERT_TRUE(peer.SetRemote(Parse("answer", answer), &error)) << error;
  } else {
    StartChromium(&page);
    const std::string offer = page.WaitLocal();
    ASSERT_FALSE(offer.empty()) << page.error();
    ASSERT_TRUE(peer.SetRemote(Parse("offer", offer), &error)) << error;
    ASSERT_TRUE(peer.SetLocal(peer.CreateAnswer(), &error)) << error;
    page.SetRemote(peer.LocalText());
  }
  ASSERT_TRUE(peer.WaitConnected()) << page.error();
  for (const auto& receiver : peer.pc()->GetReceivers()) {
    if (receiver->media_type() == cricket::MEDIA_TYPE_VIDEO) {
      static_cast<VideoTrackInterface*>(receiver->track().get())
          ->AddOrUpdateSink(&frames, rtc::VideoSinkWants());
    } else {
      static_cast<AudioTrackInterface*>(receiver->track().get())->AddSink(&pcm);
    }
  }

  std::atomic<bool> stop{false};
  std::thread camera([&] {
    auto* source =
        static_cast<RemoteVideoTrackSource*>(peer.video_track->GetSource());
    for (int i = 0; !stop.load(); ++i) {
      const int64_t now_ms = rtc::TimeMillis();
      source->sink()->OnFrame(VideoFrame(MakePicture(i),
                                         static_cast<uint32_t>(now_ms * 90),
                                         now_ms, kVideoRotation_0));
      std::this_thread::sleep_for(std::chrono::milliseconds(33));
    }
  });
  const PageStats stats = page.WaitStats([](const PageStats& s) {
    return s.frames_decoded > 20 && s.audio_energy > 0.001;
  });
  const bool kit_decoded_video = frames.enough_.Wait(10000);
  const bool kit_heard_audio = pcm.loud_.Wait(10000);
  stop.store(true);
  camera.join();

  EXPECT_EQ("", page.error());
  EXPECT_GT(stats.frames_decoded, 20) << stats.codecs;
  EXPECT_GT(stats.audio_energy, 0.001) << stats.codecs;
  EXPECT_NE(stats.codecs.find(c.expected_codec), std::string::npos)
      << stats.codecs;
  EXPECT_TRUE(kit_decoded_video) << frames.frames_;
  EXPECT_GT(frames.width_, 0);
  EXPECT_TRUE(kit_heard_audio) << pcm.loud_samples_;
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    ChromiumMediaTest,
    ::testing::Values(
        MediaCase{"ChromiumAnswersWithH264", "answer H264", "video/H264"},
        MediaCase{"ChromiumAnswersWithVp8", "answer VP8", "video/VP8"},
        MediaCase{"WeAnswerChromiumsOffer", "offer", "audio/opus"}),
    [](const ::testing::TestParamInfo<MediaCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace test
}  // namespace webrtc
