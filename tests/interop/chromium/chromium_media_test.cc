// A kit peer with its media engines and headless Chromium on loopback,
// both sending video and audio: Chromium must decode what the kit encodes
// (frames decoded, audio energy above silence) and the kit must decode
// what Chromium encodes (frames at the sink, PCM that is not silent), also
// after new offers that switch the video codec. The time from the offer to
// each side's first decoded frame is reported.
#include <json/json.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "httplib.h"
#include "rtc_base/event.h"
#include "rtc_base/time_utils.h"
#include "tests/fixtures/headless_chromium.h"
#include "tests/fixtures/require_chromium.h"
#include "tests/integration/media/media_test_helpers.h"
#include "tests/interop/chromium/signalling_page.h"
#include "tests/unit/pc/peer_connection_test_peer.h"

namespace webrtc {
namespace test {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 360;

// /mode is "answer <codec>" (Chromium answers our offer, preferring the
// codec for video) or "offer". Statistics every 100 ms: frames Chromium
// decoded, when it had the offer and when it decoded the first frame (ms
// since 1970), the codecs it receives and the energy of the audio it
// played.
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
  const result = {framesDecoded: 0, audioEnergy: 0, codecs: '', audio: ''};
  const stats = await pc.getStats();
  stats.forEach(s => {
    if (s.type === 'inbound-rtp' && s.kind === 'video')
      result.framesDecoded += s.framesDecoded || 0;
    if (s.type === 'inbound-rtp' && s.kind === 'audio') {
      result.audioEnergy += s.totalAudioEnergy || 0;
      result.audio = 'packets ' + s.packetsReceived + ' samples ' +
          s.totalSamplesReceived + ' concealed ' + s.concealedSamples +
          ' delay ' + s.jitterBufferDelay + ' level ' + s.audioLevel;
    }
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
    let offerAt = 0;
    if (mode[0] === 'answer') {
      const offer = await poll('/remote');
      offerAt = Date.now();
      await pc.setRemoteDescription({type: 'offer', sdp: offer});
      prefer(pc, mode[1]);
      await pc.setLocalDescription(await pc.createAnswer());
    } else {
      offerAt = Date.now();
      await pc.setLocalDescription(await pc.createOffer());
    }
    await gathered(pc);
    await fetch('/local', {method: 'POST', body: pc.localDescription.sdp});
    if (mode[0] === 'offer') {
      await pc.setRemoteDescription({type: 'answer', sdp: await poll('/remote')});
    }
    // New offers (rounds) are answered in the mode of the round.
    let round = await (await fetch('/round')).text();
    let firstDecodedAt = 0;
    for (;;) {
      const stats = await summary(pc);
      if (!firstDecodedAt && stats.framesDecoded > 0) firstDecodedAt = Date.now();
      stats.firstDecodedAt = firstDecodedAt;
      stats.offerAt = offerAt;
      await fetch('/stats', {method: 'POST', body: JSON.stringify(stats)});
      const now = await (await fetch('/round')).text();
      if (now !== round) {
        round = now;
        const next = (await poll('/mode')).split(' ');
        await pc.setRemoteDescription({type: 'offer', sdp: await poll('/remote')});
        prefer(pc, next[1]);
        await pc.setLocalDescription(await pc.createAnswer());
        await fetch('/local', {method: 'POST', body: pc.localDescription.sdp});
      }
      // Finer until the first frame, whose time is reported.
      await sleep(firstDecodedAt ? 100 : 10);
    }
  } catch (e) {
    await fetch('/error', {method: 'POST', body: String(e)});
  }
})();
</script></body></html>)";

struct PageStats {
  int frames_decoded = 0;
  int64_t offer_at_ms = 0;
  int64_t first_decoded_at_ms = 0;
  double audio_energy = 0;
  std::string codecs;
};

PageStats ToStats(const Json::Value& json) {
  PageStats stats;
  stats.frames_decoded = json["framesDecoded"].asInt();
  stats.offer_at_ms = json["offerAt"].asInt64();
  stats.first_decoded_at_ms = json["firstDecodedAt"].asInt64();
  stats.audio_energy = json["audioEnergy"].asDouble();
  stats.codecs = json["codecs"].asString() + json["audio"].asString();
  return stats;
}

