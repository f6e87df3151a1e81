// The local room server's forwarder on loopback: one publisher's video
// packets to 1, 4 and 16 subscribers through real ICE-lite, DTLS-SRTP legs.
// Reported beside each run: packets forwarded per second, the CPU the
// forwarding thread spent per forwarded packet, and, measured in the same
// run, what SRTP alone costs per forwarded packet (one unprotect shared by
// the subscribers plus one protect each): the floor a forwarder cannot beat.
#include <dirent.h>
#include <json/json.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "benchmark/benchmark.h"
#include "modules/rtp_rtcp/source/rtp_packet_to_send.h"
#include "pc/dtls_srtp_transport.h"
#include "pc/srtp_session.h"
#include "tools/localroom/media/media_forwarder.h"

namespace zelvo {
namespace localroom {
namespace {

// Payload bytes of every packet, both forwarded ones and those in MeasureSrtp, so the SRTP floor
// is taken at the size the forwarder handles.
constexpr int kPayloadSize = 1100;
constexpr int kBurst = 32;
constexpr uint32_t kVideoSsrc = 1111;
// Longest wait for the legs to connect, and again for each burst to arrive.
constexpr auto kWait = std::chrono::seconds(5);

// Linux lists a process's threads as directories named by thread id. Two snapshots taken around a
// call show which threads it started. The set is empty when the directory cannot be opened.
std::set<std::string> ThreadIds() {
  std::set<std::string> ids;
  DIR* dir = opendir("/proc/self/task");
  if (!dir)
    return ids;
  while (dirent* entry = readdir(dir)) {
    // Skips the "." and ".." entries.
    if (entry->d_name[0] != '.')
      ids.insert(entry->d_name);
  }
  closedir(dir);
  return ids;
}

// The kernel ends the name with a newline, which getline drops. A thread that has ended gives an
// empty name, which matches nothing.
std::string ThreadName(const std::string& id) {
  std::ifstream file("/proc/self/task/" + id + "/comm");
  std::string name;
  std::getline(file, name);
  return name;
}

// Nanoseconds the thread has run on a CPU.
int64_t ThreadCpuNs(const std::string& id) {
  // The first field of schedstat is the time spent running, in nanoseconds. If the file cannot be
  // read the result stays 0.
  std::ifstream file("/proc/self/task/" + id + "/schedstat");
  int64_t ns = 0;
  file >> ns;
  return ns;
}

// Counts the legs that have come up. The benchmark polls the counter until it reaches the
// subscribers plus the publisher.
class Events : public MediaForwarder::Listener {
 public:
  void OnLegConnected(const std::string&) override { ++connected; }
  void OnLegLost(const std::string&) override {}
  void OnLayerSwitched(const std::string&,
                       const std::string&,
                       const std::string&) override {}
  std::atomic<int> connected{0};
};

// A client's end of one leg: full ICE, the DTLS server.
class ClientEnd {
 public:
  // Config() is static because it runs before any member exists. Each end gets a certificate of
  // its own, whose fingerprint VideoOffer puts in the SDP.
  ClientEnd() : transport_(Config(), rtc::RTCCertificate::Generate()) {
    // Set before Start, so no packet can arrive uncounted.
    transport_.SetRtpPacketCallback(
        [this](rtc::ArrayView<const uint8_t>, int64_t) { ++received; });
    transport_.Start();
  }
  ~ClientEnd() { transport_.Stop(); }

  static cricket::IceConfig Config() {
    cricket::IceConfig config;
    // An ICE-lite peer never starts connectivity checks, so the client has to be the controlling
    // side.
    config.role = cricket::IceRole::kControlling;
    config.local_addresses = {"127.0.0.1"};
    return config;
  }

  // Takes the three JSON values CreateLeg filled for this leg. Only the first fingerprint is used.
  bool Connect(const Json::Value& ice,
               const Json::Value& candidates,
               const Json::Value& dtls) {
    std::vector<cricket::IceCandidateAddress> remote;
    for (const Json::Value& candidate : candidates) {
      cricket::IceCandidateAddress address;
      address.foundation = candidate["foundation"].asString();
      address.protocol = candidate["protocol"].asString();
      address.address = candidate["ip"].asString();
      address.port = candidate["port"].asInt();
      address.priority = candidate["priority"].asUInt();
      remote.push_back(address);
    }
    const Json::Value& fingerprint = dtls["fingerprints"][0];
    return transport_.SetRemoteParameters(
        {ice["usernameFragment"].asString(), ice["password"].asString()},
        remote, fingerprint["algorithm"].asString(),
        fingerprint["value"].asString(), cricket::SslRole::kServer);
  }

