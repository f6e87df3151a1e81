// Video under packet loss, side by side with a browser: two kit peers (on
// VP8 and on H.264) and headless Chromium sending a 1280x720, 30 fps
// stream to itself, each through the same loss. The benchmark runs in a
// network namespace of its own, where one nftables rule drops UDP packets
// on their way in, in both directions and whatever they carry (media,
// retransmissions, RTCP, STUN): at random (0, 2, 5, 10 %) and 5 % in bursts
// of three at random places. Per cell, after a warm-up under the
// loss: frames shown per second, freezes (count, total, the longest: the
// slowest repair), capture-to-screen latency p95, and kit/Chromium ratios.
// Needs root (a network namespace and nftables rules) and `nft`; without,
// it says why and measures nothing.
#include <benchmark/benchmark.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <set>
#include <string>

#include "bench/media/chromium_reference.h"
#include "bench/media/kit_call.h"
#include "bench/media/playout_figures.h"

namespace webrtc {
namespace {

constexpr int kWarmUpMs = 4000;
constexpr int kMediaMs = 15000;

struct LossCell {
  const char* name;
  int per_mille;
  bool bursts;
};

const LossCell kCells[] = {
    {"0%", 0, false},
    {"2%", 20, false},
    {"5%", 50, false},
    {"10%", 100, false},
    {"5% in bursts of 3", 50, true},
};

// Bursts of loss at random places: the UDP packets are numbered round a
// cycle, and a set of random (seeded, so every run loses the same) runs of
// `kBurstLength` numbers in it is dropped; the runs never touch, so each
// is one burst. nftables keeps no state per burst that a rule could start
// at random and count down, so the randomness is drawn here.
constexpr int kBurstLength = 3;
constexpr int kBurstCycle = 6000;

std::string RandomBursts(int per_mille) {
  const int bursts = kBurstCycle * per_mille / 1000 / kBurstLength;
  std::mt19937 random(26);
  std::uniform_int_distribution<int> start(0, kBurstCycle - kBurstLength);
  std::set<int> starts;
  while (static_cast<int>(starts.size()) < bursts) {
    const int candidate = start(random);
    auto next = starts.lower_bound(candidate);
    const bool clear_after =
        next == starts.end() || *next > candidate + kBurstLength;
    const bool clear_before =
        next == starts.begin() || *std::prev(next) + kBurstLength < candidate;
    if (clear_after && clear_before)
      starts.insert(candidate);
  }
  std::string elements;
  for (int first : starts) {
    elements += (elements.empty() ? "" : ", ") + std::to_string(first) + "-" +
                std::to_string(first + kBurstLength - 1);
  }
  return "numgen inc mod " + std::to_string(kBurstCycle) + " { " + elements +
         " }";
}

// Set once in main, before any thread starts.
bool g_own_namespace = false;
std::string g_namespace_error;

bool BringUpLoopback(std::string* error) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) {
    *error = std::string("socket: ") + strerror(errno);
    return false;
  }
  struct ifreq request = {};
  strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags |= IFF_UP | IFF_RUNNING;
  up = up && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  if (!up)
    *error = std::string("loopback: ") + strerror(errno);
  close(fd);
  return up;
}

// A browser with loopback alone takes itself for offline and gathers no
// candidates: a veth pair of the namespace's own gives it an address and a
// default route, both inside the namespace.
bool AddLocalNetwork(std::string* error) {
  const int result = std::system(
      "ip link add zvloss0 type veth peer name zvloss1 &&"
      " ip addr add 10.231.0.1/24 dev zvloss0 &&"
      " ip link set zvloss0 up && ip link set zvloss1 up &&"
      " ip route add default dev zvloss0");
  if (result != 0)
    *error = "ip could not make the namespace's veth pair";
  return result == 0;
}

// Every thread and child started later (the peers' threads, the browser)
// shares it.
bool EnterOwnNetworkNamespace(std::string* error) {
  if (unshare(CLONE_NEWNET) != 0) {
    *error = std::string("no network namespace of our own: ") + strerror(errno);
    return false;
  }
  return BringUpLoopback(error) && AddLocalNetwork(error);
}

// Only ever inside our own namespace: the ruleset flushed is its own.
bool SetLoss(const LossCell& cell, std::string* error) {
  if (!g_own_namespace) {
    *error = g_namespace_error;
    return false;
  }
  std::string rules = "flush ruleset\n";
  if (cell.per_mille > 0) {
    const std::string match = cell.bursts ? RandomBursts(cell.per_mille)
                                          : "numgen random mod 1000 < " +
                                                std::to_string(cell.per_mille);
    rules +=
        "table inet zvloss {\n"
        "  chain input {\n"
        "    type filter hook input priority 0; policy accept;\n"
        "    meta l4proto udp " +
        match +
        " drop\n"
        "  }\n"
        "}\n";
  }
  FILE* nft = popen("nft -f - 2>&1", "w");
  if (nft == nullptr) {
    *error = "nft did not start";
    return false;
  }
  fputs(rules.c_str(), nft);
  if (pclose(nft) != 0) {
    *error = "nft refused the rules (is nftables installed?)";
    return false;
  }
  return true;
}

