// Kit peer connections through the local room server's media forwarder,
// driven over the signalling protocol as the client does it: the server's
// JSON answers become the remote descriptions through the client's own SDP
// synthesis.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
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
#include "modules/rtp_rtcp/source/rtcp_packet/pli.h"
#include "pc/peer_connection_factory.h"
#include "rtc_base/event.h"
#include "rtc_base/time_utils.h"
#include "src/signal/net_interface.h"
#include "src/signal/sdp_synthesis.h"
#include "tests/unit/pc/peer_connection_test_peer.h"
#include "tools/localroom/certificate_authority.h"
#include "tools/localroom/signal_server.h"

namespace zelvo {
namespace {

using localroom::CertificateAuthority;
using localroom::LossPlan;
using localroom::MediaForwarder;
using localroom::SignalServer;
using webrtc::test::TestPeer;

constexpr int kWaitMs = 10000;

std::string Compact(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, value);
}

bool Parse(const std::string& text, Json::Value* value) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  return reader->parse(text.data(), text.data() + text.size(), value, &errors);
}

// One CA and one server for the program: the signalling transport reads
// its CA file once.
class ServerEnvironment : public ::testing::Environment {
 public:
  static SignalServer& server() { return *server_; }

  void SetUp() override {
    char pattern[] = "/tmp/zvrtc-forwarder-XXXXXX";
    dir_ = mkdtemp(pattern);
    auto ca = CertificateAuthority::Create("forwarder test CA");
    ASSERT_TRUE(ca);
    CertificateAuthority::Issued issued;
    ASSERT_TRUE(
        ca->IssueServerCertificate({"localhost", "127.0.0.1"}, 1, &issued));
    ASSERT_TRUE(CertificateAuthority::WriteFile(dir_ + "/ca.pem",
                                                ca->certificate_pem()));
    ASSERT_TRUE(CertificateAuthority::WriteFile(dir_ + "/server.pem",
                                                issued.certificate_pem));
    ASSERT_TRUE(CertificateAuthority::WriteFile(dir_ + "/server.key",
                                                issued.private_key_pem));
    setenv("ZVRTC_CA_FILE", (dir_ + "/ca.pem").c_str(), 1);
    SignalServer::Options options;
    options.certificate_path = dir_ + "/server.pem";
    options.private_key_path = dir_ + "/server.key";
    server_ = std::make_unique<SignalServer>(options);
    ASSERT_TRUE(server_->started());
  }
  void TearDown() override {
    server_.reset();
    for (const char* name : {"ca.pem", "server.pem", "server.key"})
      unlink((dir_ + "/" + name).c_str());
    rmdir(dir_.c_str());
  }

 private:
  std::string dir_;
  static std::unique_ptr<SignalServer> server_;
};
std::unique_ptr<SignalServer> ServerEnvironment::server_;
::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

// The signalling side of one client, over the raw WebSocket transport.
class SignalClient : public NetInterface::NetListener {
 public:
  SignalClient() : transport_(NetInterface::CreateWebSocketInterface()) {
    transport_->SetListener(this);
  }
  ~SignalClient() override { Close(); }

