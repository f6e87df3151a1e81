/*
 * Holds reassembled frames in id order and releases them one at a time when they are decodable and
 * due. InsertFrame has the reference finder name each frame, feeds arrival times to the jitter and
 * timing estimates, and stores it. NextFrame looks for the first decodable frame and either takes
 * it, reports how long to wait, or skips to a key frame. The decoded ids and the key frame flag
 * link these steps: taking a frame updates both, and a decoder failure sets the flag.
 */
#include "modules/video_coding/frame_buffer.h"

#include <algorithm>

namespace webrtc {
namespace video_coding {
namespace {

// Frames decoded since the key frame that are remembered as references.
constexpr size_t kMaxDecodedReferences = 512;
// A render time this far ahead means the sender's clock jumped.
constexpr int64_t kMaxRenderWaitMs = 1000;

}  // namespace

FrameBuffer::FrameBuffer(size_t max_frames, int64_t max_wait_ms)
    : max_frames_(max_frames), max_wait_ms_(max_wait_ms) {}

FrameBuffer::~FrameBuffer() = default;

void FrameBuffer::InsertFrame(std::unique_ptr<EncodedFrame> frame,
                              int64_t now_ms) {
  // Has to come first: it sets the id and references that the checks below and IsDecodable depend
  // on.
  reference_finder_.ManageFrame(frame.get());
  // A frame at or behind the last decoded one came too late, and an id already stored is a
  // duplicate. Neither may touch the timing estimates.
  if ((last_decoded_id_ && frame->id <= *last_decoded_id_) ||
      frames_.count(frame->id) > 0) {
    ++dropped_frames_;
    return;
  }
  // Key frames are much larger than the rest and take longer to arrive, so they would pass for
  // jitter. They still feed the timing below.
  if (!frame->retransmitted && !frame->is_keyframe()) {
    jitter_.OnFrameComplete(frame->Timestamp(), now_ms);
    timing_.SetJitterDelayMs(jitter_.JitterDelayMs());
  }
  if (!frame->retransmitted)
    timing_.IncomingTimestamp(frame->Timestamp(), now_ms);
  // The id is read before the frame is moved into the map.
  const int64_t id = frame->id;
  frames_[id] = Waiting{std::move(frame), now_ms};
  if (frames_.size() > max_frames_)
    DropUpToKeyFrame();
}

void FrameBuffer::PaddingReceived(int64_t seq_num) {
  reference_finder_.PaddingReceived(seq_num);
}

bool FrameBuffer::IsDecodable(const EncodedFrame& frame) const {
  if (frame.is_keyframe())
    return true;
  // Needed besides the reference check: after a decoder failure the old ids are still in decoded_,
  // and only this flag holds the delta frames back.
  if (waiting_for_key_frame_)
    return false;
  for (int64_t reference : frame.references) {
    if (decoded_.count(reference) == 0)
      return false;
  }
  return true;
}

void FrameBuffer::DropFrame(FrameMap::iterator it) {
  ++dropped_frames_;
  dropped_through_seq_ =
      std::max(dropped_through_seq_.value_or(it->second.frame->last_seq_num),
               it->second.frame->last_seq_num);
  frames_.erase(it);
}

void FrameBuffer::DropUpToKeyFrame() {
  auto key_frame = frames_.begin();
  // The oldest frame is never the answer: it is what we gave up on.
  if (key_frame != frames_.end())
    ++key_frame;
  while (key_frame != frames_.end() && !key_frame->second.frame->is_keyframe())
    ++key_frame;
  // Erasing from a map leaves other iterators valid, so key_frame stays usable. Without a later
  // key frame it is end(), and the buffer is emptied.
  while (frames_.begin() != key_frame)
    DropFrame(frames_.begin());
  waiting_for_key_frame_ = true;
}

int64_t FrameBuffer::WaitForRender(const EncodedFrame& frame, int64_t now_ms) {
  if (!timing_.HasTimestamp())
    return 0;
  int64_t wait = timing_.MaxWaitingTimeMs(frame.Timestamp(), now_ms);
  if (wait > kMaxRenderWaitMs) {
    // A timestamp far from the others: learn the clock anew from here.
    timing_.ResetMapping();
    timing_.IncomingTimestamp(frame.Timestamp(), now_ms);
    wait = timing_.MaxWaitingTimeMs(frame.Timestamp(), now_ms);
  }
  return wait;
}

std::unique_ptr<EncodedFrame> FrameBuffer::TakeFrame(FrameMap::iterator it,
                                                     int64_t now_ms) {
  // Earlier frames go too, since last_decoded_id_ is about to pass them.
  while (frames_.begin() != it)
    DropFrame(frames_.begin());
  std::unique_ptr<EncodedFrame> next = std::move(it->second.frame);
  frames_.erase(it);
  // A key frame starts a new chain, so ids from before it no longer satisfy any reference.
  if (next->is_keyframe())
    decoded_.clear();
  decoded_.insert(next->id);
  // The set is sorted, so the first entry is the smallest id: the 513th entry pushes out the
  // oldest.
  if (decoded_.size() > kMaxDecodedReferences)
    decoded_.erase(decoded_.begin());
  last_decoded_id_ = next->id;
  waiting_for_key_frame_ = false;
  timing_.UpdateCurrentDelay(now_ms);
  return next;
}

std::unique_ptr<EncodedFrame> FrameBuffer::NextFrame(int64_t now_ms,
                                                     bool* key_frame_needed,
                                                     int64_t* wait_ms) {
  *key_frame_needed = false;
  int64_t unused_wait;
  if (wait_ms == nullptr)
    wait_ms = &unused_wait;
  *wait_ms = -1;
  while (!frames_.empty()) {
    // The map is sorted by id, so this finds the oldest decodable frame, even behind a gap.
    auto decodable = std::find_if(frames_.begin(), frames_.end(),
                                  [this](const FrameMap::value_type& entry) {
                                    return IsDecodable(*entry.second.frame);
                                  });
    if (decodable != frames_.end()) {
      const int64_t wait = WaitForRender(*decodable->second.frame, now_ms);
      // The frame stays in the buffer, and a later call searches again, so a better choice may
      // turn up meanwhile.
      if (wait > 0) {
        *wait_ms = wait;
        return nullptr;
      }
      return TakeFrame(decodable, now_ms);
    }
    // With a limit of 200 ms, a frame inserted at 1000 and checked at 1150 gives a wait of 50; at
    // 1200 the buffer gives up on it.
    const int64_t waited = now_ms - frames_.begin()->second.inserted_ms;
    if (!waiting_for_key_frame_ && waited < max_wait_ms_) {
      *wait_ms = max_wait_ms_ - waited;
      return nullptr;
    }
    // Frames that cannot be decoded any more: skip to a key frame.
    DropUpToKeyFrame();
    // If a key frame is now at the front, the loop runs again and finds it decodable, so no
    // request is needed.
    if (frames_.empty() || !frames_.begin()->second.frame->is_keyframe()) {
      *key_frame_needed = true;
      return nullptr;
    }
  }
  // Reached with an empty buffer, which includes the time before the first frame.
  if (waiting_for_key_frame_)
    *key_frame_needed = true;
  return nullptr;
}

void FrameBuffer::DecodeFailed() {
  // Stored frames are kept; the next NextFrame call skips to a key frame among them or asks for
  // one.
  waiting_for_key_frame_ = true;
}

void FrameBuffer::OnDecodeTime(int64_t decode_time_ms) {
  timing_.AddDecodeTime(decode_time_ms);
}

}  // namespace video_coding
}  // namespace webrtc
