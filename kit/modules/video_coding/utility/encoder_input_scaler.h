#ifndef MODULES_VIDEO_CODING_UTILITY_ENCODER_INPUT_SCALER_H_
#define MODULES_VIDEO_CODING_UTILITY_ENCODER_INPUT_SCALER_H_

#include "api/scoped_refptr.h"
#include "api/video/i420_buffer.h"
#include "api/video/video_frame.h"

namespace webrtc {

// Brings an encoder's input to the configured size (cropped centred to the
// aspect ratio, then scaled). The scaled picture is reused between frames:
// only the encoder reads it, synchronously.
class EncoderInputScaler {
 public:
  // Null when the frame's buffer cannot convert to I420.
  rtc::scoped_refptr<I420BufferInterface> Scale(const VideoFrame& frame,
                                                int width,
                                                int height);
  void Reset();

 private:
  rtc::scoped_refptr<I420Buffer> scaled_;
};

}  // namespace webrtc

#endif  // MODULES_VIDEO_CODING_UTILITY_ENCODER_INPUT_SCALER_H_
