#ifndef BENCH_MEDIA_MOVING_PICTURE_H_
#define BENCH_MEDIA_MOVING_PICTURE_H_

#include "api/scoped_refptr.h"
#include "api/video/i420_buffer.h"

namespace webrtc {

// A grey texture, (x ^ y) & 255, that moves by the same step on every
// frame (3 pixels left and 2 down), so the encoder has work to do on each
// one and the motion never jumps: frame `index` shows the texture at
// ((x + 3 * index) ^ (y - 2 * index)) & 255 for any index. The texture
// repeats every 256 pixels, so each frame is a window into one picture
// 256 pixels larger each way, and frames cost no drawing.
class MovingPicture {
 public:
  static constexpr int kStepX = 3;
  static constexpr int kStepY = -2;
  static constexpr int kPeriod = 256;

  MovingPicture(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  // Shares the texture, which stays unchanged.
  rtc::scoped_refptr<I420BufferInterface> Frame(int index) const;

 private:
  const int width_;
  const int height_;
  const rtc::scoped_refptr<I420Buffer> texture_;
};

}  // namespace webrtc

#endif  // BENCH_MEDIA_MOVING_PICTURE_H_
