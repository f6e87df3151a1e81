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
#include "tests/fixtures/require_chromium.h"
#include "tests/interop/chromium/signalling_page.h"
#include "tests/unit/pc/peer_connection_test_peer.h"

namespace webrtc {
namespace test {
namespace {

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

// What the page's summary() posts. The packet counts are sums over the audio and video streams,
// and dtls stays empty until the browser reports a transport.
struct ChromiumStats {
  int received = 0;
  int sent = 0;
  std::string dtls;
  std::string ice;
};

// A missing member reads as 0 or an empty string. Before the page's first post the JSON is an
// empty object, which gives the struct's default values.
ChromiumStats ToStats(const Json::Value& json) {
  ChromiumStats stats;
  stats.received = json["received"].asInt();
  stats.sent = json["sent"].asInt();
  stats.dtls = json["dtls"].asString();
  stats.ice = json["ice"].asString();
  return stats;
}

// The page server with this test's statistics.
class PageServer : public zelvo::test::SignallingPage {
 public:
  explicit PageServer(const std::string& mode) : SignallingPage(kPage, mode) {}
  // The condition runs while the base class holds its lock, so it must not call back into the
  // page. After a timeout or a page error the last statistics are returned even if the condition
  // does not hold, so callers check the values themselves.
  ChromiumStats WaitStats(bool (*done)(const ChromiumStats&)) {
    return ToStats(SignallingPage::WaitStats(
        [done](const Json::Value& json) { return done(ToStats(json)); }));
  }
};

std::unique_ptr<SessionDescriptionInterface> Parse(const std::string& type,
                                                   const std::string& text) {
  // A function that returns a value cannot use ASSERT_, so a parse failure is recorded with
  // EXPECT_ and the caller gets a null pointer.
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
  // Zero means that no audio sender was found, so AddLocalTracks() must have run on the peer.
  EXPECT_NE(0u, ssrc);
  std::atomic<bool> stop{false};
  // The thread uses stop, ssrc and peer by reference to this function's variables, so it has to be
  // joined before the function returns.
  std::thread sending([&] {
    for (uint16_t seq = 1; !stop.load(); ++seq) {
      RtpPacketToSend packet(nullptr);
      packet.SetPayloadType(111);
      packet.SetSsrc(ssrc);
      packet.SetSequenceNumber(seq);
      // 20 ms at Opus's 48 kHz RTP clock is 960 ticks, matching the pause below: packet 3 has
      // timestamp 2880.
      packet.SetTimestamp(seq * 960u);
      const uint8_t silence[] = {0xF8, 0xFF, 0xFE};
      memcpy(packet.AllocatePayload(sizeof(silence)), silence, sizeof(silence));
      peer->impl()->SendRtpPacket(
          rtc::ArrayView<const uint8_t>(packet.data(), packet.size()));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  // Both counts must reach 11. At one packet every 20 ms the kit has sent its eleventh after about
  // 200 ms, and the page posts new counts every 100 ms.
  ChromiumStats stats = page->WaitStats(
      [](const ChromiumStats& s) { return s.received > 10 && s.sent > 10; });
  // Reached after a timeout too, so the sender ends whether or not the media flowed.
  stop.store(true);
  sending.join();
  return stats;
}

class ChromiumTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZV_REQUIRE_CHROMIUM();
    factory_ = CreatePeerConnectionFactory(nullptr, nullptr, nullptr);
  }

  void StartChromium(PageServer* page) {
    // The flags let the browser use loopback candidates and put real addresses in them in place of
    // mDNS names. They also supply a synthetic camera and microphone and grant the page's request
    // for them without a prompt, so the test needs no hardware and no user.
    ASSERT_TRUE(chromium_.Start(
        page->url(),
        {"--allow-loopback-in-peer-connection",
         "--disable-features=WebRtcHideLocalIpsWithMdns",
         "--use-fake-device-for-media-stream", "--use-fake-ui-for-media-stream",
         "--autoplay-policy=no-user-gesture-required"}));
  }

  rtc::scoped_refptr<PeerConnectionFactoryInterface> factory_;
  // Destroyed with the fixture, after the peer and the page server that live in the test's body.
  zelvo::test::HeadlessChromium chromium_;
};

TEST_F(ChromiumTransportTest, ChromiumAnswersOurOffer) {
  TestPeer peer(factory_);
  peer.AddLocalTracks("kit-audio", "kit-video");
  ASSERT_TRUE(peer.SetLocal(peer.CreateOffer()));
  PageServer page("answer");
  // The offer is in place before the browser starts. The page would also keep polling if it were
  // not there yet.
  page.SetRemote(peer.LocalText());
  StartChromium(&page);

  const std::string answer = page.WaitLocal();
  // An empty answer means that the page reported an error or the wait ran out; the message shows
  // the error if there is one.
  ASSERT_FALSE(answer.empty()) << page.error();
  std::string error;
  ASSERT_TRUE(peer.SetRemote(Parse("answer", answer), &error)) << error;
  ASSERT_TRUE(peer.WaitConnected()) << page.error();

  ChromiumStats stats = ExchangeMedia(&peer, &page);
  EXPECT_EQ("", page.error());
  EXPECT_EQ("connected", stats.dtls);
  EXPECT_GT(stats.received, 10);  // our SRTP, as Chromium counted it
  EXPECT_GT(stats.sent, 10);
  // Chromium's sent count shows only that packets left the browser. The kit's own counter shows
  // that they arrived.
  EXPECT_GT(peer.impl()->transport_counters().rtp_packets_received, 0u);
}

TEST_F(ChromiumTransportTest, WeAnswerChromiumsOffer) {
  TestPeer peer(factory_);
  peer.AddLocalTracks("kit-audio", "kit-video");
  PageServer page("offer");
  // The page makes the offer in this mode, so the browser must be running before WaitLocal() can
  // return anything.
  StartChromium(&page);

  const std::string offer = page.WaitLocal();
  ASSERT_FALSE(offer.empty()) << page.error();
  std::string error;
  ASSERT_TRUE(peer.SetRemote(Parse("offer", offer), &error)) << error;
  // The answer is built from the remote offer, so it can be created only after SetRemote(). The
  // page polls for it meanwhile.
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
