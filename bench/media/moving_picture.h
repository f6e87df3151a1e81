#ifndef BENCH_MEDIA_MOVING_PICTURE_H_
#define BENCH_MEDIA_MOVING_PICTURE_H_

#include "api/scoped_refptr.h"
#include "api/video/i420_buffer.h"

namespace webrtc {

// A grey texture that moves with `index`, so the encoder has work to do on
// every frame.
rtc::scoped_refptr<I420Buffer> MakeMovingPicture(int width,
                                                 int height,
                                                 int index);

}  // namespace webrtc

#endif  // BENCH_MEDIA_MOVING_PICTURE_H_
