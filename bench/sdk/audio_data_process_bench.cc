// Cost of the audio data process per 10 ms block of pushed 48 kHz stereo
// PCM: channel conversion, resampling to the capture rate, queueing, and
// the captured block that takes it out again (volume, level).
#include <cmath>
#include <cstdint>
#include <vector>

#include "benchmark/benchmark.h"
#include "src/sdk/audio_data_process.h"

namespace zelvo {
namespace {

void BM_PushedPcmPerBlock(benchmark::State& state) {
  const int capture_rate = static_cast<int>(state.range(0));
  const int capture_channels = static_cast<int>(state.range(1));
  AudioDataProcess process(nullptr, false);
  process.EnableCustomAudio(true);
  process.SetLocalAudioVolume(0.8);
  std::vector<int16_t> block(capture_rate / 100 * capture_channels);
  // The first block tells the capture format.
  process.OnCaptureData(block.data(), capture_rate / 100, 2 * capture_channels,
                        capture_channels, capture_rate);
  std::vector<int16_t> pushed(480 * 2);
  for (int i = 0; i < 480; ++i) {
    const int16_t v =
        static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * i / 48000.0));
    pushed[2 * i] = v;
    pushed[2 * i + 1] = v;
  }
  for (auto _ : state) {
    process.PushAudioFrame(pushed.data(), 480 * 4, 16, 48000, 2);
    process.OnCaptureData(block.data(), capture_rate / 100,
                          2 * capture_channels, capture_channels, capture_rate);
    benchmark::DoNotOptimize(block.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("10 ms blocks");
}

// The capped send rate (16 kHz), the module's own rate (48 kHz), mono and
// stereo captures.
BENCHMARK(BM_PushedPcmPerBlock)
    ->Args({16000, 1})
    ->Args({16000, 2})
    ->Args({32000, 1})
    ->Args({48000, 1})
    ->Args({48000, 2});

}  // namespace
}  // namespace zelvo

BENCHMARK_MAIN();
