// Join → kConnected through the room manager against the local room server
// on loopback, beside the two requests a join is made of, each done bare in
// the same run: one HTTPS GET of the room service (cpp-httplib, verified
// against the test CA) and one WSS connect with the library's transport.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "rtc_base/event.h"
#include "src/room/room_manager.h"
#include "src/room/room_service_client.h"
#include "src/signal/websocket.h"
#include "tests/fixtures/local_room_server.h"
#include "zvrtc/zv_listeners.h"

namespace zelvo {
namespace {

// Each round gives one sample, so the counters rest on 30 values: once sorted, the median is the
// one at index 15 and p95 the one at index 28 (30 * 95 / 100, rounded down).
constexpr int kRounds = 30;

test::LocalRoomServer& Server() {
  return test::ProcessLocalRoomServer();
}

// Lets the benchmark thread block on the room manager's state callbacks. It keeps just the latest
// state, so one that is entered and left again before the waiter wakes goes unseen.
class StateWaiter : public ZVClientEventListener {
 public:
  void OnConnectionStateChanged(ZVConnectionState state,
                                const ZVConnectionDisconnectedInfo*) override {
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = state;
    history += std::to_string(static_cast<int>(state)) + " ";
    changed_.notify_all();
  }
  bool WaitFor(ZVConnectionState state) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is checked before sleeping, so a state reached before this call counts at
    // once. That holds for a stale state too, which is why a new Join has to start from
    // kDisconnected.
    return changed_.wait_for(lock, std::chrono::seconds(10),
                             [&] { return state_ == state; });
  }
  // States in order of arrival, as enum numbers, for the error message of a failed round.
  std::string history;
  void OnUserJoined(const std::string&, const std::string&) override {}
  void OnUserLeft(const std::string&) override {}
  void OnUserReconnecting(const std::string&) override {}
  void OnUserReconnected(const std::string&) override {}
  void OnUserPublished(const std::string&,
                       const std::list<ZVRemoteTrack*>&) override {}
  void OnUserUnpublished(const std::string&,
                         const std::list<ZVRemoteTrack*>&) override {}
  void OnSubscribed(const std::string&,
                    const std::list<ZVRemoteAudioTrack*>&,
                    const std::list<ZVRemoteVideoTrack*>&) override {}
  void OnMessageReceived(const ZVCustomMessage&) override {}
  void OnMediaRelayStateChanged(const std::string&, int) override {}

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  ZVConnectionState state_ = ZVConnectionState::kDisconnected;
};

// Records each round's time and reports the median and p95 in ms.
class Rounds {
 public:
  void Add(std::chrono::steady_clock::duration elapsed) {
    ms_.push_back(std::chrono::duration<double, std::milli>(elapsed).count());
  }
  void Report(benchmark::State& state) {
    std::sort(ms_.begin(), ms_.end());
    if (ms_.empty())
      return;
    state.counters["median_ms"] = ms_[ms_.size() / 2];
    state.counters["p95_ms"] =
        ms_[std::min(ms_.size() - 1, (ms_.size() * 95) / 100)];
  }

 private:
  std::vector<double> ms_;
};

void BM_JoinToConnected(benchmark::State& state) {
  if (!Server().started()) {
    state.SkipWithError("local room server did not start");
    return;
  }
  // Declared before the room manager, which is given a raw pointer to it, so that it is destroyed
  // later, on the early return as well.
  StateWaiter listener;
  RoomManager room{ZVRTCSetting()};
  room.SetClientEventListener(&listener);
  Rounds rounds;
  int round = 0;
  for (auto _ : state) {
    // Made before the clock starts, so the counters leave the token out, though the benchmark's
    // own time includes it. The number gives each round its own user: user0, user1 and so on.
    const std::string token = Server().service().MakeRoomToken(
        "app", "bench-room", "user" + std::to_string(round++));
    const auto start = std::chrono::steady_clock::now();
    room.Join(token, "");
    if (!listener.WaitFor(ZVConnectionState::kConnected)) {
      // The number was already raised, so a failure in the first round is reported as round 1.
      // Returning here skips Report, and a partial run yields no counters.
      state.SkipWithError(("no kConnected in round " + std::to_string(round) +
                           ": " + listener.history)
                              .c_str());
      return;
    }
    rounds.Add(std::chrono::steady_clock::now() - start);
    state.PauseTiming();
    room.Leave();
    // Without this wait the state could still be kConnected from this round, and the next round's
    // WaitFor would return at once with a time near zero.
    listener.WaitFor(ZVConnectionState::kDisconnected);
    state.ResumeTiming();
  }
  rounds.Report(state);
}
// The fixed count keeps the library from choosing its own number of iterations. Real time is used
// because the thread spends most of a round asleep, which CPU time would hardly show.
BENCHMARK(BM_JoinToConnected)->Iterations(kRounds)->UseRealTime();

void BM_BareHttpsGet(benchmark::State& state) {
  Rounds rounds;
  const std::string token =
      Server().service().MakeRoomToken("app", "bench-room", "bare");
  const std::string path =
      RoomServiceClient::AuthPath("app", "bench-room", "bare", token);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // A new client per round makes each sample pay for the TCP connection and the TLS handshake as
    // well as the request.
    httplib::SSLClient client("127.0.0.1", Server().https_port());
    client.set_ca_cert_path(Server().ca_file().c_str());
    client.enable_server_certificate_verification(true);
    auto result = client.Get(path.c_str());
    // An empty result means that no response came back, for example after a failed certificate
    // check; otherwise the status decides.
    if (!result || result->status != 200) {
      state.SkipWithError("GET failed");
      return;
    }
    rounds.Add(std::chrono::steady_clock::now() - start);
  }
  rounds.Report(state);
}
BENCHMARK(BM_BareHttpsGet)->Iterations(kRounds)->UseRealTime();

class ConnectWaiter : public NetInterface::NetListener {
 public:
  void OnConnected() override { done_.Set(); }
  // A failed connect wakes the waiter too, instead of using up the ten seconds. Wait returning
  // true therefore does not mean connected, and the caller has to check IsConnected as well.
  void OnDisconnected(const std::string&, int) override { done_.Set(); }
  void OnRecvData(const char*, int) override {}
  void OnConnectInfo(int,
                     bool,
                     std::string,
                     const char*,
                     int,
                     bool,
                     int,
                     const std::string&) override {}
  void OnHandshakeInfo(int, bool) override {}
  bool Wait() { return done_.Wait(10000); }

 private:
  rtc::Event done_;
};

void BM_BareWssConnect(benchmark::State& state) {
  Rounds rounds;
  const std::string url =
      "wss://127.0.0.1:" + std::to_string(Server().signal().port());
  for (auto _ : state) {
    // A waiter per round keeps a late OnDisconnected out of the next round's event. Declared ahead
    // of the socket, it also outlives it.
    ConnectWaiter waiter;
    CWebSocket socket;
    socket.SetListener(&waiter);
    NetConnectParams params;
    params.url = url;
    const auto start = std::chrono::steady_clock::now();
    socket.Connect(params);
    if (!waiter.Wait() || !socket.IsConnected()) {
      state.SkipWithError("WSS connect failed");
      return;
    }
    rounds.Add(std::chrono::steady_clock::now() - start);
    state.PauseTiming();
    socket.Disconnect();
    state.ResumeTiming();
  }
  rounds.Report(state);
}
BENCHMARK(BM_BareWssConnect)->Iterations(kRounds)->UseRealTime();

}  // namespace
}  // namespace zelvo

BENCHMARK_MAIN();
