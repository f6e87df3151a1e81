/*
 * Gives each frame an id and at most one reference, using either sequence numbers or VP8 picture
 * ids. Both paths first let Rebase settle the shared offset, then add it to id and reference
 * alike, while the stored history stays in raw, unshifted numbers. The picture path also records
 * each picture it sees, so that later frames can look back. References are set once and not
 * revisited, so padding has to be reported before the frame that follows it.
 */
#include "modules/video_coding/rtp_frame_reference_finder.h"

namespace webrtc {
namespace video_coding {
namespace {

// How far back a key frame must sort to be taken for a restart of the
// sender's numbering rather than a late one.
constexpr int64_t kRestartSequenceGap = 1000;
constexpr int64_t kRestartPictureGap = 100;
// How much history is kept for late frames and padding.
constexpr int64_t kMaxSequenceHistory = 10000;
constexpr int64_t kMaxPictureHistory = 1000;
// The longest walk back over pictures of higher layers.
constexpr int kMaxPictureWalk = 64;

// The candidate of |value| (|bits| wide) nearest to |last|.
int64_t UnwrapNear(const absl::optional<int64_t>& last,
                   uint32_t value,
                   int bits) {
  const int64_t modulus = int64_t{1} << bits;
  if (!last)
    return (int64_t{1} << 32) + value;
  // For 15 bits, a last value whose low bits are 32767 followed by 0 gives -32767, then +1 after
  // adding the modulus: one step forward. A difference of half the range or more counts as
  // backwards.
  int64_t delta = (static_cast<int64_t>(value) - *last) % modulus;
  if (delta < 0)
    delta += modulus;
  if (delta >= modulus / 2)
    delta -= modulus;
  return *last + delta;
}

}  // namespace

RtpFrameReferenceFinder::RtpFrameReferenceFinder() = default;
RtpFrameReferenceFinder::~RtpFrameReferenceFinder() = default;

void RtpFrameReferenceFinder::ManageFrame(EncodedFrame* frame) {
  frame->references.clear();
  if (frame->codec_type == kVideoCodecVP8 &&
      frame->vp8.pictureId != kNoPictureId) {
    ManageByPictureId(frame);
  } else {
    ManageBySequence(frame);
  }
  if (!last_id_ || frame->id > *last_id_)
    last_id_ = frame->id;
}

void RtpFrameReferenceFinder::PaddingReceived(int64_t seq_num) {
  padding_.insert(seq_num);
  // The insert above guarantees that rbegin() exists; a number too far behind the newest is erased
  // again at once.
  padding_.erase(padding_.begin(), padding_.lower_bound(*padding_.rbegin() -
                                                        kMaxSequenceHistory));
}

void RtpFrameReferenceFinder::Rebase(Naming naming,
                                     int64_t raw_id,
                                     bool key_frame) {
  const int64_t gap =
      naming == Naming::kPictureId ? kRestartPictureGap : kRestartSequenceGap;
  // With last id 500 and a raw id of 120 in the new naming, the offset becomes 381 and the frame
  // gets 501. The very first frame has no last id and keeps its raw number. Within one naming,
  // only a key frame can move the offset: for picture ids, one landing at 399 does, one at 400
  // passes as late.
  if (naming != naming_) {
    naming_ = naming;
    offset_ = last_id_ ? *last_id_ + 1 - raw_id : 0;
  } else if (key_frame && last_id_ && raw_id + offset_ < *last_id_ - gap) {
    offset_ = *last_id_ + 1 - raw_id;
  }
}

void RtpFrameReferenceFinder::ManageBySequence(EncodedFrame* frame) {
  Rebase(Naming::kSequence, frame->last_seq_num, frame->is_keyframe());
  frame->id = frame->last_seq_num + offset_;
  if (frame->is_keyframe())
    return;
  // The walk runs on raw numbers, as |padding_| holds them: a frame starting at 20 after padding
  // 18 and 19 refers to 17. The offset comes last.
  int64_t previous = frame->first_seq_num - 1;
  while (padding_.count(previous) > 0)
    --previous;
  frame->references.push_back(previous + offset_);
}

void RtpFrameReferenceFinder::ManageByPictureId(EncodedFrame* frame) {
  const int64_t picture = UnwrapNear(
      last_picture_id_, static_cast<uint16_t>(frame->vp8.pictureId), 15);
  if (!last_picture_id_ || picture > *last_picture_id_)
    last_picture_id_ = picture;
  Rebase(Naming::kPictureId, picture, frame->is_keyframe());
  frame->id = picture + offset_;

  const RTPVideoHeaderVP8& vp8 = frame->vp8;
  const bool layered =
      vp8.temporalIdx != kNoTemporalIdxVp8 && vp8.tl0PicIdx != kNoTl0PicIdx;
  // Without layer information every picture counts as layer 0, so the walk below stops at the
  // nearest earlier one not marked non-reference.
  const uint8_t temporal_idx = layered ? vp8.temporalIdx : 0;
  absl::optional<int64_t> tl0;
  if (layered) {
    tl0 = UnwrapNear(last_tl0_, static_cast<uint8_t>(vp8.tl0PicIdx), 8);
    if (!last_tl0_ || *tl0 > *last_tl0_)
      last_tl0_ = tl0;
    if (temporal_idx == 0)
      tl0_pictures_[*tl0] = picture;
  }
  pictures_[picture] = Picture{temporal_idx, vp8.nonReference};

  if (frame->is_keyframe()) {
    // The key frame's own entries stay, as the base for the frames after it.
    Forget(picture);
    return;
  }
  absl::optional<int64_t> reference;
  if (layered && (temporal_idx == 0 || vp8.layerSync)) {
    // Layer 0 builds on the previous layer-0 picture, a layer sync on the
    // layer-0 picture it follows.
    auto base = tl0_pictures_.find(temporal_idx == 0 ? *tl0 - 1 : *tl0);
    // For a late frame the recorded base may be a newer picture; a reference must point backwards,
    // so the walk decides instead.
    if (base != tl0_pictures_.end() && base->second < picture)
      reference = base->second;
    else
      reference = NewestUsablePicture(picture, 0);
  } else {
    reference = NewestUsablePicture(picture, temporal_idx);
  }
  frame->references.push_back(*reference + offset_);
  Forget(picture - kMaxPictureHistory);
}

int64_t RtpFrameReferenceFinder::NewestUsablePicture(
    int64_t picture,
    uint8_t temporal_idx) const {
  // For picture 10 in layer 1, with 9 in layer 2, 8 non-reference and 7 in layer 0, the result is
  // 7; had 8 never been seen, it would be 8. After 64 skipped pictures the next one down is
  // returned unchecked.
  int64_t candidate = picture - 1;
  for (int step = 0; step < kMaxPictureWalk; ++step, --candidate) {
    auto it = pictures_.find(candidate);
    if (it == pictures_.end())
      return candidate;
    if (!it->second.non_reference && it->second.temporal_idx <= temporal_idx)
      return candidate;
  }
  return candidate;
}

void RtpFrameReferenceFinder::Forget(int64_t below_picture) {
  pictures_.erase(pictures_.begin(), pictures_.lower_bound(below_picture));
  // This map is keyed by TL0PICIDX, not by picture, so the whole of it is scanned.
  for (auto it = tl0_pictures_.begin(); it != tl0_pictures_.end();) {
    if (it->second < below_picture)
      it = tl0_pictures_.erase(it);
    else
      ++it;
  }
}

}  // namespace video_coding
}  // namespace webrtc
