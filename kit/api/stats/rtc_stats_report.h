/*
 * Declares a reference-counted report of statistics objects and the callback that receives it. A
 * report comes from Create, is filled through AddStats, and is then read by id, by iteration or as
 * JSON. It owns its objects, so references and pointers obtained from it are good only while the
 * report is held.
 */
#ifndef API_STATS_RTC_STATS_REPORT_H_
#define API_STATS_RTC_STATS_REPORT_H_

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <memory>
#include <string>

#include "api/scoped_refptr.h"
#include "api/stats/rtc_stats.h"
#include "rtc_base/ref_count.h"

namespace webrtc {

// The statistics objects of one request, iterated in id order.
class RTCStatsReport : public rtc::RefCountInterface {
 public:
  using StatsMap = std::map<std::string, std::unique_ptr<const RTCStats>>;

  // Wraps the map iterator so that a range-for loop yields the RTCStats itself instead of a pair
  // of id and unique_ptr. Ids compare as strings: "T10" comes before "T2".
  class ConstIterator {
   public:
    explicit ConstIterator(StatsMap::const_iterator it) : it_(it) {}
    ConstIterator& operator++() {
      ++it_;
      return *this;
    }
    const RTCStats& operator*() const { return *it_->second; }
    const RTCStats* operator->() const { return it_->second.get(); }
    bool operator==(const ConstIterator& o) const { return it_ == o.it_; }
    bool operator!=(const ConstIterator& o) const { return it_ != o.it_; }

   private:
    StatsMap::const_iterator it_;
  };

  static rtc::scoped_refptr<RTCStatsReport> Create(int64_t timestamp_us = 0);

  int64_t timestamp_us() const { return timestamp_us_; }
  // An object whose id is already there is refused (false).
  bool AddStats(std::unique_ptr<const RTCStats> stats);
  // Returns null for an unknown id; the report keeps ownership of the result.
  const RTCStats* Get(const std::string& id) const;
  size_t size() const { return stats_.size(); }
  ConstIterator begin() const { return ConstIterator(stats_.begin()); }
  ConstIterator end() const { return ConstIterator(stats_.end()); }

  // A JSON array of every object's ToJson().
  std::string ToJson() const;

 protected:
  explicit RTCStatsReport(int64_t timestamp_us);
  ~RTCStatsReport() override;

 private:
  const int64_t timestamp_us_;
  StatsMap stats_;
};

// The report arrives as const, so it can be read but not added to. A receiver that needs it after
// the call copies the scoped_refptr.
class RTCStatsCollectorCallback : public rtc::RefCountInterface {
 public:
  virtual void OnStatsDelivered(
      const rtc::scoped_refptr<const RTCStatsReport>& report) = 0;

 protected:
  ~RTCStatsCollectorCallback() override = default;
};

}  // namespace webrtc

#endif  // API_STATS_RTC_STATS_REPORT_H_
