#include <cstdint>
#include <vector>

#include "benchmark/benchmark.h"
#include "src/common/i420_frame_packer.h"

namespace zelvo {
namespace {

// Cost per frame of handing a frame listener its packed I420 block, for a
// buffer whose rows are padded (a copy) and one already packed (no copy).
void BM_PackI420(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const int padding = static_cast<int>(state.range(2));
  const int chroma_width = (width + 1) / 2;
  const int chroma_height = (height + 1) / 2;
  const int stride_y = width + padding;
  const int stride_c = chroma_width + padding / 2;
  std::vector<uint8_t> bytes(
      static_cast<size_t>(stride_y) * height +
          2 * static_cast<size_t>(stride_c) * chroma_height,
      0x80);
  const uint8_t* data_y = bytes.data();
  const uint8_t* data_u = data_y + static_cast<size_t>(stride_y) * height;
  const uint8_t* data_v =
      data_u + static_cast<size_t>(stride_c) * chroma_height;
  I420FramePacker packer;
  for (auto _ : state) {
    rtc::ArrayView<const uint8_t> block = packer.Pack(
        data_y, stride_y, data_u, stride_c, data_v, stride_c, width, height);
    benchmark::DoNotOptimize(block.data());
  }
  state.SetBytesProcessed(state.iterations() *
                          I420FramePacker::PackedSize(width, height));
}
BENCHMARK(BM_PackI420)
    ->Args({640, 360, 0})
    ->Args({640, 360, 64})
    ->Args({1280, 720, 0})
    ->Args({1280, 720, 64})
    ->Args({1920, 1080, 64});

}  // namespace
}  // namespace zelvo

BENCHMARK_MAIN();
