#ifndef MODULES_VIDEO_CODING_SEQUENCE_NUMBER_UNWRAPPER_H_
#define MODULES_VIDEO_CODING_SEQUENCE_NUMBER_UNWRAPPER_H_

#include <cstdint>

#include "absl/types/optional.h"

namespace webrtc {
namespace video_coding {

// Turns 16-bit RTP sequence numbers into a 64-bit count that keeps growing
// across wrap-arounds; a number is taken as the nearest of its candidates
// to the last one seen.
class SequenceNumberUnwrapper {
 public:
  int64_t Unwrap(uint16_t seq_num);
  // Like Unwrap, without moving the reference.
  int64_t UnwrapWithoutUpdate(uint16_t seq_num) const;

 private:
  absl::optional<int64_t> last_;
};

}  // namespace video_coding
}  // namespace webrtc

#endif  // MODULES_VIDEO_CODING_SEQUENCE_NUMBER_UNWRAPPER_H_