// The page server with this test's statistics.
class MediaPageServer : public zelvo::test::SignallingPage {
 public:
  explicit MediaPageServer(const std::string& mode)
      : SignallingPage(kPage, mode) {}
  PageStats WaitStats(const std::function<bool(const PageStats&)>& done) {
    return ToStats(SignallingPage::WaitStats(
        [&done](const Json::Value& json) { return done(ToStats(json)); }));
  }
};

int64_t WallClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Frames from a thread at 30 fps into the peer's video track, until the
// object goes.
class Camera {
 public:
  explicit Camera(TestPeer* peer)
      : thread_([this, peer] {
          for (int i = 0; !stop_.load(); ++i) {
            PushFrame(peer, i);
            std::this_thread::sleep_for(std::chrono::milliseconds(33));
          }
        }) {}
  ~Camera() {
    stop_.store(true);
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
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

struct MediaCase {
  const char* name;
  // "answer <codec>" or "offer".
  const char* mode;
  const char* expected_codec;
};

class ChromiumMediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZV_REQUIRE_CHROMIUM();
    tone_ = WriteToneFile("kit_chromium_tone.pcm");
  }
  void TearDown() override {
    if (!tone_.empty())
      std::remove(tone_.c_str());
  }

  void StartChromium(MediaPageServer* page) {
    ASSERT_TRUE(chromium_.Start(
        page->url(),
        {"--allow-loopback-in-peer-connection",
         "--disable-features=WebRtcHideLocalIpsWithMdns",
         "--use-fake-device-for-media-stream", "--use-fake-ui-for-media-stream",
         "--autoplay-policy=no-user-gesture-required"}));
  }

  // The first exchange, in the page's mode; connected, with `frames` and
  // `pcm` on the kit's receivers.
  void Connect(TestPeer* peer,
               MediaPageServer* page,
               bool chromium_answers,
               FrameSink* frames,
               PcmSink* pcm) {
    std::string error;
    if (chromium_answers) {
      ASSERT_TRUE(peer->SetLocal(peer->CreateOffer()));
      page->SetRemote(peer->LocalText());
      StartChromium(page);
      const std::string answer = page->WaitLocal();
      ASSERT_FALSE(answer.empty()) << page->error();
      ASSERT_TRUE(peer->SetRemote(ParseDescription("answer", answer), &error))
          << error;
    } else {
      StartChromium(page);
      const std::string offer = page->WaitLocal();
      ASSERT_FALSE(offer.empty()) << page->error();
      ASSERT_TRUE(peer->SetRemote(ParseDescription("offer", offer), &error))
          << error;
      ASSERT_TRUE(peer->SetLocal(peer->CreateAnswer(), &error)) << error;
      page->SetRemote(peer->LocalText());
    }
    ASSERT_TRUE(peer->WaitConnected()) << page->error();
    for (const auto& receiver : peer->pc()->GetReceivers()) {
      if (receiver->media_type() == cricket::MEDIA_TYPE_VIDEO) {
        static_cast<VideoTrackInterface*>(receiver->track().get())
            ->AddOrUpdateSink(frames, rtc::VideoSinkWants());
      } else {
        static_cast<AudioTrackInterface*>(receiver->track().get())
            ->AddSink(pcm);
      }
    }
  }

  std::string tone_;
  zelvo::test::HeadlessChromium chromium_;
};

class ChromiumMediaCaseTest : public ChromiumMediaTest,
                              public ::testing::WithParamInterface<MediaCase> {
};

