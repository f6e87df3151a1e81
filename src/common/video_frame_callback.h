#ifndef SRC_COMMON_VIDEO_FRAME_CALLBACK_H_
#define SRC_COMMON_VIDEO_FRAME_CALLBACK_H_

#include <cstdint>
#include <string>

namespace webrtc {
class VideoFrame;
}  // namespace webrtc

namespace zelvo {

// A target of video frames: the local preview renderer, the video source that
// feeds the encoder, or the renderer of a remote track. Called on the thread
// that delivers the frame.
class VideoFrameCallback {
 public:
  // Whether a frame of this size and capture time is to be delivered, and if
  // so at which size and crop. Renderers answer true and leave the outputs.
  virtual bool AdaptFrame(const std::string& id,
                          int width,
                          int height,
                          int64_t time_us,
                          int* adapted_width,
                          int* adapted_height,
                          int* crop_width,
                          int* crop_height,
                          int* crop_x,
                          int* crop_y) = 0;
  virtual void OnVideoFrame(const std::string& id,
                            const webrtc::VideoFrame& frame) = 0;
  virtual ~VideoFrameCallback() = default;
};

}  // namespace zelvo

#endif  // SRC_COMMON_VIDEO_FRAME_CALLBACK_H_
