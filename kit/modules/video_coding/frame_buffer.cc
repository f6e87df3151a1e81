#include "modules/video_coding/frame_buffer.h"

namespace webrtc {
namespace video_coding {

FrameBuffer::FrameBuffer(size_t max_frames, int64_t max_wait_ms)
    : max_frames_(max_frames), max_wait_ms_(max_wait_ms) {}

FrameBuffer::~FrameBuffer() = default;

void FrameBuffer::InsertFrame(std::unique_ptr<EncodedFrame> frame,
                              int64_t now_ms) {
  if (last_decoded_seq_ && frame->last_seq_num <= *last_decoded_seq_) {
    ++dropped_frames_;
    return;
  }
  const int64_t key = frame->first_seq_num;
  frames_[key] = Waiting{std::move(frame), now_ms};
  if (frames_.size() > max_frames_)
    DropUpToKeyFrame();
}

void FrameBuffer::DropUpToKeyFrame() {
  auto key_frame = frames_.begin();
  // The oldest frame is never the answer: it is what we gave up on.
  if (key_frame != frames_.end())
    ++key_frame;
  while (key_frame != frames_.end() && !key_frame->second.frame->is_keyframe())
    ++key_frame;
  for (auto it = frames_.begin(); it != key_frame;) {
    ++dropped_frames_;
    it = frames_.erase(it);
  }
  waiting_for_key_frame_ = true;
}

std::unique_ptr<EncodedFrame> FrameBuffer::NextFrame(int64_t now_ms,
                                                     bool* key_frame_needed) {
  *key_frame_needed = false;
  while (!frames_.empty()) {
    auto oldest = frames_.begin();
    EncodedFrame& frame = *oldest->second.frame;
    const bool follows_last =
        last_decoded_seq_ && frame.first_seq_num == *last_decoded_seq_ + 1;
    if (frame.is_keyframe() || (follows_last && !waiting_for_key_frame_)) {
      std::unique_ptr<EncodedFrame> next = std::move(oldest->second.frame);
      frames_.erase(oldest);
      last_decoded_seq_ = next->last_seq_num;
      waiting_for_key_frame_ = false;
      return next;
    }
    const bool stale = now_ms - oldest->second.inserted_ms >= max_wait_ms_;
    if (!waiting_for_key_frame_ && !stale)
      return nullptr;
    // Delta frames that cannot be decoded any more: skip to a key frame.
    DropUpToKeyFrame();
    if (frames_.empty() || !frames_.begin()->second.frame->is_keyframe()) {
      *key_frame_needed = true;
      return nullptr;
    }
  }
  if (waiting_for_key_frame_)
    *key_frame_needed = true;
  return nullptr;
}

void FrameBuffer::DecodeFailed() {
  waiting_for_key_frame_ = true;
}

}  // namespace video_coding
}  // namespace webrtc
