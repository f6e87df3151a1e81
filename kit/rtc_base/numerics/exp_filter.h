#ifndef RTC_BASE_NUMERICS_EXP_FILTER_H_
#define RTC_BASE_NUMERICS_EXP_FILTER_H_

namespace rtc {

// Exponential smoothing of a series of samples:
//   filtered = a^e * filtered + (1 - a^e) * sample
// where a is the filter's alpha and e the exponent given with the sample
// (the time the sample stands for, in the caller's unit). The first sample
// is taken as it is. An optional maximum caps the filtered value.
class ExpFilter {
 public:
  static constexpr float kValueUndefined = -1.0f;

  explicit ExpFilter(float alpha, float max = kValueUndefined);

  // Forgets every sample and takes a new alpha.
  void Reset(float alpha);
  // Adds `sample`, weighted by `exp`, and returns the filtered value.
  float Apply(float exp, float sample);
  // The filtered value; kValueUndefined before the first sample.
  float filtered() const { return filtered_; }
  void UpdateBase(float alpha) { alpha_ = alpha; }

 private:
  float alpha_;
  float filtered_;
  const float max_;
};

}  // namespace rtc

#endif  // RTC_BASE_NUMERICS_EXP_FILTER_H_
