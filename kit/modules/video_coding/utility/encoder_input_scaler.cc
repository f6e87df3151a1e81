/*
 * Converts a frame to I420 and returns it unscaled when the size already fits, else scales it into
 * a buffer kept between calls.
 */
#include "modules/video_coding/utility/encoder_input_scaler.h"

namespace webrtc {

rtc::scoped_refptr<I420BufferInterface>
EncoderInputScaler::Scale(const VideoFrame& frame, int width, int height) {
  rtc::scoped_refptr<I420BufferInterface> input =
      frame.video_frame_buffer()->ToI420();
  if (input == nullptr)
    return nullptr;
  if (input->width() == width && input->height() == height)
    return input;
  // Allocated again only when the requested size changes.
  if (scaled_ == nullptr || scaled_->width() != width ||
      scaled_->height() != height) {
    scaled_ = I420Buffer::Create(width, height);
  }
  scaled_->CropAndScaleFrom(*input);
  return scaled_;
}

void EncoderInputScaler::Reset() {
  scaled_ = nullptr;
}

}  // namespace webrtc