  bool SignIn(const std::string& token) {
    NetConnectParams params;
    params.url = "wss://localhost:" +
                 std::to_string(ServerEnvironment::server().port()) + "/";
    params.address = "127.0.0.1";
    if (transport_->Connect(params) != 0)
      return false;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!changed_.wait_for(lock, std::chrono::milliseconds(kWaitMs),
                             [this] { return connected_; })) {
        return false;
      }
    }
    Json::Value auth(Json::objectValue);
    auth["token"] = token;
    auth["playerdata"] = token;
    auth["privileges"].append("publish");
    auth["privileges"].append("subscribe");
    joined = Request("auth", auth);
    rtpcaps = Compact(joined["rtpcaps"]);
    return joined["code"].asInt() == 0;
  }

  // Closes the socket without a goodbye, as a client that vanishes.
  void Close() {
    if (!transport_)
      return;
    transport_->SetListener(nullptr);
    NetInterface::DestoryWebSocketInterface(transport_);
    transport_ = nullptr;
  }

  Json::Value Request(const std::string& command, Json::Value message) {
    const std::string rpcid = std::to_string(++next_rpcid_);
    message["rpcid"] = rpcid;
    transport_->SendData(command + "=" + Compact(message) + "\n");
    return WaitFor(command + "-res", [&](const Json::Value& answer) {
      return answer["rpcid"].asString() == rpcid;
    });
  }

  // The first frame of `command` (that `match` accepts) not taken before;
  // null when none comes in time.
  Json::Value WaitFor(const std::string& command,
                      std::function<bool(const Json::Value&)> match = nullptr,
                      int timeout_ms = kWaitMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    Json::Value found;
    changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
      for (auto it = frames_.begin(); it != frames_.end(); ++it) {
        if (it->first == command && (!match || match(it->second))) {
          found = it->second;
          frames_.erase(it);
          return true;
        }
      }
      return false;
    });
    return found;
  }

  void OnConnected() override {
    std::lock_guard<std::mutex> lock(mutex_);
    connected_ = true;
    changed_.notify_all();
  }
  void OnDisconnected(const std::string&, int) override {}
  void OnRecvData(const char* data, int length) override {
    const std::string frame(data, static_cast<size_t>(length));
    const size_t equals = frame.find('=');
    if (equals == std::string::npos)
      return;
    Json::Value message;
    Parse(frame.substr(equals + 1), &message);
    std::lock_guard<std::mutex> lock(mutex_);
    frames_.emplace_back(frame.substr(0, equals), message);
    changed_.notify_all();
  }
  void OnConnectInfo(int,
                     bool,
                     std::string,
                     const char*,
                     int,
                     bool,
                     int,
                     const std::string&) override {}
  void OnHandshakeInfo(int, bool) override {}

  // The join answer.
  Json::Value joined;
  std::string rtpcaps;

 private:
  NetInterface* transport_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool connected_ = false;
  std::deque<std::pair<std::string, Json::Value>> frames_;
  int next_rpcid_ = 0;
};

class FrameSink : public rtc::VideoSinkInterface<webrtc::VideoFrame> {
 public:
  void OnFrame(const webrtc::VideoFrame& frame) override {
    std::lock_guard<std::mutex> lock(mutex_);
    widths_.push_back(frame.width());
    changed_.notify_all();
  }
  // Waits for `count` more frames whose width `accept` takes.
  bool WaitForFrames(int count,
                     std::function<bool(int)> accept = nullptr,
                     int timeout_ms = kWaitMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    const size_t from = widths_.size();
    return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
      int matching = 0;
      for (size_t i = from; i < widths_.size(); ++i)
        matching += !accept || accept(widths_[i]);
      return matching >= count;
    });
  }
  size_t count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return widths_.size();
  }
  // The widths of the frames from the `from`th on.
  std::vector<int> WidthsSince(size_t from) {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::vector<int>(widths_.begin() + std::min(from, widths_.size()),
                            widths_.end());
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int> widths_;
};

class PcmSink : public webrtc::AudioTrackSinkInterface {
 public:
  void OnData(const void* audio_data,
              int,
              int,
              size_t number_of_channels,
              size_t number_of_frames) override {
    const int16_t* samples = static_cast<const int16_t*>(audio_data);
    for (size_t i = 0; i < number_of_frames * number_of_channels; ++i) {
      if (std::abs(samples[i]) > 1000 && ++loud_samples_ == 24000)
        loud_.Set();
    }
  }
  std::atomic<int> loud_samples_{0};
  rtc::Event loud_;
};

