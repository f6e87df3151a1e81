// Encode and recovery throughput of the Cauchy coder against Intel ISA-L's
// ec_encode_data on the same shapes, in MB/s of media data. After the runs
// it prints our throughput over ISA-L's for each shape and operation.
#include <isa-l/erasure_code.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "modules/cauchy_256/cauchy_256.h"
#include "modules/cauchy_256/gf256_block.h"
#include "modules/cauchy_256/gf256_gfni.h"
#include "rtc_base/random.h"

namespace webrtc {
namespace {

constexpr int kBlockBytes = 1408;

struct Shape {
  int k;
  int m;
};
const Shape kShapes[] = {{17, 5}, {20, 6}, {46, 15}};

// A vector level: our block operations forced to it, and ISA-L's encoder of
// the same level, called by name.
struct Level {
  const char* name;
  const Gf256BlockOps* ops;
  void (*isal_encode)(int,
                      int,
                      int,
                      unsigned char*,
                      unsigned char**,
                      unsigned char**);
};

std::vector<Level> Levels() {
  std::vector<Level> levels;
  for (const Gf256BlockOps* ops : Gf256AvailableBlockOps()) {
    if (ops == &kGf256Sse2BlockOps)
      levels.push_back({"sse2", ops, &ec_encode_data_sse});
    else if (ops == &kGf256Avx2BlockOps)
      levels.push_back({"avx2", ops, &ec_encode_data_avx2});
  }
  return levels;
}

// Runs our coder on one level while it lives (GFNI off: it would serve
// every level).
class ScopedLevel {
 public:
  explicit ScopedLevel(const Level& level) {
    gf256_gfni_enable_for_testing(false);
    gf256_block_force_ops_for_testing(level.ops);
  }
  ~ScopedLevel() {
    gf256_block_force_ops_for_testing(nullptr);
    gf256_gfni_enable_for_testing(true);
  }
};

// MB/s of every repetition by "level operation k m" and coder, filled in
// by the reporter.
using RunRates =
    std::map<std::string, std::map<std::string, std::vector<double>>>;
RunRates& Results() {
  static auto* results = new RunRates();
  return *results;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Data {
  Data(int k, int m) : blocks(k, std::vector<uint8_t>(kBlockBytes)) {
    Random random(k * 31 + m);
    for (auto& block : blocks) {
      for (auto& byte : block)
        byte = random.Rand<uint8_t>();
      pointers.push_back(block.data());
    }
  }
  std::vector<std::vector<uint8_t>> blocks;
  std::vector<uint8_t*> pointers;
};

// Media bytes per second, as bytes processed and as an "MB/s" counter.
void Report(benchmark::State& state, int k) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * k *
                          kBlockBytes);
  state.counters["MB/s"] =
      benchmark::Counter(static_cast<double>(k) * kBlockBytes / 1e6,
                         benchmark::Counter::kIsIterationInvariantRate);
}

void BM_CauchyEncode(benchmark::State& state, Level level) {
  ScopedLevel scoped(level);
  const int k = state.range(0), m = state.range(1);
  Data data(k, m);
  std::vector<const uint8_t*> inputs(data.pointers.begin(),
                                     data.pointers.end());
  std::vector<uint8_t> recovery(m * kBlockBytes);
  for (auto _ : state) {
    cauchy_256_encode(k, m, inputs.data(), recovery.data(), kBlockBytes);
    benchmark::DoNotOptimize(recovery.data());
  }
  Report(state, k);
}

// Loses the first m data blocks (the worst case: every recovery block is
// needed) and rebuilds them.
void BM_CauchyRecover(benchmark::State& state, Level level) {
  ScopedLevel scoped(level);
  const int k = state.range(0), m = state.range(1);
  Data data(k, m);
  std::vector<const uint8_t*> inputs(data.pointers.begin(),
                                     data.pointers.end());
  std::vector<uint8_t> recovery(m * kBlockBytes);
  cauchy_256_encode(k, m, inputs.data(), recovery.data(), kBlockBytes);
  std::vector<uint8_t> work(m * kBlockBytes);
  std::vector<CauchyBlock> blocks(k);
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(work.data(), recovery.data(), work.size());
    for (int i = 0; i < m; ++i)
      blocks[i] = {work.data() + i * kBlockBytes, static_cast<uint8_t>(k + i)};
    for (int j = m; j < k; ++j)
      blocks[j] = {data.pointers[j], static_cast<uint8_t>(j)};
    state.ResumeTiming();
    cauchy_256_recover(k, m, blocks.data(), kBlockBytes);
    benchmark::DoNotOptimize(work.data());
  }
  Report(state, k);
}

