#ifndef MODULES_VIDEO_CODING_FRAME_BUFFER_H_
#define MODULES_VIDEO_CODING_FRAME_BUFFER_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "absl/types/optional.h"
#include "modules/video_coding/encoded_frame.h"
#include "modules/video_coding/jitter_estimator.h"
#include "modules/video_coding/rtp_frame_reference_finder.h"
#include "modules/video_coding/timing.h"

namespace webrtc {
namespace video_coding {

// Orders complete frames for the decoder and says when each is due. A
// frame is decodable when it is a key frame, or when every frame it refers
// to (as the reference finder names them) has been decoded: a frame after
// a hole goes on as soon as its own references are there, and the oldest
// decodable frame is taken, dropping the undecodable ones before it (so a
// complete key frame ends every wait behind it). A decodable frame is held
// until its time in the playout timing, which learns the jitter from the
// frames' arrivals. When nothing is decodable and the oldest frame has
// waited |max_wait_ms| for what it lacks, or the buffer holds more than
// |max_frames|, it skips ahead to the next key frame and reports that one
// is needed. One thread.
class FrameBuffer {
 public:
  FrameBuffer(size_t max_frames, int64_t max_wait_ms);
  ~FrameBuffer();

  void InsertFrame(std::unique_ptr<EncodedFrame> frame, int64_t now_ms);
  // A padding packet took |seq_num| (unwrapped): no frame is missing there.
  void PaddingReceived(int64_t seq_num);

  // The next frame to decode, or null. |key_frame_needed| becomes true
  // when the buffer gave up waiting and holds no key frame to go on with.
  // With null, |wait_ms| (if given) is how long until something is due
  // without a new frame coming (-1: nothing).
  std::unique_ptr<EncodedFrame> NextFrame(int64_t now_ms,
                                          bool* key_frame_needed,
                                          int64_t* wait_ms = nullptr);

  // The decoder failed on a frame: nothing but a key frame helps now.
  void DecodeFailed();
  void OnDecodeTime(int64_t decode_time_ms);

  size_t size() const { return frames_.size(); }
  int dropped_frames() const { return dropped_frames_; }
  // The last sequence number of the newest frame dropped as undecodable:
  // what is missing up to there is of no use any more.
  absl::optional<int64_t> dropped_through_seq() const {
    return dropped_through_seq_;
  }
  int64_t jitter_delay_ms() const { return jitter_.JitterDelayMs(); }
  int64_t target_delay_ms() const { return timing_.TargetDelayMs(); }
  int64_t current_delay_ms() const { return timing_.CurrentDelayMs(); }

 private:
  struct Waiting {
    std::unique_ptr<EncodedFrame> frame;
    int64_t inserted_ms;
  };
  using FrameMap = std::map<int64_t, Waiting>;

  bool IsDecodable(const EncodedFrame& frame) const;
  int64_t WaitForRender(const EncodedFrame& frame, int64_t now_ms);
  std::unique_ptr<EncodedFrame> TakeFrame(FrameMap::iterator it,
                                          int64_t now_ms);
  void DropFrame(FrameMap::iterator it);
  void DropUpToKeyFrame();

  const size_t max_frames_;
  const int64_t max_wait_ms_;
  RtpFrameReferenceFinder reference_finder_;
  JitterEstimator jitter_;
  Timing timing_;
  FrameMap frames_;  // by frame id
  // Frames decoded since the last key frame, newest last.
  std::set<int64_t> decoded_;
  absl::optional<int64_t> last_decoded_id_;
  absl::optional<int64_t> dropped_through_seq_;
  bool waiting_for_key_frame_ = true;
  int dropped_frames_ = 0;
};

}  // namespace video_coding
}  // namespace webrtc

#endif  // MODULES_VIDEO_CODING_FRAME_BUFFER_H_