// The sum of `member` over the publisher's video "outbound-rtp" entries.
int64_t OutboundVideoSum(webrtc::PeerConnectionInterface* pc,
                         const std::string& member) {
  rtc::scoped_refptr<const webrtc::RTCStatsReport> report =
      webrtc::test::GetStats(pc);
  int64_t sum = 0;
  if (!report)
    return sum;
  for (const webrtc::RTCStats& stats : *report) {
    if (stats.type() != std::string("outbound-rtp"))
      continue;
    Json::Value value;
    if (Parse(stats.ToJson(), &value) && value["kind"].asString() == "video")
      sum += value[member].asInt64();
  }
  return sum;
}

std::string WriteToneFile() {
  const std::string path = ::testing::TempDir() + "forwarder_tone.pcm";
  FILE* file = fopen(path.c_str(), "wb");
  for (int i = 0; i < 2 * 48000 * 2; ++i) {
    const int16_t sample = static_cast<int16_t>(
        8000 * std::sin(2 * M_PI * 440 * (i / 2) / 48000.0));
    fwrite(&sample, sizeof(sample), 1, file);
  }
  fclose(file);
  return path;
}

rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> MediaFactory(
    const std::string& capture_file) {
  return webrtc::CreatePeerConnectionFactory(
      nullptr, nullptr, nullptr,
      webrtc::AudioDeviceDummy::Create(capture_file, ""),
      webrtc::CreateBuiltinAudioEncoderFactory(),
      webrtc::CreateBuiltinAudioDecoderFactory(),
      webrtc::CreateBuiltinVideoEncoderFactory(),
      webrtc::CreateBuiltinVideoDecoderFactory(), nullptr, nullptr);
}

void PushFrame(TestPeer* peer, int width, int height, int index) {
  rtc::scoped_refptr<webrtc::I420Buffer> buffer =
      webrtc::I420Buffer::Create(width, height);
  webrtc::I420Buffer::SetBlack(buffer.get());
  for (int y = 0; y < height; ++y) {
    uint8_t* row = buffer->MutableDataY() + y * buffer->StrideY();
    for (int x = 0; x < width; ++x)
      row[x] = static_cast<uint8_t>((x + 5 * index) ^ (y + index));
  }
  auto* source = static_cast<webrtc::RemoteVideoTrackSource*>(
      peer->video_track->GetSource());
  const int64_t now_ms = rtc::TimeMillis();
  source->sink()->OnFrame(webrtc::VideoFrame(buffer,
                                             static_cast<uint32_t>(now_ms * 90),
                                             now_ms, webrtc::kVideoRotation_0));
}

// Feeds frames at 30 per second from its own thread while it lives.
class FramePump {
 public:
  FramePump(TestPeer* peer, int width, int height)
      : thread_([this, peer, width, height] {
          for (int i = 0; !stop_.load(); ++i) {
            PushFrame(peer, width, height, i);
            std::this_thread::sleep_for(std::chrono::milliseconds(33));
          }
        }) {}
  ~FramePump() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

SdpSynthesisInput InputFrom(const SignalClient& client,
                            const Json::Value& answer,
                            bool publisher) {
  SdpSynthesisInput input;
  input.publisher = publisher;
  input.rtpcaps = client.rtpcaps;
  input.ice_parameters = Compact(answer["iceParameters"]);
  input.ice_candidates = Compact(answer["iceCandidates"]);
  input.dtls_parameters = Compact(answer["dtlsParameters"]);
  return input;
}

// A client that publishes a tone and a video track.
struct Publisher {
  explicit Publisher(const std::string& token, int simulcast_layers = 1)
      : peer(MediaFactory(tone_file())) {
    EXPECT_TRUE(signal.SignIn(token));
    peer.AddLocalTracks("local-audio", "local-video");
    webrtc::PeerConnectionInterface::RTCOfferAnswerOptions options;
    options.num_simulcast_layers = simulcast_layers;
    EXPECT_TRUE(peer.SetLocal(peer.CreateOffer(options)));
  }

