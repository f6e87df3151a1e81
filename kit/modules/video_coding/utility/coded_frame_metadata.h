#ifndef MODULES_VIDEO_CODING_UTILITY_CODED_FRAME_METADATA_H_
#define MODULES_VIDEO_CODING_UTILITY_CODED_FRAME_METADATA_H_

#include "api/scoped_refptr.h"
#include "api/video/encoded_image.h"
#include "api/video/video_frame.h"
#include "api/video/video_frame_buffer.h"
#include "api/video_codecs/video_codec.h"

namespace webrtc {

// Carries the input frame's timing, rotation and content type onto an
// encoder's output, with the encoded size and frame type.
void FillEncodedImageMetadata(const VideoFrame& input,
                              VideoCodecMode mode,
                              int encoded_width,
                              int encoded_height,
                              bool key_frame,
                              EncodedImage* image);

// A decoded picture with the timing and rotation of the frame it came from.
VideoFrame MakeDecodedFrame(const rtc::scoped_refptr<VideoFrameBuffer>& buffer,
                            const EncodedImage& input);

}  // namespace webrtc

#endif  // MODULES_VIDEO_CODING_UTILITY_CODED_FRAME_METADATA_H_
