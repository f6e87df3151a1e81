/*
 * Converts interleaved audio between sample rates with a libsamplerate converter, the output
 * length of a call following from its input length alone. InitializeIfNeeded must succeed before
 * Resample can work. Each block is turned to float, run through the converter and queued in
 * pending_, from which the wanted number of samples is taken; the rest waits for the next call.
 * Nothing here locks, so calls on one object must not overlap.
 */
#include "common_audio/resampler/include/push_resampler.h"

#include <samplerate.h>
#include <string.h>

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace webrtc {
namespace {

float ToFloat(int16_t sample) {
  return sample / 32768.f;
}
float ToFloat(float sample) {
  return sample;
}

void FromFloat(float value, int16_t* out) {
  // Filtering can overshoot full scale, and without the clamp the scaled value might not fit
  // int16_t.
  value = std::max(-1.f, std::min(1.f, value));
  *out = static_cast<int16_t>(std::lrintf(value * 32767.f));
}
void FromFloat(float value, float* out) {
  *out = value;
}

}  // namespace

template <typename T>
PushResampler<T>::PushResampler() = default;

template <typename T>
PushResampler<T>::~PushResampler() {
  if (state_ != nullptr)
    src_delete(state_);
}

template <typename T>
int PushResampler<T>::InitializeIfNeeded(int src_sample_rate_hz,
                                         int dst_sample_rate_hz,
                                         size_t num_channels) {
  if (src_sample_rate_hz == src_sample_rate_hz_ &&
      dst_sample_rate_hz == dst_sample_rate_hz_ &&
      num_channels == num_channels_ && state_ != nullptr) {
    return 0;
  }
  // Checked before the old converter is deleted, so a rejected call leaves the current setup
  // working.
  if (src_sample_rate_hz <= 0 || dst_sample_rate_hz <= 0 || num_channels == 0 ||
      num_channels > 8 || src_sample_rate_hz > 384000 ||
      dst_sample_rate_hz > 384000) {
    return -1;
  }
  if (state_ != nullptr)
    src_delete(state_);
  int error = 0;
  state_ = src_new(SRC_SINC_FASTEST, static_cast<int>(num_channels), &error);
  // A failure leaves state_ null, so Resample returns -1 and the next InitializeIfNeeded tries
  // again even for unchanged rates.
  if (state_ == nullptr)
    return -1;
  src_sample_rate_hz_ = src_sample_rate_hz;
  dst_sample_rate_hz_ = dst_sample_rate_hz;
  num_channels_ = num_channels;
  pending_.clear();
  primed_ = false;
  return 0;
}

template <typename T>
int PushResampler<T>::Resample(const T* src,
                               size_t src_length,
                               T* dst,
                               size_t dst_capacity) {
  if (state_ == nullptr || src == nullptr || dst == nullptr ||
      src_length % num_channels_ != 0) {
    return -1;
  }
  const size_t src_frames = src_length / num_channels_;
  // Rounded down: 480 frames from 48000 to 16000 Hz give 160, so stereo needs 320 samples in dst.
  const size_t dst_frames =
      static_cast<size_t>(static_cast<int64_t>(src_frames) *
                          dst_sample_rate_hz_ / src_sample_rate_hz_);
  const size_t dst_length = dst_frames * num_channels_;
  if (dst_length > dst_capacity)
    return -1;

  in_.resize(src_length);
  for (size_t i = 0; i < src_length; ++i)
    in_[i] = ToFloat(src[i]);
  // Room for 64 extra frames, since the converter may release more than this block's share.
  out_.resize(dst_length + 64 * num_channels_);
  SRC_DATA data;
  memset(&data, 0, sizeof(data));
  data.data_in = in_.data();
  data.input_frames = static_cast<long>(src_frames);
  data.data_out = out_.data();
  data.output_frames = static_cast<long>(out_.size() / num_channels_);
  data.src_ratio =
      static_cast<double>(dst_sample_rate_hz_) / src_sample_rate_hz_;
  // More blocks follow, so the converter must not flush its filter tail.
  data.end_of_input = 0;
  if (src_process(state_, &data) != 0)
    return -1;
  pending_.insert(pending_.end(), out_.begin(),
                  out_.begin() + data.output_frames_gen * num_channels_);
  if (!primed_ && pending_.size() < dst_length) {
    // The converter still fills its filter: lead with silence once.
    pending_.insert(pending_.begin(), dst_length - pending_.size(), 0.f);
  }
  primed_ = true;
  const size_t available = std::min(dst_length, pending_.size());
  for (size_t i = 0; i < available; ++i)
    FromFloat(pending_[i], &dst[i]);
  // After the first call a shortfall becomes silence at the end, so the returned length still
  // holds.
  for (size_t i = available; i < dst_length; ++i)
    FromFloat(0.f, &dst[i]);
  pending_.erase(pending_.begin(), pending_.begin() + available);
  return static_cast<int>(dst_length);
}

template class PushResampler<int16_t>;
template class PushResampler<float>;

}  // namespace webrtc
