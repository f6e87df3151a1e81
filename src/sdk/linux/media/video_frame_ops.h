#ifndef SRC_SDK_LINUX_MEDIA_VIDEO_FRAME_OPS_H_
#define SRC_SDK_LINUX_MEDIA_VIDEO_FRAME_OPS_H_

#include "api/scoped_refptr.h"
#include "api/video/video_frame_buffer.h"
#include "src/common/video_capture_interface.h"

namespace zelvo {

// The picture operations that capturers and renderers apply to I420 frames.
// Each returns a new buffer and sets `*ok` to 1, or returns the source
// unchanged and sets `*ok` to 0.
class VideoFrameOps {
 public:
  using Buffer = rtc::scoped_refptr<webrtc::I420BufferInterface>;

  // Whether the crop rectangle (x, y, width, height) may be taken from a
  // frame_width x frame_height picture: inside it, sides of at least 4 and
  // multiples of 4.
  static bool CropFits(int x,
                       int y,
                       int width,
                       int height,
                       int frame_width,
                       int frame_height);
  // Whether a scale target is usable: each side above 4 and a multiple of 4.
  static bool ScaleFits(int width, int height);

  static Buffer CropFrame(const Buffer& source,
                          int x,
                          int y,
                          int width,
                          int height,
                          int* ok);
  static Buffer ScaleFrame(const Buffer& source,
                           int width,
                           int height,
                           int* ok);
  // Mirrors left to right.
  static Buffer MirrorFrame(const Buffer& source, int* ok);
  // The renderers' mirror: the same left-to-right turn.
  static Buffer MirrorRenderFrame(const Buffer& source, int* ok);
  // Turns the picture clockwise by 0, 90, 180 or 270 degrees.
  static Buffer RotateFrame(const Buffer& source, int degrees);

  // The capturers' steps in their order: crop when the rectangle fits the
  // frame, then scale when the target is usable, then mirror when asked.
  static Buffer Process(const Buffer& source,
                        const VideoCaptureInterface::FrameProcessing& steps);
};

}  // namespace zelvo

#endif  // SRC_SDK_LINUX_MEDIA_VIDEO_FRAME_OPS_H_