  // Sends "pubpc" and applies the synthesised answer; true once both the
  // kit and the server report the connection.
  bool Publish() {
    Json::Value request(Json::objectValue);
    request["policy"] = "forceUdp";
    request["sdp"] = peer.LocalText();
    for (const char* kind : {"audio", "video"}) {
      Json::Value track(Json::objectValue);
      track["localid"] = std::string("local-") + kind;
      track["kind"] = kind;
      track["tag"] = kind;
      track["master"] = true;
      track["kbps"] = 500;
      request["tracks"].append(track);
    }
    answer = signal.Request("pubpc", request);
    if (answer["code"].asInt() != 0)
      return false;
    for (const Json::Value& track : answer["tracks"]) {
      (track["localid"].asString() == "local-audio" ? audio_id : video_id) =
          track["trackid"].asString();
    }
    const std::string sdp =
        SdpSynthesis::CreateOfferAnswerSdp(InputFrom(signal, answer, true));
    if (!peer.SetRemote(webrtc::test::ParseDescription("answer", sdp)))
      return false;
    return peer.WaitConnected() &&
           !signal.WaitFor("on-pubpc-connected").isNull();
  }

  static const std::string& tone_file() {
    static const std::string path = WriteToneFile();
    return path;
  }

  SignalClient signal;
  TestPeer peer;
  Json::Value answer;
  std::string audio_id;
  std::string video_id;
};

// A client that subscribes to tracks and renders them into sinks.
struct Subscriber {
  explicit Subscriber(const std::string& token)
      : peer(MediaFactory(Publisher::tone_file())) {
    EXPECT_TRUE(signal.SignIn(token));
  }

  // True once the kit connects and, when `expect_push`, the server says so.
  bool Subscribe(const std::string& audio_id,
                 const std::string& video_id,
                 const std::string& profile = "high",
                 bool expect_push = true) {
    Json::Value request(Json::objectValue);
    request["policy"] = "forceUdp";
    Json::Value audio(Json::objectValue);
    audio["trackid"] = audio_id;
    Json::Value video(Json::objectValue);
    video["trackid"] = video_id;
    video["profile"] = profile;
    request["tracks"].append(audio);
    request["tracks"].append(video);
    answer = signal.Request("subpc", request);
    if (answer["code"].asInt() != 0)
      return false;
    std::vector<RemoteTrackSdpRecord> records;
    for (const Json::Value& track : answer["tracks"]) {
      if (track["status"].asInt() != 1)
        return false;
      const std::string id = track["trackid"].asString();
      records.push_back({id, id == video_id ? "video" : "audio",
                         Compact(track["rtpparams"])});
      if (id == video_id)
        video_ssrc = track["rtpparams"]["encodings"][0]["ssrc"].asUInt();
    }
    const std::string offer =
        SdpSynthesis::CreateOffer(InputFrom(signal, answer, false), records);
    if (!peer.SetRemote(webrtc::test::ParseDescription("offer", offer)) ||
        !peer.SetLocal(peer.CreateAnswer())) {
      return false;
    }
    for (const auto& receiver : peer.pc()->GetReceivers()) {
      if (receiver->media_type() == cricket::MEDIA_TYPE_VIDEO) {
        static_cast<webrtc::VideoTrackInterface*>(receiver->track().get())
            ->AddOrUpdateSink(&frames, rtc::VideoSinkWants());
      } else {
        static_cast<webrtc::AudioTrackInterface*>(receiver->track().get())
            ->AddSink(&pcm);
      }
    }
    return peer.WaitConnected() &&
           (!expect_push || !signal.WaitFor("on-subpc-connected").isNull());
  }

