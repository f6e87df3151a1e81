#ifndef COMMON_AUDIO_RESAMPLER_INCLUDE_PUSH_RESAMPLER_H_
#define COMMON_AUDIO_RESAMPLER_INCLUDE_PUSH_RESAMPLER_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

struct SRC_STATE_tag;

namespace webrtc {

// Resamples interleaved blocks of a steady stream (libsamplerate). Every
// call returns exactly the length that corresponds to its input: the
// converter's start-up latency is paid once, as leading silence.
template <typename T>
class PushResampler {
 public:
  PushResampler();
  ~PushResampler();
  PushResampler(const PushResampler&) = delete;
  PushResampler& operator=(const PushResampler&) = delete;

  // Sets up the conversion unless it is already set up for these values.
  // 0 on success, -1 for unusable rates or channel counts.
  int InitializeIfNeeded(int src_sample_rate_hz,
                         int dst_sample_rate_hz,
                         size_t num_channels);

  // |src_length| interleaved samples in; returns the samples written to
  // |dst| (at most |dst_capacity|), or -1 on failure.
  int Resample(const T* src, size_t src_length, T* dst, size_t dst_capacity);

 private:
  SRC_STATE_tag* state_ = nullptr;
  int src_sample_rate_hz_ = 0;
  int dst_sample_rate_hz_ = 0;
  size_t num_channels_ = 0;
  std::vector<float> in_;
  std::vector<float> out_;
  std::deque<float> pending_;
  bool primed_ = false;
};

extern template class PushResampler<int16_t>;
extern template class PushResampler<float>;

}  // namespace webrtc

#endif  // COMMON_AUDIO_RESAMPLER_INCLUDE_PUSH_RESAMPLER_H_
