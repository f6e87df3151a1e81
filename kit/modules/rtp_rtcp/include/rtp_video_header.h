#ifndef MODULES_RTP_RTCP_INCLUDE_RTP_VIDEO_HEADER_H_
#define MODULES_RTP_RTCP_INCLUDE_RTP_VIDEO_HEADER_H_

#include <cstdint>

#include "api/video/video_codec_type.h"
#include "api/video/video_content_type.h"
#include "api/video/video_frame_type.h"
#include "api/video/video_rotation.h"
#include "modules/video_coding/codecs/h264/include/h264_globals.h"
#include "modules/video_coding/codecs/vp8/include/vp8_globals.h"

namespace webrtc {

// What the packetizer is told and the depacketizer learns about the frame
// a video packet belongs to. Only the member of |codec| is meaningful.
struct RTPVideoHeader {
  VideoFrameType frame_type = VideoFrameType::kEmptyFrame;
  uint16_t width = 0;
  uint16_t height = 0;
  VideoRotation rotation = kVideoRotation_0;
  VideoContentType content_type = VideoContentType::UNSPECIFIED;
  bool is_first_packet_in_frame = false;
  bool is_last_packet_in_frame = false;
  uint8_t simulcastIdx = 0;
  VideoCodecType codec = kVideoCodecGeneric;

  RTPVideoHeaderH264 h264;
  RTPVideoHeaderVP8 vp8;
};

}  // namespace webrtc

#endif  // MODULES_RTP_RTCP_INCLUDE_RTP_VIDEO_HEADER_H_