  // Outlive the peer, whose threads call them.
  FrameSink frames;
  PcmSink pcm;
  SignalClient signal;
  TestPeer peer;
  Json::Value answer;
  uint32_t video_ssrc = 0;
};

TEST(MediaForwarderTest, AudioAndVideoOfOnePublisherReachTheSubscriber) {
  Publisher alice("plain:alice");
  ASSERT_TRUE(alice.Publish());
  ASSERT_FALSE(alice.video_id.empty());
  Subscriber bob("plain:bob");
  ASSERT_TRUE(bob.Subscribe(alice.audio_id, alice.video_id));
  FramePump pump(&alice.peer, 640, 360);
  EXPECT_TRUE(
      bob.frames.WaitForFrames(30, [](int width) { return width == 640; }));
  EXPECT_TRUE(bob.pcm.loud_.Wait(kWaitMs));
}

TEST(MediaForwarderTest, AnEndpointThatNeverConnectsGetsNoConnectedPush) {
  Publisher carol("quiet:carol");
  Json::Value request(Json::objectValue);
  request["sdp"] = carol.peer.LocalText();
  Json::Value track(Json::objectValue);
  track["localid"] = "local-video";
  track["kind"] = "video";
  request["tracks"].append(track);
  const Json::Value answer = carol.signal.Request("pubpc", request);
  ASSERT_EQ(0, answer["code"].asInt());
  // The server's endpoint is real...
  EXPECT_TRUE(answer["iceParameters"]["iceLite"].asBool());
  EXPECT_GE(answer["iceParameters"]["password"].asString().size(), 22u);
  ASSERT_EQ(1u, answer["iceCandidates"].size());
  EXPECT_EQ("127.0.0.1", answer["iceCandidates"][0]["ip"].asString());
  EXPECT_NE(0, answer["iceCandidates"][0]["port"].asInt());
  EXPECT_EQ("client", answer["dtlsParameters"]["role"].asString());
  EXPECT_EQ(1, answer["tracks"][0]["status"].asInt());
  // ...but the client never applies the answer, so nothing connects.
  EXPECT_TRUE(
      carol.signal.WaitFor("on-pubpc-connected", nullptr, 1500).isNull());
}

TEST(MediaForwarderTest, NackAndPliFromTheSubscriberReachThePublisher) {
  Publisher dave("lossy:dave");
  ASSERT_TRUE(dave.Publish());
  Subscriber erin("lossy:erin");
  ASSERT_TRUE(erin.Subscribe(dave.audio_id, dave.video_id));
  SignalServer& server = ServerEnvironment::server();
  FramePump pump(&dave.peer, 640, 360);
  ASSERT_TRUE(erin.frames.WaitForFrames(5));

  // A tenth of what the forwarder sends to the subscriber is lost: its
  // NACKs reach the publisher, whose retransmissions keep it decoding.
  ASSERT_TRUE(server.forwarder()->SetLoss(server.SubscribePcOf("erin"),
                                          LossPlan{0.1, 1}));
  EXPECT_TRUE(erin.frames.WaitForFrames(60));
  EXPECT_GT(OutboundVideoSum(dave.peer.pc(), "nackCount"), 0);
  ASSERT_TRUE(
      server.forwarder()->SetLoss(server.SubscribePcOf("erin"), LossPlan{}));

  // A picture loss report on the subscriber's SSRC reaches the publisher
  // as one on its own SSRC.
  const int64_t plis_before = OutboundVideoSum(dave.peer.pc(), "pliCount");
  webrtc::rtcp::Pli pli;
  pli.SetSenderSsrc(1);
  pli.SetMediaSsrc(erin.video_ssrc);
  const std::vector<uint8_t> bytes = pli.Build();
  ASSERT_TRUE(erin.peer.impl()->SendRtcpPacket(
      rtc::ArrayView<const uint8_t>(bytes.data(), bytes.size())));
  bool answered = false;
  for (int i = 0; i < 50 && !answered; ++i) {
    answered = OutboundVideoSum(dave.peer.pc(), "pliCount") > plis_before;
    if (!answered)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(answered);
  EXPECT_TRUE(erin.frames.WaitForFrames(10));
}

TEST(MediaForwarderTest, ASimulcastSubscriberSwitchesLayers) {
  Publisher henry("layers:henry", 3);
  ASSERT_TRUE(henry.Publish());
  SignalServer& server = ServerEnvironment::server();
  ASSERT_EQ(3, server.forwarder()->LayerCount(henry.video_id));
  Subscriber ivy("layers:ivy");
  // The room hears of a profile per layer.
  bool listed = false;
  for (const Json::Value& track : ivy.signal.joined["tracks"]) {
    if (track["trackid"].asString() == henry.video_id) {
      listed = true;
      EXPECT_EQ(3u, track["profiles"].size());
    }
  }
  EXPECT_TRUE(listed);
  ASSERT_TRUE(ivy.Subscribe(henry.audio_id, henry.video_id, "low"));
  FramePump pump(&henry.peer, 960, 540);
  ASSERT_TRUE(
      ivy.frames.WaitForFrames(10, [](int width) { return width == 240; }));

  const std::pair<const char*, int> steps[] = {
      {"high", 960}, {"medium", 480}, {"low", 240}};
  int previous = 240;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.first);
    Json::Value request(Json::objectValue);
    Json::Value track(Json::objectValue);
    track["trackid"] = henry.video_id;
    track["profile"] = step.first;
    request["tracks"].append(track);
    const size_t asked_at = ivy.frames.count();
    const Json::Value answer = ivy.signal.Request("set-sub-profile", request);
    ASSERT_EQ(1u, answer["tracks"].size());
    EXPECT_TRUE(answer["tracks"][0]["status"].asBool());
    const std::string profile = step.first;
    EXPECT_FALSE(ivy.signal
                     .WaitFor("on-sub-profile-changed",
                              [&](const Json::Value& push) {
                                return push["profile"].asString() == profile;
                              })
                     .isNull());
    const int width = step.second;
    ASSERT_TRUE(
        ivy.frames.WaitForFrames(15, [width](int w) { return w == width; }));
    // Once the new layer shows, the old one never comes back: the switch
    // happened at a key frame, on one continuous stream.
    const std::vector<int> widths = ivy.frames.WidthsSince(asked_at);
    auto first_new = std::find(widths.begin(), widths.end(), width);
    EXPECT_EQ(widths.end(), std::find(first_new, widths.end(), previous));
    previous = width;
  }
  EXPECT_EQ(0, server.forwarder()->ForwardedLayer(server.SubscribePcOf("ivy"),
                                                  henry.video_id));
}