  // The offer a publisher would send for one video sender.
  std::string VideoOffer() const {
    // The remote end needs this transport's own ufrag, password and fingerprint to accept its
    // checks and its DTLS handshake. Payload type 96 and SSRC 1111 are written out in the text and
    // have to match what the benchmark sends, so a change of kVideoSsrc must be made here too.
    const cricket::IceParameters ice = transport_.local_ice_parameters();
    return "v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n"
           "a=group:BUNDLE video\r\na=msid-semantic: WMS LocalStream\r\n"
           "m=video 9 UDP/TLS/RTP/SAVPF 96\r\nc=IN IP4 0.0.0.0\r\n"
           "a=ice-ufrag:" +
           ice.ufrag + "\r\na=ice-pwd:" + ice.pwd +
           "\r\na=fingerprint:sha-256 " +
           transport_.certificate()->fingerprint() +
           "\r\na=setup:actpass\r\na=mid:video\r\na=sendonly\r\n"
           "a=rtcp-mux\r\na=rtpmap:96 H264/90000\r\n"
           "a=ssrc:1111 cname:bench\r\n"
           "a=ssrc:1111 msid:LocalStream video\r\n";
  }

  webrtc::DtlsSrtpTransport& transport() { return transport_; }
  // Declared before transport_, so it is destroyed after it: the packet callback increments it for
  // as long as the transport can deliver.
  std::atomic<int64_t> received{0};