struct IsalCode {
  IsalCode(int k, int m) : matrix((k + m) * k), tables(32 * k * m) {
    gf_gen_cauchy1_matrix(matrix.data(), k + m, k);
    ec_init_tables(k, m, matrix.data() + k * k, tables.data());
  }
  std::vector<uint8_t> matrix;
  std::vector<uint8_t> tables;
};

void BM_IsalEncode(benchmark::State& state, Level level) {
  const int k = state.range(0), m = state.range(1);
  Data data(k, m);
  IsalCode code(k, m);
  std::vector<std::vector<uint8_t>> coding(m,
                                           std::vector<uint8_t>(kBlockBytes));
  std::vector<uint8_t*> outputs;
  for (auto& block : coding)
    outputs.push_back(block.data());
  for (auto _ : state) {
    level.isal_encode(kBlockBytes, k, m, code.tables.data(),
                      data.pointers.data(), outputs.data());
    benchmark::DoNotOptimize(outputs.data());
  }
  Report(state, k);
}

// ISA-L's recovery of the same loss: invert the surviving rows, then apply
// the rows of the inverse that give the lost blocks.
void BM_IsalRecover(benchmark::State& state, Level level) {
  const int k = state.range(0), m = state.range(1);
  Data data(k, m);
  IsalCode code(k, m);
  std::vector<std::vector<uint8_t>> coding(m,
                                           std::vector<uint8_t>(kBlockBytes));
  std::vector<uint8_t*> parity;
  for (auto& block : coding)
    parity.push_back(block.data());
  ec_encode_data(kBlockBytes, k, m, code.tables.data(), data.pointers.data(),
                 parity.data());
  // Survivors: the m recovery blocks and data blocks m..k-1.
  std::vector<uint8_t*> survivors;
  std::vector<int> survivor_rows;
  for (int i = 0; i < m; ++i) {
    survivors.push_back(parity[i]);
    survivor_rows.push_back(k + i);
  }
  for (int j = m; j < k; ++j) {
    survivors.push_back(data.pointers[j]);
    survivor_rows.push_back(j);
  }
  std::vector<std::vector<uint8_t>> rebuilt(m,
                                            std::vector<uint8_t>(kBlockBytes));
  std::vector<uint8_t*> outputs;
  for (auto& block : rebuilt)
    outputs.push_back(block.data());
  std::vector<uint8_t> square(k * k), inverse(k * k), decode(k * m),
      tables(32 * k * m);
  for (auto _ : state) {
    for (int r = 0; r < k; ++r) {
      std::memcpy(&square[r * k], &code.matrix[survivor_rows[r] * k], k);
    }
    gf_invert_matrix(square.data(), inverse.data(), k);
    for (int lost = 0; lost < m; ++lost)
      std::memcpy(&decode[lost * k], &inverse[lost * k], k);
    ec_init_tables(k, m, decode.data(), tables.data());
    level.isal_encode(kBlockBytes, k, m, tables.data(), survivors.data(),
                      outputs.data());
    benchmark::DoNotOptimize(outputs.data());
  }
  Report(state, k);
}

void Shapes(benchmark::internal::Benchmark* benchmark) {
  for (const Shape& shape : kShapes)
    benchmark->Args({shape.k, shape.m});
}

