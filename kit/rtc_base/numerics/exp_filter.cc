/*
 * Keeps one smoothed value, seeded by the first sample after construction or Reset and capped when
 * a maximum is set.
 */
#include "rtc_base/numerics/exp_filter.h"

#include <cmath>

namespace rtc {

constexpr float ExpFilter::kValueUndefined;

ExpFilter::ExpFilter(float alpha, float max)
    : alpha_(alpha), filtered_(kValueUndefined), max_(max) {}

void ExpFilter::Reset(float alpha) {
  alpha_ = alpha;
  filtered_ = kValueUndefined;
}

float ExpFilter::Apply(float exp, float sample) {
  if (filtered_ == kValueUndefined) {
    filtered_ = sample;
  } else if (exp == 1.0f) {
    // An exponent of 1 needs no std::pow: alpha 0.9, filtered value 10 and sample 20 give 9 + 2 =
    // 11.
    filtered_ = alpha_ * filtered_ + (1 - alpha_) * sample;
  } else {
    const float alpha = std::pow(alpha_, exp);
    filtered_ = alpha * filtered_ + (1 - alpha) * sample;
  }
  if (max_ != kValueUndefined && filtered_ > max_)
    filtered_ = max_;
  return filtered_;
}

}  // namespace rtc