TEST(MediaForwarderTest, TestControlsShapeALeg) {
  Publisher judy("shaped:judy");
  ASSERT_TRUE(judy.Publish());
  SignalServer& server = ServerEnvironment::server();
  // A withheld connected push: the connection works, nobody is told.
  server.SetAnswerDelay("on-subpc-connected", -1);
  Subscriber kim("shaped:kim");
  ASSERT_TRUE(kim.Subscribe(judy.audio_id, judy.video_id, "high", false));
  EXPECT_TRUE(kim.signal.WaitFor("on-subpc-connected", nullptr, 1000).isNull());
  server.SetAnswerDelay("on-subpc-connected", 0);

  // Losses in bursts of five and 100 ms more on the way: still decoding,
  // through the publisher's retransmissions and key frames.
  const std::string pc = server.SubscribePcOf("kim");
  ASSERT_TRUE(server.forwarder()->SetLoss(pc, LossPlan{0.05, 5}));
  ASSERT_TRUE(server.forwarder()->SetDelay(pc, 100));
  FramePump pump(&judy.peer, 640, 360);
  EXPECT_TRUE(kim.frames.WaitForFrames(45));
  // A NACK follows its loss by a round trip or more (on a slow build,
  // after those frames): the pump goes on until one was forwarded.
  const std::string publish_pc = server.PublishPcOf("judy");
  MediaForwarder::LegCounters counters;
  for (int i = 0; i < kWaitMs / 100 && counters.nacks_sent == 0; ++i) {
    ASSERT_TRUE(server.forwarder()->GetCounters(publish_pc, &counters));
    if (counters.nacks_sent == 0)
      rtc::Event().Wait(100);
  }
  EXPECT_GT(counters.nacks_sent, 0u);
  EXPECT_FALSE(server.forwarder()->SetLoss("no-such-pc", LossPlan{}));
}

