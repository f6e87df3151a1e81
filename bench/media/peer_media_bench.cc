// Two kit peers on loopback: one 1280x720, 30 fps stream of steadily
// moving content (no jumps) and Opus audio sent from A, received and
// decoded at B. Reports the CPU seconds the process spends per media second
// and the capture-to-sink latency of video frames (mean and p95), on the
// codec the peers agree on and on VP8, with the frames A's encoder skipped
// beside those B received and where each frame's latency went; then the
// same figures for headless Chromium sending the same stream to itself,
// and the ratios kit/Chromium with the codec path and the CPU.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench/media/chromium_reference.h"
#include "bench/media/kit_call.h"
#include "bench/media/playout_figures.h"

namespace webrtc {
namespace {

constexpr int kWarmUpMs = 2000;
constexpr int kMediaMs = 5000;

// The CPU the figures were taken on and the vector extensions the codecs'
// own kernels can use on it.
std::string CpuDescription() {
  std::string model = "unknown CPU";
  if (FILE* file = std::fopen("/proc/cpuinfo", "r")) {
    char line[512];
    while (std::fgets(line, sizeof(line), file)) {
      const char* colon = std::strchr(line, ':');
      if (std::strncmp(line, "model name", 10) == 0 && colon) {
        model = colon + 2;
        model.erase(model.find_last_not_of(" \n") + 1);
        break;
      }
    }
    std::fclose(file);
  }
  const char* vector_path = __builtin_cpu_supports("avx512bw") ? "AVX-512"
                            : __builtin_cpu_supports("avx2")   ? "AVX2"
                            : __builtin_cpu_supports("ssse3")  ? "SSSE3"
                                                               : "SSE2";
  return model + ", " + vector_path;
}

// "H264 (OpenH264)": what the stream carried and who encoded it.
std::string CodecPath(const MediaFigures& kit) {
  return kit.codec + " (" + kit.encoder + ")";
}

void ReportStages(const StageFigures& stages) {
  auto stage = [](const char* what, const LatencyFigures& figures) {
    std::printf("  %-34s mean %6.1f ms, p95 %6.1f ms\n", what, figures.mean_ms,
                figures.p95_ms);
  };
  stage("capture to encoder", stages.to_encoder);
  stage("encode", stages.encode);
  stage("pacer, network and frame buffer", stages.to_decoder);
  stage("decode", stages.decode);
  stage("decoder to sink", stages.to_sink);
  std::printf("  encoded: mean %.0f bytes, largest %zu, %d key frames\n",
              stages.mean_bytes, stages.max_bytes, stages.key_frames);
  std::printf(
      "  slowest (total = to encoder + encode + pacer to decoder + decode "
      "+ to sink):\n%s",
      stages.slowest.c_str());
}

void ReportKit(benchmark::State& state,
               const std::string& name,
               const MediaFigures& kit) {
  const SendCounts& sent = kit.sent;
  state.counters[name + "_cpu_s_per_media_s"] = kit.cpu_per_media_s;
  state.counters[name + "_latency_mean_ms"] = kit.latency.mean_ms;
  state.counters[name + "_latency_p95_ms"] = kit.latency.p95_ms;
  state.counters[name + "_frames"] = kit.latency.frames;
  state.counters[name + "_frames_captured"] = sent.captured;
  state.counters[name + "_frames_skipped_by_encoder"] = sent.skipped_by_encoder;
  std::printf(
      "%s, %s: %.3f CPU s per media s, latency mean %.1f ms, p95 %.1f ms "
      "(%zu frames, %d px wide)\n",
      name.c_str(), CodecPath(kit).c_str(), kit.cpu_per_media_s,
      kit.latency.mean_ms, kit.latency.p95_ms, kit.latency.frames,
      kit.received_width);
  std::printf(
      "  frames: %lld captured, %lld encoded, %lld skipped by the encoder, "
      "%lld dropped while it was busy, %lld over the frame rate; %zu "
      "received\n",
      static_cast<long long>(sent.captured),
      static_cast<long long>(sent.encoded),
      static_cast<long long>(sent.skipped_by_encoder),
      static_cast<long long>(sent.dropped_while_busy),
      static_cast<long long>(sent.dropped_over_rate), kit.latency.frames);
  std::printf("  receiver: %s\n", kit.receiver_counters.c_str());
  ReportStages(kit.stages);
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
  std::printf(
      "%s, kit %s / Chromium %s on %s: CPU %.2f, latency mean %.2f, p95 "
      "%.2f; %lld frames skipped by the encoder, %zu of %lld received\n",
      name.c_str(), CodecPath(kit).c_str(), chromium.codec.c_str(),
      CpuDescription().c_str(), cpu, mean, p95,
      static_cast<long long>(kit.sent.skipped_by_encoder), kit.latency.frames,
      static_cast<long long>(kit.sent.captured));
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
