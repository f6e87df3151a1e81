/*
 * Copies a frame's timing and rotation from the raw picture to the encoded image, and from an
 * encoded image back to the decoded picture. The caller owns the encoded image, which must not be
 * null.
 */
#include "modules/video_coding/utility/coded_frame_metadata.h"

namespace webrtc {

void FillEncodedImageMetadata(const VideoFrame& input,
                              VideoCodecMode mode,
                              int encoded_width,
                              int encoded_height,
                              bool key_frame,
                              EncodedImage* image) {
  image->_encodedWidth = encoded_width;
  image->_encodedHeight = encoded_height;
  image->SetTimestamp(input.timestamp());
  image->ntp_time_ms_ = input.ntp_time_ms();
  // The capture time comes from the frame's render time; MakeDecodedFrame hands it back through
  // set_timestamp_ms.
  image->capture_time_ms_ = input.render_time_ms();
  image->rotation_ = input.rotation();
  // Every mode but screen sharing gives UNSPECIFIED.
  image->content_type_ = mode == VideoCodecMode::kScreensharing
                             ? VideoContentType::SCREENSHARE
                             : VideoContentType::UNSPECIFIED;
  image->_frameType = key_frame ? VideoFrameType::kVideoFrameKey
                                : VideoFrameType::kVideoFrameDelta;
  image->_completeFrame = true;
}

VideoFrame MakeDecodedFrame(const rtc::scoped_refptr<VideoFrameBuffer>& buffer,
                            const EncodedImage& input) {
  return VideoFrame::Builder()
      .set_video_frame_buffer(buffer)
      .set_timestamp_rtp(input.Timestamp())
      .set_timestamp_ms(input.capture_time_ms_)
      .set_ntp_time_ms(input.ntp_time_ms_)
      .set_rotation(input.rotation_)
      .build();
}

}  // namespace webrtc
