#ifndef MODULES_VIDEO_CODING_RTP_FRAME_REFERENCE_FINDER_H_
#define MODULES_VIDEO_CODING_RTP_FRAME_REFERENCE_FINDER_H_

#include <cstdint>
#include <map>
#include <set>

#include "absl/types/optional.h"
#include "modules/video_coding/encoded_frame.h"

namespace webrtc {
namespace video_coding {

// Names each complete frame (EncodedFrame::id, growing in decoding order)
// and the frames it refers to (EncodedFrame::references), so that a frame
// can be decoded as soon as those are, whatever else is still missing.
// - VP8 with a picture id: named by it. A frame refers to the newest
//   earlier picture it may use: the previous layer-0 picture for layer 0
//   (by TL0PICIDX), the layer-0 picture of its TL0PICIDX for a layer sync,
//   else the newest earlier picture of its layer or below that is not a
//   non-reference frame. A picture never seen could be anything, so the
//   walk back stops there and the frame waits for it.
// - Everything else: named by its last sequence number, referring to the
//   frame that ends right before its first packet (padding skipped).
// Key frames refer to nothing. A switch between the two namings, or a key
// frame that would sort before what came earlier (a sender restart),
// moves the names on so that they keep growing. One thread.
class RtpFrameReferenceFinder {
 public:
  RtpFrameReferenceFinder();
  ~RtpFrameReferenceFinder();

  void ManageFrame(EncodedFrame* frame);
  // A padding packet (no media) took |seq_num| (unwrapped).
  void PaddingReceived(int64_t seq_num);

 private:
  enum class Naming { kNone, kSequence, kPictureId };
  struct Picture {
    uint8_t temporal_idx = 0;
    bool non_reference = false;
  };

  void ManageBySequence(EncodedFrame* frame);
  void ManageByPictureId(EncodedFrame* frame);
  int64_t NewestUsablePicture(int64_t picture, uint8_t temporal_idx) const;
  // Makes |raw_id| (in the naming about to be used) come after the last
  // id handed out.
  void Rebase(Naming naming, int64_t raw_id, bool key_frame);
  void Forget(int64_t below_picture);

  Naming naming_ = Naming::kNone;
  int64_t offset_ = 0;
  absl::optional<int64_t> last_id_;

  std::set<int64_t> padding_;

  absl::optional<int64_t> last_picture_id_;
  absl::optional<int64_t> last_tl0_;
  std::map<int64_t, Picture> pictures_;
  std::map<int64_t, int64_t> tl0_pictures_;  // TL0PICIDX -> picture id
};

}  // namespace video_coding
}  // namespace webrtc

#endif  // MODULES_VIDEO_CODING_RTP_FRAME_REFERENCE_FINDER_H_
