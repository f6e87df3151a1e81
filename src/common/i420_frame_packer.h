#ifndef SRC_COMMON_I420_FRAME_PACKER_H_
#define SRC_COMMON_I420_FRAME_PACKER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "api/array_view.h"

namespace zelvo {

// Gives an I420 picture as the one packed block that ZVVideoFrameListener
// receives: the Y plane, then U, then V, rows without padding, the chroma
// planes (width + 1) / 2 by (height + 1) / 2. Kit frame buffers may pad their
// rows and keep their planes apart, so handing the Y pointer on with a
// width x height x 3 / 2 size would read past the planes.
class I420FramePacker {
 public:
  I420FramePacker();
  I420FramePacker(const I420FramePacker&) = delete;
  I420FramePacker& operator=(const I420FramePacker&) = delete;
  ~I420FramePacker();

  // Bytes of the packed picture; 0 when a dimension is not positive.
  static size_t PackedSize(int width, int height);

  // The packed picture: the caller's planes themselves when they already
  // lie packed in one block, else a copy in this packer's buffer, valid until
  // the next call. Empty for a null plane, a dimension that is not positive
  // or a stride shorter than its row.
  rtc::ArrayView<const uint8_t> Pack(const uint8_t* data_y,
                                     int stride_y,
                                     const uint8_t* data_u,
                                     int stride_u,
                                     const uint8_t* data_v,
                                     int stride_v,
                                     int width,
                                     int height);

 private:
  std::vector<uint8_t> buffer_;
};

}  // namespace zelvo

#endif  // SRC_COMMON_I420_FRAME_PACKER_H_
