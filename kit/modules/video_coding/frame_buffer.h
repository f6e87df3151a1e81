#ifndef MODULES_VIDEO_CODING_FRAME_BUFFER_H_
#define MODULES_VIDEO_CODING_FRAME_BUFFER_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "absl/types/optional.h"
#include "modules/video_coding/encoded_frame.h"

namespace webrtc {
namespace video_coding {

// Orders complete frames for the decoder. A key frame is always
// decodable; a delta frame only right after the frame decoded before it
// (no sequence-number gap). A delta frame that has waited |max_wait_ms|
// for its predecessor, or a buffer over |max_frames|, makes the buffer skip
// ahead to the next key frame and report that one is needed. One thread.
class FrameBuffer {
 public:
  FrameBuffer(size_t max_frames, int64_t max_wait_ms);
  ~FrameBuffer();

  void InsertFrame(std::unique_ptr<EncodedFrame> frame, int64_t now_ms);

  // The next frame to decode, or null. |key_frame_needed| becomes true
  // when the buffer gave up waiting and holds no key frame to go on with.
  std::unique_ptr<EncodedFrame> NextFrame(int64_t now_ms,
                                          bool* key_frame_needed);

  // The decoder failed on a frame: nothing but a key frame helps now.
  void DecodeFailed();

  size_t size() const { return frames_.size(); }
  int dropped_frames() const { return dropped_frames_; }

 private:
  struct Waiting {
    std::unique_ptr<EncodedFrame> frame;
    int64_t inserted_ms;
  };

  void DropUpToKeyFrame();

  const size_t max_frames_;
  const int64_t max_wait_ms_;
  std::map<int64_t, Waiting> frames_;
  absl::optional<int64_t> last_decoded_seq_;
  bool waiting_for_key_frame_ = true;
  int dropped_frames_ = 0;
};

}  // namespace video_coding
}  // namespace webrtc

#endif  // MODULES_VIDEO_CODING_FRAME_BUFFER_H_
