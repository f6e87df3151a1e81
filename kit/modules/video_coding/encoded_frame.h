#ifndef MODULES_VIDEO_CODING_ENCODED_FRAME_H_
#define MODULES_VIDEO_CODING_ENCODED_FRAME_H_

#include <cstdint>
#include <vector>

#include "api/video/encoded_image.h"
#include "api/video/video_codec_type.h"
#include "modules/video_coding/codecs/vp8/include/vp8_globals.h"

namespace webrtc {
namespace video_coding {

// A frame reassembled from RTP packets, owning its bytes (with the decoder
// padding). Sequence numbers are unwrapped (64-bit, never repeat).
class EncodedFrame : public EncodedImage {
 public:
  bool is_keyframe() const {
    return _frameType == VideoFrameType::kVideoFrameKey;
  }

  VideoCodecType codec_type = kVideoCodecGeneric;
  int payload_type = -1;
  int64_t first_seq_num = 0;
  int64_t last_seq_num = 0;
  size_t num_packets = 0;
  // Arrival of the first and the last packet.
  int64_t first_packet_received_ms = 0;
  int64_t last_packet_received_ms = 0;
  // Some packet of it came by retransmission: its arrival says nothing
  // about the network's jitter.
  bool retransmitted = false;
  // The descriptor of a VP8 frame (its first packet's).
  RTPVideoHeaderVP8 vp8;

  // Set by the reference finder: the frame's place in decoding order and
  // the frames it needs decoded first.
  int64_t id = -1;
  std::vector<int64_t> references;
};

}  // namespace video_coding
}  // namespace webrtc

#endif  // MODULES_VIDEO_CODING_ENCODED_FRAME_H_
