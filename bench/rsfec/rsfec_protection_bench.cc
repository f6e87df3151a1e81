// What RS-FEC buys on a lossy path without retransmission: the share of
// video frames that arrive whole with and without it, per loss rate and
// burst length, and what the FEC packets cost on top of the media. A
// 30 fps stream of a key frame every two seconds and small delta frames
// goes through the RS-FEC sender and a channel that loses packets at
// random in bursts; the receiver rebuilds what it can.
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "modules/rtp_rtcp/include/recovered_packet_receiver.h"
#include "modules/rtp_rtcp/source/rsfec_receiver.h"
#include "modules/rtp_rtcp/source/rsfec_sender.h"
#include "modules/rtp_rtcp/source/rtp_packet_received.h"
#include "rtc_base/random.h"
#include "system_wrappers/include/clock.h"

namespace webrtc {
namespace {

constexpr uint32_t kMediaSsrc = 1111;
constexpr uint32_t kFecSsrc = 3333;
constexpr int kFrames = 3000;
constexpr int kKeyFrameInterval = 60;

struct Outcome {
  double whole_frames = 0;  // share of frames with every packet
  double overhead = 0;      // FEC bytes over media bytes
};

// One row of the summary: a loss case with and without RS-FEC.
struct Row {
  double without_fec = -1;
  double with_fec = -1;
  double overhead = 0;
};

std::map<std::string, Row>& Results() {
  static auto* results = new std::map<std::string, Row>();
  return *results;
}

class Collector : public RecoveredPacketReceiver {
 public:
  void OnRecoveredPacket(const uint8_t* packet, size_t length) override {
    RtpPacketReceived parsed;
    if (parsed.Parse(packet, length))
      received.insert(parsed.SequenceNumber());
  }
  std::set<uint16_t> received;
};

// Loses packets in bursts of 1..max_burst with the given average rate.
class Channel {
 public:
  Channel(int loss_percent, int max_burst)
      : loss_percent_(loss_percent), max_burst_(max_burst) {}
  bool Lose() {
    if (burst_left_ == 0 &&
        random_.Rand<double>() * 100 * (max_burst_ + 1) / 2 < loss_percent_) {
      burst_left_ = static_cast<int>(random_.Rand(1, max_burst_));
    }
    if (burst_left_ == 0)
      return false;
    --burst_left_;
    return true;
  }

 private:
  const int loss_percent_;
  const int max_burst_;
  Random random_{99};
  int burst_left_ = 0;
};

Outcome Simulate(bool with_fec, int loss_percent, int max_burst) {
  SimulatedClock clock(1000000);
  Collector collector;
  RSfecSender sender(106, kFecSsrc, kMediaSsrc, "", {}, absl::nullopt, &clock);
  RSfecReceiver receiver(&clock, kFecSsrc, kMediaSsrc, &collector);
  Channel channel(loss_percent, max_burst);
  Random sizes(5);
  uint16_t seq = 1;
  int64_t media_bytes = 0;
  int64_t fec_bytes = 0;
  std::vector<std::vector<uint16_t>> frames;
  auto deliver = [&](const RtpPacketToSend& packet) {
    if (channel.Lose())
      return;
    RtpPacketReceived received;
    received.Parse(packet.data(), packet.size());
    if (received.Ssrc() == kMediaSsrc)
      collector.received.insert(received.SequenceNumber());
    if (with_fec)
      receiver.OnRtpPacket(received);
  };
  for (int f = 0; f < kFrames; ++f) {
    const bool key = f % kKeyFrameInterval == 0;
    const int packets = key ? 20 : static_cast<int>(sizes.Rand(1, 4));
    frames.emplace_back();
    for (int p = 0; p < packets; ++p) {
      RtpPacketToSend packet(nullptr);
      packet.SetPayloadType(96);
      packet.SetSsrc(kMediaSsrc);
      packet.SetSequenceNumber(seq);
      packet.SetTimestamp(3000 * f);
      packet.SetMarker(p + 1 == packets);
      packet.AllocatePayload(key ? 1100 : sizes.Rand(300, 1100));
      frames.back().push_back(seq++);
      media_bytes += static_cast<int64_t>(packet.size());
      if (with_fec)
        sender.AddRtpPacketAndGenerateFec(packet);
      deliver(packet);
      if (with_fec && sender.FecAvailable()) {
        for (const auto& fec : sender.GetFecPackets()) {
          fec_bytes += static_cast<int64_t>(fec->size());
          deliver(*fec);
        }
      }
    }
    clock.AdvanceTimeMilliseconds(33);
  }
  int whole = 0;
  for (const auto& frame : frames) {
    bool complete = true;
    for (uint16_t s : frame)
      complete = complete && collector.received.count(s) > 0;
    whole += complete;
  }
  return {static_cast<double>(whole) / frames.size(),
          static_cast<double>(fec_bytes) / media_bytes};
}

void BM_Protection(benchmark::State& state) {
  const bool with_fec = state.range(0) != 0;
  const int loss = static_cast<int>(state.range(1));
  const int burst = static_cast<int>(state.range(2));
  Outcome outcome;
  for (auto _ : state)
    outcome = Simulate(with_fec, loss, burst);
  state.counters["whole_frames_%"] = 100 * outcome.whole_frames;
  state.counters["fec_overhead_%"] = 100 * outcome.overhead;
  char key[64];
  std::snprintf(key, sizeof(key), "loss %2d%% bursts 1-%d", loss, burst);
  Row& row = Results()[key];
  if (with_fec) {
    row.with_fec = outcome.whole_frames;
    row.overhead = outcome.overhead;
  } else {
    row.without_fec = outcome.whole_frames;
  }
}

void Cases(benchmark::internal::Benchmark* benchmark) {
  for (int fec : {0, 1}) {
    for (int loss : {5, 10, 20}) {
      for (int burst : {1, 4})
        benchmark->Args({fec, loss, burst});
    }
  }
}

BENCHMARK(BM_Protection)
    ->Apply(Cases)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace webrtc

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\nwhole frames without retransmission (%d frames, 30 fps)\n",
              webrtc::kFrames);
  std::printf("%-22s %10s %10s %14s\n", "", "no FEC", "RS-FEC", "FEC overhead");
  for (const auto& [key, row] : webrtc::Results()) {
    if (row.without_fec < 0 || row.with_fec < 0)
      continue;
    std::printf("%-22s %9.1f%% %9.1f%% %13.1f%%\n", key.c_str(),
                100 * row.without_fec, 100 * row.with_fec, 100 * row.overhead);
  }
  benchmark::Shutdown();
  return 0;
}
