#ifndef API_STATS_RTC_STATS_H_
#define API_STATS_RTC_STATS_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "absl/types/optional.h"

namespace webrtc {

// One named value of a statistics object; undefined until assigned.
class RTCStatsMemberInterface {
 public:
  enum Type { kBool, kInt32, kUint32, kInt64, kUint64, kDouble, kString };

  virtual ~RTCStatsMemberInterface() = default;

  const char* name() const { return name_; }
  virtual Type type() const = 0;
  virtual bool is_defined() const = 0;
  // Strings without quotes, numbers in decimal, booleans as true/false.
  virtual std::string ValueToString() const = 0;
  // The value as JSON: strings quoted and escaped; a double that is not
  // finite is written as 0, since JSON has no NaN or infinity.
  virtual std::string ValueToJson() const = 0;

 protected:
  explicit RTCStatsMemberInterface(const char* name) : name_(name) {}

 private:
  const char* const name_;
};

// T is one of bool, int32_t, uint32_t, int64_t, uint64_t, double and
// std::string (instantiated in rtc_stats.cc).
template <typename T>
class RTCStatsMember : public RTCStatsMemberInterface {
 public:
  explicit RTCStatsMember(const char* name) : RTCStatsMemberInterface(name) {}
  RTCStatsMember(const RTCStatsMember&) = default;

  Type type() const override;
  bool is_defined() const override { return value_.has_value(); }
  std::string ValueToString() const override;
  std::string ValueToJson() const override;

  RTCStatsMember& operator=(const T& value) {
    value_ = value;
    return *this;
  }
  const T& operator*() const { return *value_; }
  const T* operator->() const { return &*value_; }
  T ValueOrDefault(T fallback) const { return value_.value_or(fallback); }

 private:
  absl::optional<T> value_;
};

// A statistics object: its id (unique in its report), the time it was made
// and its members in a fixed order.
class RTCStats {
 public:
  RTCStats(const std::string& id, int64_t timestamp_us)
      : id_(id), timestamp_us_(timestamp_us) {}
  virtual ~RTCStats() = default;

  const std::string& id() const { return id_; }
  int64_t timestamp_us() const { return timestamp_us_; }
  virtual const char* type() const = 0;
  virtual std::unique_ptr<RTCStats> copy() const = 0;
  // Every member, defined or not, in declaration order.
  virtual std::vector<const RTCStatsMemberInterface*> Members() const = 0;

  // {"id":..., "type":..., "timestamp":..., and every defined member}.
  std::string ToJson() const;

  template <typename T>
  const T& cast_to() const {
    return static_cast<const T&>(*this);
  }

 private:
  const std::string id_;
  const int64_t timestamp_us_;
};

// JSON string literal of `text`, quotes included.
std::string JsonQuote(const std::string& text);

}  // namespace webrtc

#endif  // API_STATS_RTC_STATS_H_
