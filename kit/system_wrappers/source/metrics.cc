/*
 * Keeps a count for each sample value under each histogram name, in one global map guarded by one
 * mutex. Readers get copies, so they hold no lock while they look at the result.
 */
#include "system_wrappers/include/metrics.h"

#include <algorithm>
#include <mutex>

namespace webrtc {
namespace metrics {

namespace {

struct Histograms {
  std::mutex mutex;
  std::map<std::string, std::map<int, int>> samples;
};

// Never destroyed: streams may record while the process exits.
Histograms& Global() {
  static Histograms* histograms = new Histograms();
  return *histograms;
}

}  // namespace

void HistogramAdd(const std::string& name, int sample, int min, int max) {
  Histograms& histograms = Global();
  std::lock_guard<std::mutex> lock(histograms.mutex);
  // Missing entries start at zero. With a range of 0 to 10000, a sample of 12000 is counted under
  // 10000 and one of -5 under 0.
  ++histograms.samples[name][std::min(std::max(sample, min), max)];
}

std::map<int, int> Samples(const std::string& name) {
  Histograms& histograms = Global();
  std::lock_guard<std::mutex> lock(histograms.mutex);
  auto it = histograms.samples.find(name);
  return it == histograms.samples.end() ? std::map<int, int>() : it->second;
}

int NumSamples(const std::string& name) {
  int count = 0;
  // Samples takes the lock itself, so it must not be held here.
  for (const auto& sample : Samples(name))
    count += sample.second;
  return count;
}

void Reset() {
  Histograms& histograms = Global();
  std::lock_guard<std::mutex> lock(histograms.mutex);
  histograms.samples.clear();
}

}  // namespace metrics
}  // namespace webrtc
