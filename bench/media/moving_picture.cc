#include "bench/media/moving_picture.h"

namespace webrtc {

rtc::scoped_refptr<I420Buffer> MakeMovingPicture(int width,
                                                 int height,
                                                 int index) {
  rtc::scoped_refptr<I420Buffer> buffer = I420Buffer::Create(width, height);
  I420Buffer::SetBlack(buffer.get());
  for (int y = 0; y < height; ++y) {
    uint8_t* row = buffer->MutableDataY() + y * buffer->StrideY();
    for (int x = 0; x < width; ++x)
      row[x] = static_cast<uint8_t>((x + 3 * index) ^ (y - 2 * index));
  }
  return buffer;
}

}  // namespace webrtc
