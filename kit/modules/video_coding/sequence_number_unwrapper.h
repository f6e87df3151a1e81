#ifndef MODULES_VIDEO_CODING_SEQUENCE_NUMBER_UNWRAPPER_H_
#define MODULES_VIDEO_CODING_SEQUENCE_NUMBER_UNWRAPPER_H_

#include <cstdint>
#include <type_traits>

#include "absl/types/optional.h"

namespace webrtc {
namespace video_coding {

// Turns wrapping RTP numbers (16-bit sequence numbers, 32-bit timestamps)
// into a 64-bit count that keeps growing across wrap-arounds; a number is
// taken as the nearest of its candidates to the newest one seen.
template <typename T>
class WrappingNumberUnwrapper {
  static_assert(std::is_unsigned<T>::value && sizeof(T) <= 4,
                "an unsigned number of at most 32 bits");

 public:
  int64_t Unwrap(T value) {
    const int64_t unwrapped = UnwrapWithoutUpdate(value);
    if (!last_ || unwrapped > *last_)
      last_ = unwrapped;
    return unwrapped;
  }
  // Like Unwrap, without moving the reference.
  int64_t UnwrapWithoutUpdate(T value) const {
    // Start away from zero so that early reordering never goes negative.
    if (!last_)
      return (int64_t{1} << 32) + value;
    const T last_low = static_cast<T>(*last_);
    const auto delta =
        static_cast<typename std::make_signed<T>::type>(value - last_low);
    return *last_ + delta;
  }

 private:
  absl::optional<int64_t> last_;
};

using SequenceNumberUnwrapper = WrappingNumberUnwrapper<uint16_t>;
using TimestampUnwrapper = WrappingNumberUnwrapper<uint32_t>;

}  // namespace video_coding
}  // namespace webrtc

#endif  // MODULES_VIDEO_CODING_SEQUENCE_NUMBER_UNWRAPPER_H_
