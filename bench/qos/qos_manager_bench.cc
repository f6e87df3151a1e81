// What telemetry costs the threads that report: items recorded per second
// from several threads at once, and the cost of one recorded public call on
// the caller's thread. The endpoint is unreachable, so uploads never drain
// the queue and its bound is part of what is measured.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "src/qos/qos_manager.h"
#include "zvrtc/zv_records.h"

namespace zelvo {
namespace {

class BenchManager {
 public:
  BenchManager() {
    char pattern[] = "/tmp/zv_qos_bench_XXXXXX";
    dir_ = mkdtemp(pattern) ? pattern : "/tmp";
    QosManager::Config config;
    config.endpoint = "127.0.0.1:9";
    config.cache_file = dir_ + "/zv_rtc_qos.log";
    manager_ = std::make_unique<QosManager>(config);
    manager_->SetSessionId("bench-session");
  }
  ~BenchManager() {
    manager_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  QosManager& get() { return *manager_; }

 private:
  std::string dir_;
  std::unique_ptr<QosManager> manager_;
};

BenchManager* g_shared = nullptr;

void BM_ItemsFromThreads(benchmark::State& state) {
  if (state.thread_index() == 0)
    g_shared = new BenchManager();
  // Threads start their loops together, after thread 0's set-up.
  for (auto _ : state)
    g_shared->get().ReportFirstFrameDecoded("track-id");
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) {
    delete g_shared;
    g_shared = nullptr;
  }
}
BENCHMARK(BM_ItemsFromThreads)->Threads(1)->Threads(8)->UseRealTime();

void BM_RecordedApiCall(benchmark::State& state) {
  BenchManager manager;
  ZVCameraVideoTrackConfig config;
  config.encoder_config = {1280, 720, 30, 1500};
  config.capture_config = {1280, 720, 30};
  config.id = "/dev/video0";
  config.tag = "camera";
  for (auto _ : state) {
    manager.get().ReportAPIFiredWithCameraConfig(
        "zelvo::ZVRTC::CreateCameraVideoTrack", config);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordedApiCall);

void BM_RecordedApiCallWithoutArguments(benchmark::State& state) {
  BenchManager manager;
  for (auto _ : state)
    manager.get().ReportAPIFired("zelvo::ZVRTCClientImpl::Leave");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordedApiCallWithoutArguments);

}  // namespace
}  // namespace zelvo

BENCHMARK_MAIN();