void RegisterBenchmarks() {
  for (const Level& level : Levels()) {
    const std::string suffix = std::string("/") + level.name;
    benchmark::RegisterBenchmark(("BM_CauchyEncode" + suffix).c_str(),
                                 BM_CauchyEncode, level)
        ->Apply(Shapes);
    benchmark::RegisterBenchmark(("BM_IsalEncode" + suffix).c_str(),
                                 BM_IsalEncode, level)
        ->Apply(Shapes);
    benchmark::RegisterBenchmark(("BM_CauchyRecover" + suffix).c_str(),
                                 BM_CauchyRecover, level)
        ->Apply(Shapes);
    benchmark::RegisterBenchmark(("BM_IsalRecover" + suffix).c_str(),
                                 BM_IsalRecover, level)
        ->Apply(Shapes);
  }
}

// Keeps the MB/s of each benchmark's repetitions so that the median ratios
// can be printed at the end: with the repetitions interleaved, ours and
// ISA-L's of one shape meet the same load, and the median is not carried
// off by one disturbed run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const auto it = run.counters.find("MB/s");
      if (it == run.counters.end() || run.run_type != Run::RT_Iteration)
        continue;
      const std::string name = run.benchmark_name();
      const bool isal = name.find("Isal") != std::string::npos;
      const std::string operation =
          name.find("Encode") != std::string::npos ? "encode" : "recover";
      // BM_<coder><operation>/<level>/<k>/<m>
      const size_t slash = name.find('/');
      std::string rest = name.substr(slash + 1);
      const size_t second = rest.find('/');
      const std::string level = rest.substr(0, second);
      std::string shape = rest.substr(second + 1);
      const size_t third = shape.find('/');
      const std::string key = level + " " + operation +
                              " k=" + shape.substr(0, third) +
                              " m=" + shape.substr(third + 1);
      Results()[key][isal ? "isa-l" : "ours"].push_back(it->second.value);
    }
  }
};

}  // namespace
}  // namespace webrtc

int main(int argc, char** argv) {
  // Unless told otherwise: five repetitions of every benchmark, in random
  // order, so that ours and ISA-L's of one shape meet the same load.
  std::vector<char*> args(argv, argv + argc);
  bool repetitions_given = false;
  for (char* arg : args)
    repetitions_given |= std::strstr(arg, "benchmark_repetitions") != nullptr;
  static char kRepetitions[] = "--benchmark_repetitions=5";
  static char kInterleave[] = "--benchmark_enable_random_interleaving=true";
  if (!repetitions_given) {
    args.push_back(kRepetitions);
    args.push_back(kInterleave);
  }
  argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  webrtc::RegisterBenchmarks();
  webrtc::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The product sums run on GFNI where the processor has it, else on the
  // widest XOR path with the 4-bit window (the encode of the fixed matrices,
  // m = 5 and 6, with the entries' places compiled in); each level below is
  // measured against ISA-L's encoder of the same level.
  const bool gfni = webrtc::gf256_gfni_supported();
  std::printf("\nproduct path: %s\n",
              gfni ? "gfni" : webrtc::Gf256ActiveBlockOps().name);
  std::printf("encode m=5,6 on each level: %s\n",
              gfni ? "gfni" : "fixed-matrix window kernel where it takes k");
  std::printf(
      "ours / ISA-L of the same level (median MB/s of media data, 1408-byte "
      "blocks)\n");
  for (const auto& [key, coders] : webrtc::Results()) {
    const auto ours = coders.find("ours");
    const auto isal = coders.find("isa-l");
    if (ours == coders.end() || isal == coders.end())
      continue;
    const double ours_rate = webrtc::Median(ours->second);
    const double isal_rate = webrtc::Median(isal->second);
    if (isal_rate <= 0)
      continue;
    std::printf("%-26s %9.0f %9.0f  ratio %.2f\n", key.c_str(), ours_rate,
                isal_rate, ours_rate / isal_rate);
  }
  benchmark::Shutdown();
  return 0;
}