struct CellFigures {
  bool ok = false;
  std::string error;
  std::string counters;
  // Kit calls: where the latency of the slowest frames went.
  std::string slowest;
  FreezeFigures freezes;
  double latency_p95_ms = 0;
};

CellFigures KitCell(const std::string& codec) {
  CellFigures cell;
  const MediaFigures kit = RunKitPeers(codec, kWarmUpMs, kMediaMs);
  cell.ok = kit.measured;
  cell.error = kit.error;
  cell.freezes =
      CountFreezes(kit.frame_times_ms, kit.window_start_ms, kMediaMs);
  cell.latency_p95_ms = kit.latency.p95_ms;
  cell.counters = kit.receiver_counters;
  cell.slowest = kit.stages.slowest;
  return cell;
}

CellFigures ChromiumCell() {
  CellFigures cell;
  const ChromiumFigures chromium = RunChromiumReference(kWarmUpMs, kMediaMs);
  cell.ok = chromium.measured && chromium.window_ms > 0;
  cell.error = chromium.error;
  if (!cell.ok)
    return cell;
  cell.freezes = CountFreezes(chromium.frame_times_ms, chromium.window_start_ms,
                              chromium.window_ms);
  cell.latency_p95_ms = Summarize(chromium.presented_ms).p95_ms;
  return cell;
}

void Report(benchmark::State& state,
            const std::string& name,
            const char* loss,
            const CellFigures& cell) {
  if (!cell.ok) {
    std::printf("%-18s %-8s skipped: %s\n", loss, name.c_str(),
                cell.error.c_str());
    return;
  }
  state.counters[name + "_fps"] = cell.freezes.frames_per_second;
  state.counters[name + "_freezes"] = cell.freezes.freeze_count;
  state.counters[name + "_freeze_s"] = cell.freezes.total_freeze_ms / 1000;
  state.counters[name + "_longest_freeze_ms"] = cell.freezes.longest_freeze_ms;
  state.counters[name + "_latency_p95_ms"] = cell.latency_p95_ms;
  std::printf(
      "%-18s %-8s %5.1f fps, %2d freezes, %5.2f s frozen, longest %6.0f ms, "
      "latency p95 %6.1f ms%s%s\n",
      loss, name.c_str(), cell.freezes.frames_per_second,
      cell.freezes.freeze_count, cell.freezes.total_freeze_ms / 1000,
      cell.freezes.longest_freeze_ms, cell.latency_p95_ms,
      cell.counters.empty() ? "" : "; ", cell.counters.c_str());
  if (!cell.slowest.empty())
    std::printf("  slowest frames:\n%s", cell.slowest.c_str());
}

void ReportRatio(benchmark::State& state,
                 const std::string& name,
                 const CellFigures& kit,
                 const CellFigures& chromium) {
  if (!kit.ok || !chromium.ok || chromium.freezes.frames == 0)
    return;
  state.counters[name + "_frames_vs_chromium"] =
      kit.freezes.frames_per_second / chromium.freezes.frames_per_second;
  state.counters[name + "_extra_freeze_s"] =
      (kit.freezes.total_freeze_ms - chromium.freezes.total_freeze_ms) / 1000;
}

// One cell: the three calls one after the other, so that none takes CPU
// from another.
void BM_LossMatrix(benchmark::State& state) {
  const LossCell& loss = kCells[state.range(0)];
  state.SetLabel(loss.name);
  CellFigures vp8, h264, chromium;
  for (auto _ : state) {
    std::string error;
    if (!SetLoss(loss, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    vp8 = KitCell("VP8");
    h264 = KitCell("H264");
    chromium = ChromiumCell();
    SetLoss(kCells[0], &error);
  }
  Report(state, "kit_vp8", loss.name, vp8);
  Report(state, "kit_h264", loss.name, h264);
  Report(state, "chromium", loss.name, chromium);
  ReportRatio(state, "kit_vp8", vp8, chromium);
  ReportRatio(state, "kit_h264", h264, chromium);
  std::fflush(stdout);
}
BENCHMARK(BM_LossMatrix)
    ->DenseRange(0, sizeof(kCells) / sizeof(kCells[0]) - 1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
}  // namespace webrtc

int main(int argc, char** argv) {
  webrtc::g_own_namespace =
      webrtc::EnterOwnNetworkNamespace(&webrtc::g_namespace_error);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
