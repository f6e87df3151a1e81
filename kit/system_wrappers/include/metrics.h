#ifndef SYSTEM_WRAPPERS_INCLUDE_METRICS_H_
#define SYSTEM_WRAPPERS_INCLUDE_METRICS_H_

#include <map>
#include <string>

// Process-wide histograms of named statistics, kept in memory: the kit
// records what a stream did over its life, and tests read it back by name.
#define RTC_HISTOGRAM_COUNTS_10000(name, sample) \
  ::webrtc::metrics::HistogramAdd(name, sample, 0, 10000)

namespace webrtc {
namespace metrics {

// Streams shorter than this record no rate histograms: too little to
// average.
constexpr int kMinRunTimeInSeconds = 10;

// Adds one sample, clamped to [min, max]. Any thread.
void HistogramAdd(const std::string& name, int sample, int min, int max);

// Sample value -> how often it was added; empty for a name never recorded.
std::map<int, int> Samples(const std::string& name);
int NumSamples(const std::string& name);
// Forgets every histogram.
void Reset();

}  // namespace metrics
}  // namespace webrtc

#endif  // SYSTEM_WRAPPERS_INCLUDE_METRICS_H_