 private:
  webrtc::DtlsSrtpTransport transport_;
};

// Nanoseconds per operation of SRTP protect and unprotect of one packet of
// the benchmark's size, with the profile the legs negotiate.
void MeasureSrtp(double* protect_ns, double* unprotect_ns) {
  // Below 65536, so the 16-bit sequence numbers never repeat. SRTP's replay check would refuse a
  // repeated one.
  constexpr int kPackets = 20000;
  const int suite = cricket::kSrtpAeadAes128Gcm;
  int key_length = 0;
  int salt_length = 0;
  cricket::GetSrtpKeyAndSaltLengths(suite, &key_length, &salt_length);
  // Key and salt lie end to end, 16 + 12 = 28 bytes for this suite. Both sessions use the same
  // bytes, or the receiver could not open what the sender protected.
  const std::vector<uint8_t> key(key_length + salt_length, 0x42);
  cricket::SrtpSession sender;
  cricket::SrtpSession receiver;
  sender.SetSend(suite, key.data(), key.size());
  receiver.SetRecv(suite, key.data(), key.size());
  // The first loop's output is the second loop's input, so every protected packet and its length
  // is kept.
  std::vector<std::vector<uint8_t>> packets(kPackets);
  std::vector<int> lengths(kPackets);
  const auto protect_start = std::chrono::steady_clock::now();
  for (int i = 0; i < kPackets; ++i) {
    webrtc::RtpPacketToSend packet(nullptr);
    packet.SetPayloadType(96);
    packet.SetSsrc(kVideoSsrc);
    packet.SetSequenceNumber(static_cast<uint16_t>(i));
    packet.AllocatePayload(kPayloadSize);
    packets[i].assign(packet.data(), packet.data() + packet.size());
    // Protection works in place and appends an authentication tag, 16 bytes for this suite. The
    // buffer needs that room beyond the packet.
    packets[i].resize(packet.size() + 32);
    sender.ProtectRtp(packets[i].data(), static_cast<int>(packet.size()),
                      static_cast<int>(packets[i].size()), &lengths[i]);
  }
  const auto unprotect_start = std::chrono::steady_clock::now();
  for (int i = 0; i < kPackets; ++i) {
    int length = 0;
    receiver.UnprotectRtp(packets[i].data(), lengths[i], &length);
  }
  const auto end = std::chrono::steady_clock::now();
  *protect_ns =
      std::chrono::duration<double, std::nano>(unprotect_start - protect_start)
          .count() /
      kPackets;
  *unprotect_ns =
      std::chrono::duration<double, std::nano>(end - unprotect_start).count() /
      kPackets;
}

// Tests the condition before the deadline, so one that already holds returns at once. Between
// tests it sleeps to leave the CPU to the transport threads.
bool WaitFor(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void BM_ForwardOnePublisher(benchmark::State& state) {
  const int subscribers = static_cast<int>(state.range(0));
  double protect_ns = 0;
  double unprotect_ns = 0;
  MeasureSrtp(&protect_ns, &unprotect_ns);

  // Declared before the forwarder, which holds a pointer to it, and so outlives it.
  Events events;
  MediaForwarder forwarder(MediaForwarder::Options(), &events);
  ClientEnd publisher;
  Json::Value ice, candidates, dtls;
  // Taken after the publisher's client end exists, so threads already running by then are not
  // mistaken for those CreateLeg starts.
  const std::set<std::string> before = ThreadIds();
  if (!forwarder.CreateLeg("pub", "room", "alice", true, "forceUdp",
                           {&ice, &candidates, &dtls})) {
    state.SkipWithError("no publishing leg");
    return;
  }
  std::set<std::string> new_threads;
  for (const std::string& id : ThreadIds()) {
    if (!before.count(id))
      new_threads.insert(id);
  }
  // The order matters: the offer describes the sender, the track is published from it, and only
  // then does the client connect. The first failure skips the rest.
  if (!forwarder.SetPublisherOffer("pub", publisher.VideoOffer()) ||
      !forwarder.PublishTrack("pub", "video", "video", "video") ||
      !publisher.Connect(ice, candidates, dtls)) {
    state.SkipWithError("the publisher could not publish");
    return;
  }
  // Held by pointer because the packet callback captures the object's address, which must not move
  // when the vector grows.
  std::vector<std::unique_ptr<ClientEnd>> clients;
  for (int i = 0; i < subscribers; ++i) {
    const std::string leg = "sub" + std::to_string(i);
    clients.push_back(std::make_unique<ClientEnd>());
    // The same three JSON values are filled again for each leg, so the client must connect before
    // the next round.
    if (!forwarder.CreateLeg(leg, "room", leg, false, "forceUdp",
                             {&ice, &candidates, &dtls}) ||
        !forwarder.Subscribe(leg, "video", "high", nullptr) ||
        !clients.back()->Connect(ice, candidates, dtls)) {
      state.SkipWithError("a subscriber could not subscribe");
      return;
    }
  }
  // The publisher's leg counts too: 4 subscribers need 5 connections.
  if (!WaitFor([&] { return events.connected.load() == subscribers + 1; })) {
    state.SkipWithError("the legs did not connect");
    return;
  }
  // The publishing leg's transport thread does the forwarding.
  std::string forwarding_thread;
  for (const std::string& id : new_threads) {
    if (ThreadName(id) == "IceLoop")
      forwarding_thread = id;
  }

  uint16_t sequence_number = 0;
  int64_t forwarded = 0;
  int64_t expected = 0;
  // Read once all legs are up, which keeps the handshakes out of the CPU figure.
  const int64_t cpu_before = ThreadCpuNs(forwarding_thread);
  for (auto _ : state) {
    for (int i = 0; i < kBurst; ++i) {
      webrtc::RtpPacketToSend packet(nullptr);
      packet.SetPayloadType(96);
      packet.SetSsrc(kVideoSsrc);
      packet.SetSequenceNumber(++sequence_number);
      // 3000 ticks of the 90 kHz video clock are 1/30 s, so each packet is stamped as a new frame
      // at 30 fps.
      packet.SetTimestamp(sequence_number * 3000u);
      packet.AllocatePayload(kPayloadSize)[0] = 0x41;
      publisher.transport().SendRtpPacket(
          rtc::ArrayView<const uint8_t>(packet.data(), packet.size()));
    }
    // A running total per client: after three bursts each should have received 96 packets.
    expected += kBurst;
    // Holding back the next burst until every client has this one keeps at most 32 packets under
    // way, unless the wait times out. A timeout does not end the run; the loss shows in
    // delivered_share.
    WaitFor([&] {
      for (const auto& client : clients) {
        if (client->received.load() < expected)
          return false;
      }
      return true;
    });
  }
  const int64_t cpu_ns = ThreadCpuNs(forwarding_thread) - cpu_before;
  for (const auto& client : clients)
    forwarded += client->received.load();
  // One unprotect serves all subscribers, while each copy needs its own protect. With 400 ns to
  // unprotect, 300 ns to protect and 4 subscribers, the floor is 400 / 4 + 300 = 400 ns.
  const double per_packet_floor = unprotect_ns / subscribers + protect_ns;
  // Counts delivered copies, not packets sent: one burst to 16 subscribers adds 512.
  state.counters["forwarded_per_second"] = benchmark::Counter(
      static_cast<double>(forwarded), benchmark::Counter::kIsRate);
  state.counters["delivered_share"] =
      static_cast<double>(forwarded) / (expected * subscribers);
  state.counters["forwarder_cpu_ns_per_packet"] =
      forwarded ? static_cast<double>(cpu_ns) / forwarded : 0;
  state.counters["srtp_floor_ns_per_packet"] = per_packet_floor;
  // The ClientEnd destructor stops the transport again, so Stop has to bear a second call.
  publisher.transport().Stop();
  for (auto& client : clients)
    client->transport().Stop();
}

// Real time is used because the forwarding happens on other threads, whose work the benchmark
// thread's CPU time would not include.
BENCHMARK(BM_ForwardOnePublisher)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
}  // namespace localroom
}  // namespace zelvo

BENCHMARK_MAIN();
