#include "modules/video_coding/sequence_number_unwrapper.h"

namespace webrtc {
namespace video_coding {

int64_t SequenceNumberUnwrapper::UnwrapWithoutUpdate(uint16_t seq_num) const {
  // Start away from zero so that early reordering never goes negative.
  if (!last_)
    return (int64_t{1} << 32) + seq_num;
  const uint16_t last_low = static_cast<uint16_t>(*last_ & 0xFFFF);
  const int16_t delta = static_cast<int16_t>(seq_num - last_low);
  return *last_ + delta;
}

int64_t SequenceNumberUnwrapper::Unwrap(uint16_t seq_num) {
  const int64_t unwrapped = UnwrapWithoutUpdate(seq_num);
  if (!last_ || unwrapped > *last_)
    last_ = unwrapped;
  return unwrapped;
}

}  // namespace video_coding
}  // namespace webrtc
