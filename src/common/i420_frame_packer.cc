#include "src/common/i420_frame_packer.h"

#include "libyuv/convert.h"

namespace zelvo {
namespace {

bool LiesPacked(const uint8_t* data_y,
                int stride_y,
                const uint8_t* data_u,
                int stride_u,
                const uint8_t* data_v,
                int stride_v,
                int width,
                int height) {
  const int chroma_width = (width + 1) / 2;
  const int chroma_height = (height + 1) / 2;
  return stride_y == width && stride_u == chroma_width &&
         stride_v == chroma_width &&
         data_u == data_y + static_cast<size_t>(width) * height &&
         data_v == data_u + static_cast<size_t>(chroma_width) * chroma_height;
}

}  // namespace

I420FramePacker::I420FramePacker() = default;

I420FramePacker::~I420FramePacker() = default;

size_t I420FramePacker::PackedSize(int width, int height) {
  if (width <= 0 || height <= 0)
    return 0;
  const size_t chroma =
      static_cast<size_t>((width + 1) / 2) * ((height + 1) / 2);
  return static_cast<size_t>(width) * height + 2 * chroma;
}

rtc::ArrayView<const uint8_t> I420FramePacker::Pack(const uint8_t* data_y,
                                                    int stride_y,
                                                    const uint8_t* data_u,
                                                    int stride_u,
                                                    const uint8_t* data_v,
                                                    int stride_v,
                                                    int width,
                                                    int height) {
  const int chroma_width = (width + 1) / 2;
  if (!data_y || !data_u || !data_v || width <= 0 || height <= 0 ||
      stride_y < width || stride_u < chroma_width || stride_v < chroma_width) {
    return rtc::ArrayView<const uint8_t>();
  }
  const size_t size = PackedSize(width, height);
  if (LiesPacked(data_y, stride_y, data_u, stride_u, data_v, stride_v, width,
                 height)) {
    return rtc::ArrayView<const uint8_t>(data_y, size);
  }
  buffer_.resize(size);
  uint8_t* packed_y = buffer_.data();
  uint8_t* packed_u = packed_y + static_cast<size_t>(width) * height;
  uint8_t* packed_v =
      packed_u + static_cast<size_t>(chroma_width) * ((height + 1) / 2);
  libyuv::I420Copy(data_y, stride_y, data_u, stride_u, data_v, stride_v,
                   packed_y, width, packed_u, chroma_width, packed_v,
                   chroma_width, width, height);
  return rtc::ArrayView<const uint8_t>(buffer_.data(), size);
}

}  // namespace zelvo