TEST_P(ChromiumMediaCaseTest, EachSideDecodesTheOther) {
  const MediaCase& c = GetParam();
  // Outlive the peer, whose threads call them.
  FrameSink frames(20);
  PcmSink pcm;
  TestPeer peer(MediaFactory(tone_));
  peer.AddLocalTracks("kit-audio", "kit-video");
  MediaPageServer page(c.mode);
  // One instant on both clocks, to place the kit's first frame on the
  // page's.
  const int64_t start_ms = rtc::TimeMillis();
  const int64_t start_wall_ms = WallClockMs();
  Connect(&peer, &page, std::string(c.mode) != "offer", &frames, &pcm);
  if (HasFatalFailure())
    return;

  PageStats stats;
  bool kit_decoded_video = false;
  bool kit_heard_audio = false;
  {
    Camera camera(&peer);
    stats = page.WaitStats([](const PageStats& s) {
      return s.frames_decoded > 20 && s.audio_energy > 0.001;
    });
    kit_decoded_video = frames.enough_.Wait(10000);
    kit_heard_audio = pcm.loud_.Wait(10000);
  }

  EXPECT_EQ("", page.error());
  EXPECT_GT(stats.frames_decoded, 20) << stats.codecs;
  EXPECT_GT(stats.audio_energy, 0.001) << stats.codecs;
  EXPECT_NE(stats.codecs.find(c.expected_codec), std::string::npos)
      << stats.codecs;
  EXPECT_TRUE(kit_decoded_video) << frames.frames_;
  EXPECT_GT(frames.width_, 0);
  EXPECT_TRUE(kit_heard_audio) << pcm.loud_samples_;

  // From the page's offer (made, or received from the kit; the browser's
  // start-up left out) to each side's first decoded frame, Chromium's to
  // within the page's 10 ms polling.
  const int64_t kit_first_wall_ms =
      start_wall_ms + (frames.first_frame_ms_ - start_ms);
  const int64_t kit_ms = kit_first_wall_ms - stats.offer_at_ms;
  const int64_t chromium_ms = stats.first_decoded_at_ms - stats.offer_at_ms;
  RecordProperty("offer_to_first_frame_at_kit_ms", std::to_string(kit_ms));
  RecordProperty("offer_to_first_frame_at_chromium_ms",
                 std::to_string(chromium_ms));
  printf(
      "%s: offer to first decoded frame: %lld ms at the kit, %lld ms at "
      "Chromium\n",
      c.name, static_cast<long long>(kit_ms),
      static_cast<long long>(chromium_ms));
}

// Chromium answers new offers of the kit preferring another video codec
// each time: the kit's send stream is rebuilt on the codec and Chromium
// goes on decoding it, and the kit goes on decoding Chromium's video.
TEST_F(ChromiumMediaTest, RenegotiationSwitchesTheVideoCodecBothWays) {
  FrameSink frames(20);
  PcmSink pcm;
  TestPeer peer(MediaFactory(tone_));
  peer.AddLocalTracks("kit-audio", "kit-video");
  MediaPageServer page("answer H264");
  Connect(&peer, &page, true, &frames, &pcm);
  if (HasFatalFailure())
    return;
  Camera camera(&peer);
  int decoded_before = 0;
  for (const char* codec : {"H264", "VP8", "H264"}) {
    SCOPED_TRACE(codec);
    const std::string mime = std::string("video/") + codec;
    if (decoded_before > 0) {
      ASSERT_TRUE(peer.SetLocal(peer.CreateOffer()));
      page.Renegotiate(std::string("answer ") + codec, peer.LocalText());
      const std::string answer = page.WaitLocal();
      ASSERT_FALSE(answer.empty()) << page.error();
      std::string error;
      ASSERT_TRUE(peer.SetRemote(ParseDescription("answer", answer), &error))
          << error;
    }
    const int kit_frames_before = frames.frames_;
    const PageStats stats = page.WaitStats([&](const PageStats& s) {
      return s.codecs.find(mime) != std::string::npos &&
             s.frames_decoded > decoded_before + 20;
    });
    EXPECT_EQ("", page.error());
    ASSERT_NE(std::string::npos, stats.codecs.find(mime)) << stats.codecs;
    ASSERT_GT(stats.frames_decoded, decoded_before + 20) << stats.codecs;
    decoded_before = stats.frames_decoded;
    // Chromium's video to the kit keeps going too.
    for (int i = 0; i < 100 && frames.frames_ < kit_frames_before + 10; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_GE(frames.frames_, kit_frames_before + 10);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    ChromiumMediaCaseTest,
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
