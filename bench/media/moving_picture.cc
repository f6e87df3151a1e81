/*
 * Draws one grey texture when constructed and then serves each frame as a view into it. Frame
 * turns an index into an offset within one period, and Window points its three planes at that
 * offset without copying pixels. Each view holds a reference to the texture, so frames may outlive
 * the MovingPicture.
 */
#include "bench/media/moving_picture.h"

#include <utility>

#include "rtc_base/ref_counted_object.h"

namespace webrtc {
namespace {

// A view of part of a larger picture; holds it alive.
class Window : public I420BufferInterface {
 public:
  // picture_ is declared first and so initialised first; the plane pointers read it, as the
  // parameter has been moved from by then. Chroma has half the resolution, hence the halved
  // offsets.
  Window(rtc::scoped_refptr<I420Buffer> picture,
         int x,
         int y,
         int width,
         int height)
      : picture_(std::move(picture)),
        width_(width),
        height_(height),
        y_(picture_->DataY() + y * picture_->StrideY() + x),
        u_(picture_->DataU() + y / 2 * picture_->StrideU() + x / 2),
        v_(picture_->DataV() + y / 2 * picture_->StrideV() + x / 2) {}

  int width() const override { return width_; }
  int height() const override { return height_; }
  const uint8_t* DataY() const override { return y_; }
  const uint8_t* DataU() const override { return u_; }
  const uint8_t* DataV() const override { return v_; }
  int StrideY() const override { return picture_->StrideY(); }
  int StrideU() const override { return picture_->StrideU(); }
  int StrideV() const override { return picture_->StrideV(); }

 private:
  const rtc::scoped_refptr<I420Buffer> picture_;
  const int width_;
  const int height_;
  const uint8_t* const y_;
  const uint8_t* const u_;
  const uint8_t* const v_;
};

// `value` modulo the texture's period, never negative.
int Wrap(int value) {
  // In C++ the remainder takes the sign of the dividend: -2 % 256 is -2, which becomes 254.
  const int wrapped = value % MovingPicture::kPeriod;
  return wrapped < 0 ? wrapped + MovingPicture::kPeriod : wrapped;
}

}  // namespace

constexpr int MovingPicture::kStepX;
constexpr int MovingPicture::kStepY;
constexpr int MovingPicture::kPeriod;

MovingPicture::MovingPicture(int width, int height)
    : width_(width),
      height_(height),
      texture_(I420Buffer::Create(width + kPeriod, height + kPeriod)) {
  I420Buffer::SetBlack(texture_.get());
  for (int y = 0; y < texture_->height(); ++y) {
    uint8_t* row = texture_->MutableDataY() + y * texture_->StrideY();
    for (int x = 0; x < texture_->width(); ++x)
      row[x] = static_cast<uint8_t>(x ^ y);
  }
}

rtc::scoped_refptr<I420BufferInterface> MovingPicture::Frame(int index) const {
  // The step taken modulo the period first, so that no index overflows.
  const int x = Wrap(Wrap(index) * kStepX);
  // Index 100 gives x = 300 - 256 = 44 and y = -200 + 256 = 56.
  const int y = Wrap(Wrap(index) * kStepY);
  return new rtc::RefCountedObject<Window>(texture_, x, y, width_, height_);
}

}  // namespace webrtc
