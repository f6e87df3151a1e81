#include "api/video/i420_buffer.h"

#include <string.h>

#include <algorithm>

#include "libyuv/convert.h"
#include "libyuv/planar_functions.h"
#include "libyuv/rotate.h"
#include "libyuv/scale.h"
#include "rtc_base/checks.h"
#include "rtc_base/ref_counted_object.h"

namespace webrtc {
namespace {

constexpr size_t kBufferAlignment = 64;

size_t AllocationSize(int height, int stride_y, int stride_u, int stride_v) {
  const size_t chroma_height = (height + 1) / 2;
  return static_cast<size_t>(stride_y) * height +
         (static_cast<size_t>(stride_u) + stride_v) * chroma_height;
}

uint8_t* AllocatePlanes(size_t size) {
  void* memory = nullptr;
  // posix_memalign rejects a zero size on some libcs; keep one byte.
  if (posix_memalign(&memory, kBufferAlignment, std::max<size_t>(size, 1)) !=
      0) {
    return nullptr;
  }
  return static_cast<uint8_t*>(memory);
}

}  // namespace

I420Buffer::I420Buffer(int width, int height)
    : I420Buffer(width, height, width, (width + 1) / 2, (width + 1) / 2) {}

I420Buffer::I420Buffer(int width,
                       int height,
                       int stride_y,
                       int stride_u,
                       int stride_v)
    : width_(width),
      height_(height),
      stride_y_(stride_y),
      stride_u_(stride_u),
      stride_v_(stride_v),
      data_(AllocatePlanes(
          AllocationSize(height, stride_y, stride_u, stride_v))) {
  RTC_CHECK(width > 0 && height > 0);
  RTC_CHECK(stride_y >= width);
  RTC_CHECK(stride_u >= (width + 1) / 2);
  RTC_CHECK(stride_v >= (width + 1) / 2);
  RTC_CHECK(data_ != nullptr);
}

I420Buffer::~I420Buffer() = default;

rtc::scoped_refptr<I420Buffer> I420Buffer::Create(int width, int height) {
  return new rtc::RefCountedObject<I420Buffer>(width, height);
}

rtc::scoped_refptr<I420Buffer> I420Buffer::Create(int width,
                                                  int height,
                                                  int stride_y,
                                                  int stride_u,
                                                  int stride_v) {
  return new rtc::RefCountedObject<I420Buffer>(width, height, stride_y,
                                               stride_u, stride_v);
}

rtc::scoped_refptr<I420Buffer> I420Buffer::Copy(
    const I420BufferInterface& source) {
  return Copy(source.width(), source.height(), source.DataY(), source.StrideY(),
              source.DataU(), source.StrideU(), source.DataV(),
              source.StrideV());
}

rtc::scoped_refptr<I420Buffer> I420Buffer::Copy(int width,
                                                int height,
                                                const uint8_t* data_y,
                                                int stride_y,
                                                const uint8_t* data_u,
                                                int stride_u,
                                                const uint8_t* data_v,
                                                int stride_v) {
  rtc::scoped_refptr<I420Buffer> buffer = Create(width, height);
  RTC_CHECK(libyuv::I420Copy(data_y, stride_y, data_u, stride_u, data_v,
                             stride_v, buffer->MutableDataY(),
                             buffer->StrideY(), buffer->MutableDataU(),
                             buffer->StrideU(), buffer->MutableDataV(),
                             buffer->StrideV(), width, height) == 0);
  return buffer;
}

rtc::scoped_refptr<I420Buffer> I420Buffer::Rotate(
    const I420BufferInterface& source,
    VideoRotation rotation) {
  int rotated_width = source.width();
  int rotated_height = source.height();
  if (rotation == kVideoRotation_90 || rotation == kVideoRotation_270)
    std::swap(rotated_width, rotated_height);
  rtc::scoped_refptr<I420Buffer> buffer = Create(rotated_width, rotated_height);
  RTC_CHECK(
      libyuv::I420Rotate(
          source.DataY(), source.StrideY(), source.DataU(), source.StrideU(),
          source.DataV(), source.StrideV(), buffer->MutableDataY(),
          buffer->StrideY(), buffer->MutableDataU(), buffer->StrideU(),
          buffer->MutableDataV(), buffer->StrideV(), source.width(),
          source.height(), static_cast<libyuv::RotationMode>(rotation)) == 0);
  return buffer;
}

void I420Buffer::SetBlack(I420Buffer* buffer) {
  RTC_CHECK(libyuv::I420Rect(buffer->MutableDataY(), buffer->StrideY(),
                             buffer->MutableDataU(), buffer->StrideU(),
                             buffer->MutableDataV(), buffer->StrideV(), 0, 0,
                             buffer->width(), buffer->height(), 0, 128,
                             128) == 0);
}

void I420Buffer::InitializeData() {
  memset(data_.get(), 0,
         AllocationSize(height_, stride_y_, stride_u_, stride_v_));
}

int I420Buffer::width() const {
  return width_;
}

int I420Buffer::height() const {
  return height_;
}

const uint8_t* I420Buffer::DataY() const {
  return data_.get();
}

const uint8_t* I420Buffer::DataU() const {
  return data_.get() + static_cast<size_t>(stride_y_) * height_;
}

const uint8_t* I420Buffer::DataV() const {
  return DataU() + static_cast<size_t>(stride_u_) * ((height_ + 1) / 2);
}

int I420Buffer::StrideY() const {
  return stride_y_;
}

int I420Buffer::StrideU() const {
  return stride_u_;
}

int I420Buffer::StrideV() const {
  return stride_v_;
}

uint8_t* I420Buffer::MutableDataY() {
  return const_cast<uint8_t*>(DataY());
}

uint8_t* I420Buffer::MutableDataU() {
  return const_cast<uint8_t*>(DataU());
}

uint8_t* I420Buffer::MutableDataV() {
  return const_cast<uint8_t*>(DataV());
}

void I420Buffer::CropAndScaleFrom(const I420BufferInterface& source,
                                  int offset_x,
                                  int offset_y,
                                  int crop_width,
                                  int crop_height) {
  RTC_CHECK(crop_width > 0 && crop_height > 0);
  RTC_CHECK(offset_x >= 0 && offset_y >= 0);
  RTC_CHECK(offset_x + crop_width <= source.width());
  RTC_CHECK(offset_y + crop_height <= source.height());
  // Chroma samples cover two luma samples; keep the crop origin on them.
  offset_x &= ~1;
  offset_y &= ~1;
  const uint8_t* y_plane =
      source.DataY() + source.StrideY() * offset_y + offset_x;
  const uint8_t* u_plane =
      source.DataU() + source.StrideU() * (offset_y / 2) + offset_x / 2;
  const uint8_t* v_plane =
      source.DataV() + source.StrideV() * (offset_y / 2) + offset_x / 2;
  RTC_CHECK(libyuv::I420Scale(
                y_plane, source.StrideY(), u_plane, source.StrideU(), v_plane,
                source.StrideV(), crop_width, crop_height, MutableDataY(),
                StrideY(), MutableDataU(), StrideU(), MutableDataV(), StrideV(),
                width(), height(), libyuv::kFilterBox) == 0);
}

void I420Buffer::CropAndScaleFrom(const I420BufferInterface& source) {
  const int crop_width =
      height() > 0
          ? std::min(source.width(), width() * source.height() / height())
          : source.width();
  const int crop_height =
      width() > 0
          ? std::min(source.height(), height() * source.width() / width())
          : source.height();
  CropAndScaleFrom(source, (source.width() - crop_width) / 2,
                   (source.height() - crop_height) / 2, crop_width,
                   crop_height);
}

void I420Buffer::ScaleFrom(const I420BufferInterface& source) {
  CropAndScaleFrom(source, 0, 0, source.width(), source.height());
}

}  // namespace webrtc
