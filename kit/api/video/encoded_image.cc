#include "api/video/encoded_image.h"

#include <string.h>

#include "rtc_base/checks.h"

namespace webrtc {
namespace {
constexpr size_t kDecoderPaddingBytes = 64;
}  // namespace

size_t EncodedImage::GetBufferPaddingBytes(VideoCodecType codec_type) {
  return codec_type == kVideoCodecH264 ? kDecoderPaddingBytes : 0;
}

EncodedImage::EncodedImage() = default;

EncodedImage::EncodedImage(uint8_t* buffer, size_t size, size_t capacity)
    : buffer_(buffer), size_(size), capacity_(capacity) {
  RTC_CHECK(size <= capacity);
}

EncodedImage::EncodedImage(const EncodedImage&) = default;
EncodedImage::EncodedImage(EncodedImage&&) = default;
EncodedImage& EncodedImage::operator=(const EncodedImage&) = default;
EncodedImage& EncodedImage::operator=(EncodedImage&&) = default;
EncodedImage::~EncodedImage() = default;

void EncodedImage::SetEncodeTime(int64_t encode_start_ms,
                                 int64_t encode_finish_ms) {
  timing_.encode_start_ms = encode_start_ms;
  timing_.encode_finish_ms = encode_finish_ms;
}

void EncodedImage::set_size(size_t size) {
  RTC_CHECK(size <= capacity_);
  size_ = size;
}

void EncodedImage::set_buffer(uint8_t* buffer, size_t capacity) {
  owned_.reset();
  buffer_ = buffer;
  capacity_ = capacity;
  size_ = 0;
}

void EncodedImage::Allocate(size_t capacity) {
  owned_ =
      std::make_shared<std::vector<uint8_t>>(capacity + kDecoderPaddingBytes);
  buffer_ = owned_->data();
  capacity_ = capacity;
  size_ = 0;
}

void EncodedImage::SetEncodedData(const uint8_t* data, size_t size) {
  Allocate(size);
  if (size > 0)
    memcpy(buffer_, data, size);
  size_ = size;
}

void EncodedImage::Retain() {
  if (owned_ != nullptr)
    return;
  const uint8_t* data = buffer_;
  const size_t size = size_;
  SetEncodedData(data, size);
}

}  // namespace webrtc
