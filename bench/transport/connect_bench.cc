// Time from CreateOffer to a connected transport (ICE and DTLS done) between
// two kit peers on loopback.
#include <memory>

#include "benchmark/benchmark.h"
#include "pc/peer_connection_factory.h"
#include "tests/unit/pc/peer_connection_test_peer.h"

namespace webrtc {
namespace test {
namespace {

void BM_OfferToConnected(benchmark::State& state) {
  rtc::scoped_refptr<PeerConnectionFactoryInterface> factory =
      CreatePeerConnectionFactory(nullptr, nullptr, nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    auto offerer = std::make_unique<TestPeer>(factory);
    auto answerer = std::make_unique<TestPeer>(factory);
    offerer->AddLocalTracks("audio", "video");
    state.ResumeTiming();
    if (!Negotiate(offerer.get(), answerer.get()) ||
        !offerer->WaitConnected() || !answerer->WaitConnected()) {
      state.SkipWithError("the peers did not connect");
      break;
    }
    state.PauseTiming();
    offerer.reset();
    answerer.reset();
    state.ResumeTiming();
  }
}

// The first offer of a connection, certificate made at creation.
void BM_CreateOffer(benchmark::State& state) {
  rtc::scoped_refptr<PeerConnectionFactoryInterface> factory =
      CreatePeerConnectionFactory(nullptr, nullptr, nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    auto peer = std::make_unique<TestPeer>(factory);
    peer->AddLocalTracks("audio", "video");
    state.ResumeTiming();
    benchmark::DoNotOptimize(peer->CreateOffer());
    state.PauseTiming();
    peer.reset();
    state.ResumeTiming();
  }
}

BENCHMARK(BM_OfferToConnected)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CreateOffer)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace test
}  // namespace webrtc