// The REMB a publisher hears. With the send times of its packets it is the
// delay-based estimate of what arrives behind any cap of its uplink: from
// what came in its first second, and under the cap where there is one.
// Without them, what arrives and room to grow, never under 2 Mbit/s while
// nothing is lost.
TEST(MediaForwarderTest, TheRembFollowsTheDelayOfThePublishersPackets) {
  struct Case {
    const char* token;
    bool send_times;
    int64_t cap_bps;
    int64_t min_remb_bps;
    int64_t max_remb_bps;
  };
  const Case cases[] = {{"remb:lea", true, 300000, 1, 300000},
                        {"remb:ned", true, 0, 1, 1999999},
                        {"remb:max", false, 0, 2000000, 30000000}};
  SignalServer& server = ServerEnvironment::server();
  for (const Case& c : cases) {
    Publisher publisher(c.token);
    if (!c.send_times) {
      // The answer then names no header extension: the kit sends none.
      Json::Value caps;
      ASSERT_TRUE(Parse(publisher.signal.rtpcaps, &caps));
      caps["headerExtensions"] = Json::Value(Json::arrayValue);
      publisher.signal.rtpcaps = Compact(caps);
    }
    ASSERT_TRUE(publisher.Publish()) << c.token;
    const std::string user = std::string(c.token).substr(5);
    const std::string pc = server.PublishPcOf(user);
    if (c.cap_bps)
      ASSERT_TRUE(server.forwarder()->SetRateCap(pc, c.cap_bps, 200));
    FramePump pump(&publisher.peer, 640, 360);
    MediaForwarder::LegCounters counters;
    bool in_range = false;
    for (int i = 0; i < 2 * kWaitMs / 100 && !in_range; ++i) {
      ASSERT_TRUE(server.forwarder()->GetCounters(pc, &counters));
      in_range = counters.remb_bps >= c.min_remb_bps &&
                 counters.remb_bps <= c.max_remb_bps;
      if (!in_range)
        rtc::Event().Wait(100);
    }
    EXPECT_TRUE(in_range) << c.token << ": " << counters.remb_bps;
  }
}

TEST(MediaForwarderTest, AVanishedPublisherIsCleanedUp) {
  auto frank = std::make_unique<Publisher>("gone:frank");
  ASSERT_TRUE(frank->Publish());
  Subscriber grace("gone:grace");
  ASSERT_TRUE(grace.Subscribe(frank->audio_id, frank->video_id));
  SignalServer& server = ServerEnvironment::server();
  const std::string subscribe_pc = server.SubscribePcOf("grace");
  ASSERT_NE(-2,
            server.forwarder()->ForwardedLayer(subscribe_pc, frank->video_id));

  // The publisher's socket closes without a word.
  frank->signal.Close();
  const Json::Value removed = grace.signal.WaitFor("on-remove-tracks");
  ASSERT_FALSE(removed.isNull());
  EXPECT_EQ(2u, removed["tracks"].size());
  EXPECT_FALSE(grace.signal.WaitFor("on-player-out").isNull());
  EXPECT_TRUE(server.forwarder()->LegsOf("frank").empty());
  EXPECT_FALSE(server.forwarder()->HasTrack(frank->video_id));
  EXPECT_EQ(-2,
            server.forwarder()->ForwardedLayer(subscribe_pc, frank->video_id));
  frank.reset();

  // A media connection that ends on the server's side is reported to its
  // user, who may build a new one.
  ASSERT_TRUE(server.DropPc(subscribe_pc));
  EXPECT_FALSE(grace.signal
                   .WaitFor("on-subpc-disconnected",
                            [&](const Json::Value& push) {
                              return push["pcid"].asString() == subscribe_pc;
                            })
                   .isNull());
  EXPECT_FALSE(server.forwarder()->HasLeg(subscribe_pc));
}

