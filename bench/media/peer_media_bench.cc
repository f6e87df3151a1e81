// Two kit peers on loopback: one 1280x720, 30 fps stream of moving content
// and Opus audio sent from A, received and decoded at B. Reports the CPU
// seconds the process spends per media second and the capture-to-sink
// latency of video frames (mean and p95), on the codec the peers agree on
// and on VP8; then the same figures for headless Chromium sending the same
// stream to itself, and the ratios kit/Chromium.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/media/chromium_reference.h"
#include "bench/media/kit_call.h"
#include "bench/media/playout_figures.h"

namespace webrtc {
namespace {

constexpr int kWarmUpMs = 2000;
constexpr int kMediaMs = 5000;

void ReportKit(benchmark::State& state,
               const std::string& name,
               const MediaFigures& kit) {
  state.counters[name + "_cpu_s_per_media_s"] = kit.cpu_per_media_s;
  state.counters[name + "_latency_mean_ms"] = kit.latency.mean_ms;
  state.counters[name + "_latency_p95_ms"] = kit.latency.p95_ms;
  state.counters[name + "_frames"] = kit.latency.frames;
  std::printf(
      "%s: %.3f CPU s per media s, latency mean %.1f ms, p95 %.1f ms "
      "(%zu frames, %d px wide, %s)\n",
      name.c_str(), kit.cpu_per_media_s, kit.latency.mean_ms,
      kit.latency.p95_ms, kit.latency.frames, kit.received_width,
      kit.codec.c_str());
}

void ReportRatios(benchmark::State& state,
                  const std::string& name,
                  const MediaFigures& kit,
                  const ChromiumFigures& chromium) {
  const LatencyFigures presented = Summarize(chromium.presented_ms);
  const double cpu = kit.cpu_per_media_s / chromium.cpu_per_media_s;
  const double mean = kit.latency.mean_ms / presented.mean_ms;
  const double p95 = kit.latency.p95_ms / presented.p95_ms;
  state.counters[name + "_cpu"] = cpu;
  state.counters[name + "_latency_mean"] = mean;
  state.counters[name + "_latency_p95"] = p95;
  std::printf("%s (%s/%s): CPU %.2f, latency mean %.2f, p95 %.2f\n",
              name.c_str(), kit.codec.c_str(), chromium.codec.c_str(), cpu,
              mean, p95);
}

// The kit as it negotiates (H.264) and on the browser's codec (VP8), then
// the browser; one after the other, so that none takes CPU from another.
void BM_TwoPeerMedia(benchmark::State& state) {
  MediaFigures kit, kit_vp8;
  ChromiumFigures chromium;
  for (auto _ : state) {
    kit = RunKitPeers("", kWarmUpMs, kMediaMs);
    kit_vp8 = RunKitPeers("VP8", kWarmUpMs, kMediaMs);
    chromium = RunChromiumReference(kWarmUpMs, kMediaMs);
  }
  if (!kit.ok) {
    state.SkipWithError(kit.error.c_str());
    return;
  }
  ReportKit(state, "kit", kit);
  if (kit_vp8.ok)
    ReportKit(state, "kit_vp8", kit_vp8);
  else
    std::printf("kit_vp8 skipped: %s\n", kit_vp8.error.c_str());
  if (!chromium.ok) {
    std::printf("chromium reference skipped: %s\n", chromium.error.c_str());
    return;
  }
  const LatencyFigures presented = Summarize(chromium.presented_ms);
  const LatencyFigures displayed = Summarize(chromium.displayed_ms);
  state.counters["chromium_cpu_s_per_media_s"] = chromium.cpu_per_media_s;
  state.counters["chromium_latency_mean_ms"] = presented.mean_ms;
  state.counters["chromium_latency_p95_ms"] = presented.p95_ms;
  state.counters["chromium_display_latency_mean_ms"] = displayed.mean_ms;
  state.counters["chromium_frames"] = presented.frames;
  std::printf(
      "chromium: %.3f CPU s per media s, latency mean %.1f ms, p95 %.1f ms "
      "(%zu frames, %d px wide, %s; to expected display: mean %.1f ms)\n",
      chromium.cpu_per_media_s, presented.mean_ms, presented.p95_ms,
      presented.frames, chromium.received_width, chromium.codec.c_str(),
      displayed.mean_ms);
  ReportRatios(state, "ratio", kit, chromium);
  if (kit_vp8.ok)
    ReportRatios(state, "ratio_vp8", kit_vp8, chromium);
}
BENCHMARK(BM_TwoPeerMedia)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
}  // namespace webrtc

BENCHMARK_MAIN();
