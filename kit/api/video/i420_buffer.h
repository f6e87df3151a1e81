#ifndef API_VIDEO_I420_BUFFER_H_
#define API_VIDEO_I420_BUFFER_H_

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "api/scoped_refptr.h"
#include "api/video/video_frame_buffer.h"
#include "api/video/video_rotation.h"

namespace webrtc {

// An I420 picture in one 64-byte aligned allocation: the Y plane, then U,
// then V, each plane starting right after the previous one (so the three
// planes together form one contiguous I420 block when strides are minimal).
class I420Buffer : public I420BufferInterface {
 public:
  static rtc::scoped_refptr<I420Buffer> Create(int width, int height);
  static rtc::scoped_refptr<I420Buffer> Create(int width,
                                               int height,
                                               int stride_y,
                                               int stride_u,
                                               int stride_v);

  static rtc::scoped_refptr<I420Buffer> Copy(const I420BufferInterface& source);
  static rtc::scoped_refptr<I420Buffer> Copy(int width,
                                             int height,
                                             const uint8_t* data_y,
                                             int stride_y,
                                             const uint8_t* data_u,
                                             int stride_u,
                                             const uint8_t* data_v,
                                             int stride_v);

  // A new buffer holding |source| turned by |rotation| (clockwise).
  static rtc::scoped_refptr<I420Buffer> Rotate(
      const I420BufferInterface& source,
      VideoRotation rotation);

  static void SetBlack(I420Buffer* buffer);

  // Sets every byte of the allocation, padding included, to zero, so that
  // encoders reading past the visible picture see defined memory.
  void InitializeData();

  int width() const override;
  int height() const override;
  const uint8_t* DataY() const override;
  const uint8_t* DataU() const override;
  const uint8_t* DataV() const override;
  int StrideY() const override;
  int StrideU() const override;
  int StrideV() const override;

  uint8_t* MutableDataY();
  uint8_t* MutableDataU();
  uint8_t* MutableDataV();

  // Scales the crop rectangle of |source| to this buffer's size.
  void CropAndScaleFrom(const I420BufferInterface& source,
                        int offset_x,
                        int offset_y,
                        int crop_width,
                        int crop_height);
  // Crops |source| centred to this buffer's aspect ratio, then scales.
  void CropAndScaleFrom(const I420BufferInterface& source);
  void ScaleFrom(const I420BufferInterface& source);

 protected:
  I420Buffer(int width, int height);
  I420Buffer(int width, int height, int stride_y, int stride_u, int stride_v);
  ~I420Buffer() override;

 private:
  struct AlignedFree {
    void operator()(uint8_t* data) const { std::free(data); }
  };

  const int width_;
  const int height_;
  const int stride_y_;
  const int stride_u_;
  const int stride_v_;
  const std::unique_ptr<uint8_t, AlignedFree> data_;
};

}  // namespace webrtc

#endif  // API_VIDEO_I420_BUFFER_H_