// Relay commands as they come off the wire: what cannot name the sender's
// room and a destination is refused with a code, a destination that is not
// a readable relay room is refused by its state, and nothing crashes.
TEST(SignalServerRelayTest, RelayCommandsAreCheckedMemberByMember) {
  SignalClient relayer;
  ASSERT_TRUE(relayer.SignIn("relay-wire:ivan"));
  auto parse = [](const char* text) {
    Json::Value value;
    EXPECT_TRUE(Parse(text, &value)) << text;
    return value;
  };
  const struct {
    const char* command;
    int code;
    const char* status;  // the answer's "status", compact
  } cases[] = {
      {R"({})", 10063, R"({})"},
      {R"({"sourceInfo":"relay-wire","destinationInfos":[1]})", 10063, R"({})"},
      {R"({"sourceInfo":{"roomName":"elsewhere"},
           "destinationInfos":{"d1":{"roomName":"d1","token":"d1:ivan"}}})",
       10063, R"({})"},
      {R"({"sourceInfo":{"roomName":"relay-wire"},"destinationInfos":{}})",
       10063, R"({})"},
      {R"({"sourceInfo":{"roomName":"relay-wire"},"destinationInfos":{
           "d1":"not a room","d2":{"roomName":"d2","token":7},
           "d3":{"roomName":"other","token":"d3:ivan"},
           "d4":{"roomName":"d4","token":"d4:ivan","playerId":"mallory"},
           "d5":{"roomName":"d5","token":"d5:ivan","playerId":"ivan"},
           "relay-wire":{"roomName":"relay-wire","token":"relay-wire:ivan"}}})",
       0,
       R"({"d1":{"state":3},"d2":{"state":3},"d3":{"state":3},)"
       R"("d4":{"state":3},"d5":{"state":2},"relay-wire":{"state":3}})"},
  };
  for (const auto& test_case : cases) {
    const Json::Value answer =
        relayer.Request("start-media-relay", parse(test_case.command));
    EXPECT_EQ(test_case.code, answer["code"].asInt()) << test_case.command;
    EXPECT_EQ(Compact(parse(test_case.status)), Compact(answer["status"]))
        << test_case.command;
  }
  const Json::Value running =
      relayer.WaitFor("on-media-relay-state", [](const Json::Value& push) {
        return push["roomid"].asString() == "d5";
      });
  EXPECT_EQ(2, running["state"].asInt());
  // An id that is somebody else's in the destination is refused there; the
  // relay's own one stays its own on an update.
  SignalClient zoe;
  ASSERT_TRUE(zoe.SignIn("d6:zoe"));
  const Json::Value update = relayer.Request(
      "update-media-relay",
      parse(R"({"sourceInfo":{"roomName":"relay-wire"},"destinationInfos":{
            "d5":{"roomName":"d5","token":"d5:ivan"},
            "d6":{"roomName":"d6","token":"d6:zoe"}}})"));
  EXPECT_EQ(Compact(parse(R"({"d5":{"state":2},"d6":{"state":3}})")),
            Compact(update["status"]));
  const Json::Value stopped = relayer.Request("stop-media-relay", parse("{}"));
  EXPECT_EQ(Compact(parse(R"({"d5":{"state":0}})")),
            Compact(stopped["status"]));
  // Nobody came into d6.
  EXPECT_TRUE(zoe.WaitFor("on-player-in", nullptr, 200).isNull());
}

}  // namespace
}  // namespace zelvo
