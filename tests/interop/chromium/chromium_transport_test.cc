// A kit peer and headless Chromium on loopback: ICE, DTLS and SRTP between
// the kit and an implementation no one here wrote, with our offer answered
// by Chromium and Chromium's offer answered by us. Chromium's own statistics
// say whether our packets arrived.
#include <json/json.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "httplib.h"
#include "modules/rtp_rtcp/source/rtp_packet_to_send.h"
#include "tests/fixtures/headless_chromium.h"
#include "tests/unit/pc/peer_connection_test_peer.h"

namespace webrtc {
namespace test {
namespace {

constexpr auto kPageTimeout = std::chrono::seconds(20);

// Takes its role from /mode, exchanges descriptions through /remote and
// /local (after gathering, so the text carries candidates) and posts its
// statistics every 100 ms.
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
async function summary(pc) {
  const result = {received: 0, sent: 0, dtls: '', ice: pc.iceConnectionState};
  (await pc.getStats()).forEach(s => {
    if (s.type === 'inbound-rtp') result.received += s.packetsReceived || 0;
    if (s.type === 'outbound-rtp') result.sent += s.packetsSent || 0;
    if (s.type === 'transport') result.dtls = s.dtlsState;
  });
  return result;
}
(async () => {
  try {
    const mode = await poll('/mode');
    const media = await navigator.mediaDevices.getUserMedia(
        {audio: true, video: true});
    const pc = new RTCPeerConnection();
    media.getTracks().forEach(track => pc.addTrack(track, media));
    if (mode === 'answer') {
      await pc.setRemoteDescription({type: 'offer', sdp: await poll('/remote')});
      await pc.setLocalDescription(await pc.createAnswer());
    } else {
      await pc.setLocalDescription(await pc.createOffer());
    }
    await gathered(pc);
    await fetch('/local', {method: 'POST', body: pc.localDescription.sdp});
    if (mode === 'offer') {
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

struct ChromiumStats {
  int received = 0;
  int sent = 0;
  std::string dtls;
  std::string ice;
};

// The loopback page server and what the page told it.
class PageServer {
 public:
  explicit PageServer(const std::string& mode) : mode_(mode) {
    server_.Get("/", [](const httplib::Request&, httplib::Response& out) {
      out.set_content(kPage, "text/html");
    });
    server_.Get("/mode",
                [this](const httplib::Request&, httplib::Response& out) {
                  out.set_content(mode_, "text/plain");
                });
    server_.Get("/remote",
                [this](const httplib::Request&, httplib::Response& out) {
                  std::lock_guard<std::mutex> lock(mutex_);
                  if (remote_.empty())
                    out.status = 204;
                  else
                    out.set_content(remote_, "text/plain");
                });
    server_.Post("/local",
                 [this](const httplib::Request& in, httplib::Response&) {
                   Store(&local_, in.body);
                 });
    server_.Post("/stats",
                 [this](const httplib::Request& in, httplib::Response&) {
                   Store(&stats_, in.body);
                 });
    server_.Post("/error",
                 [this](const httplib::Request& in, httplib::Response&) {
                   Store(&error_, in.body);
                 });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~PageServer() {
    server_.stop();
    thread_.join();
  }

  std::string url() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
  }
  void SetRemote(const std::string& sdp) {
    std::lock_guard<std::mutex> lock(mutex_);
    remote_ = sdp;
  }
  // The page's description, or empty after the time limit (or an error).
  std::string WaitLocal() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, kPageTimeout,
                      [this] { return !local_.empty() || !error_.empty(); });
    return local_;
  }
  // Waits until the page's statistics satisfy `done`.
  ChromiumStats WaitStats(bool (*done)(const ChromiumStats&)) {
    ChromiumStats stats;
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, kPageTimeout, [&] {
      stats = ParseStats(stats_);
      return done(stats) || !error_.empty();
    });
    return stats;
  }
  std::string error() {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
  }

 private:
  void Store(std::string* field, const std::string& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    *field = body;
    changed_.notify_all();
  }
  static ChromiumStats ParseStats(const std::string& text) {
    ChromiumStats stats;
    Json::Value json;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(
        Json::CharReaderBuilder().newCharReader());
    if (reader->parse(text.data(), text.data() + text.size(), &json, &errors)) {
      stats.received = json["received"].asInt();
      stats.sent = json["sent"].asInt();
      stats.dtls = json["dtls"].asString();
      stats.ice = json["ice"].asString();
    }
    return stats;
  }

  const std::string mode_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string remote_;
  std::string local_;
  std::string stats_;
  std::string error_;
};

std::unique_ptr<SessionDescriptionInterface> Parse(const std::string& type,
                                                   const std::string& text) {
  SdpParseError error;
  std::unique_ptr<SessionDescriptionInterface> desc(
      CreateSessionDescription(type, text, &error));
  EXPECT_TRUE(desc) << error.line << ": " << error.description;
  return desc;
}

// Opus silence every 20 ms on the kit's audio sender until Chromium counts
// packets both ways, or the time runs out.
ChromiumStats ExchangeMedia(TestPeer* peer, PageServer* page) {
  uint32_t ssrc = 0;
  for (const auto& sender : peer->pc()->GetSenders()) {
    if (sender->media_type() == cricket::MEDIA_TYPE_AUDIO)
      ssrc = sender->ssrc();
  }
  EXPECT_NE(0u, ssrc);
  std::atomic<bool> stop{false};
  std::thread sending([&] {
    for (uint16_t seq = 1; !stop.load(); ++seq) {
      RtpPacketToSend packet(nullptr);
      packet.SetPayloadType(111);
      packet.SetSsrc(ssrc);
      packet.SetSequenceNumber(seq);
      packet.SetTimestamp(seq * 960u);
      const uint8_t silence[] = {0xF8, 0xFF, 0xFE};
      memcpy(packet.AllocatePayload(sizeof(silence)), silence, sizeof(silence));
      peer->impl()->SendRtpPacket(
          rtc::ArrayView<const uint8_t>(packet.data(), packet.size()));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  ChromiumStats stats = page->WaitStats(
      [](const ChromiumStats& s) { return s.received > 10 && s.sent > 10; });
  stop.store(true);
  sending.join();
  return stats;
}

class ChromiumTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (zelvo::test::HeadlessChromium::Find().empty())
      GTEST_SKIP() << "chromium is not installed";
    factory_ = CreatePeerConnectionFactory(nullptr, nullptr, nullptr);
  }

  void StartChromium(PageServer* page) {
    ASSERT_TRUE(chromium_.Start(
        page->url(),
        {"--allow-loopback-in-peer-connection",
         "--disable-features=WebRtcHideLocalIpsWithMdns",
         "--use-fake-device-for-media-stream", "--use-fake-ui-for-media-stream",
         "--autoplay-policy=no-user-gesture-required"}));
  }

  rtc::scoped_refptr<PeerConnectionFactoryInterface> factory_;
  zelvo::test::HeadlessChromium chromium_;
};

TEST_F(ChromiumTransportTest, ChromiumAnswersOurOffer) {
  TestPeer peer(factory_);
  peer.AddLocalTracks("kit-audio", "kit-video");
  ASSERT_TRUE(peer.SetLocal(peer.CreateOffer()));
  PageServer page("answer");
  page.SetRemote(peer.LocalText());
  StartChromium(&page);

  const std::string answer = page.WaitLocal();
  ASSERT_FALSE(answer.empty()) << page.error();
  std::string error;
  ASSERT_TRUE(peer.SetRemote(Parse("answer", answer), &error)) << error;
  ASSERT_TRUE(peer.WaitConnected()) << page.error();

  ChromiumStats stats = ExchangeMedia(&peer, &page);
  EXPECT_EQ("", page.error());
  EXPECT_EQ("connected", stats.dtls);
  EXPECT_GT(stats.received, 10);  // our SRTP, as Chromium counted it
  EXPECT_GT(stats.sent, 10);
  EXPECT_GT(peer.impl()->transport_counters().rtp_packets_received, 0u);
}

TEST_F(ChromiumTransportTest, WeAnswerChromiumsOffer) {
  TestPeer peer(factory_);
  peer.AddLocalTracks("kit-audio", "kit-video");
  PageServer page("offer");
  StartChromium(&page);

  const std::string offer = page.WaitLocal();
  ASSERT_FALSE(offer.empty()) << page.error();
  std::string error;
  ASSERT_TRUE(peer.SetRemote(Parse("offer", offer), &error)) << error;
  ASSERT_TRUE(peer.SetLocal(peer.CreateAnswer(), &error)) << error;
  page.SetRemote(peer.LocalText());
  ASSERT_TRUE(peer.WaitConnected()) << page.error();

  ChromiumStats stats = ExchangeMedia(&peer, &page);
  EXPECT_EQ("", page.error());
  EXPECT_EQ("connected", stats.dtls);
  EXPECT_GT(stats.received, 10);
  EXPECT_GT(stats.sent, 10);
  EXPECT_GT(peer.impl()->transport_counters().rtp_packets_received, 0u);
}

}  // namespace
}  // namespace test
}  // namespace webrtc
