/*
 * Checks how I420Buffer lays out its planes and how copying, rotating, cropping and scaling move
 * pixels, then that a VideoFrame returns what its Builder was given. MakeNumberedBuffer writes
 * values that encode a pixel's position and PixelY reads them back, so a misplaced pixel shows up
 * as a wrong number. Samples are single bytes, so sources stay small: an 8 x 8 buffer reaches 77
 * in Y and 233 in V.
 */
#include "api/video/i420_buffer.h"

#include <cstdint>

#include "api/video/video_frame.h"
#include "gtest/gtest.h"

namespace webrtc {
namespace {

// Fills every plane so that a pixel's value tells where it came from:
// Y = 10 * row + column, U = 100 + 10 * row + column, V = 200 + ...
rtc::scoped_refptr<I420Buffer> MakeNumberedBuffer(int width, int height) {
  rtc::scoped_refptr<I420Buffer> buffer = I420Buffer::Create(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      buffer->MutableDataY()[y * buffer->StrideY() + x] = 10 * y + x;
  // Chroma planes have half the size of the luma plane, rounded up, so they need their own bounds
  // and strides.
  for (int y = 0; y < buffer->ChromaHeight(); ++y) {
    for (int x = 0; x < buffer->ChromaWidth(); ++x) {
      buffer->MutableDataU()[y * buffer->StrideU() + x] = 100 + 10 * y + x;
      buffer->MutableDataV()[y * buffer->StrideV() + x] = 200 + 10 * y + x;
    }
  }
  return buffer;
}

// Steps by the stride, not the width, so rows with padding are read at the right place. The caller
// keeps x and y inside the picture; nothing checks them here.
uint8_t PixelY(const I420BufferInterface& buffer, int x, int y) {
  return buffer.DataY()[y * buffer.StrideY() + x];
}

TEST(I420BufferTest, PlanesAreContiguousWithOddSizes) {
  rtc::scoped_refptr<I420Buffer> buffer = I420Buffer::Create(641, 481);
  EXPECT_EQ(641, buffer->StrideY());
  // Chroma sizes round up, (641 + 1) / 2 = 321 and (481 + 1) / 2 = 241, so the odd last column and
  // row still have a colour sample.
  EXPECT_EQ(321, buffer->StrideU());
  EXPECT_EQ(321, buffer->StrideV());
  EXPECT_EQ(321, buffer->ChromaWidth());
  EXPECT_EQ(241, buffer->ChromaHeight());
  // One I420 block: U right after Y, V right after U.
  EXPECT_EQ(buffer->DataY() + 641 * 481, buffer->DataU());
  EXPECT_EQ(buffer->DataU() + 321 * 241, buffer->DataV());
  // Only the start of the block is aligned to 64 bytes: U begins 641 * 481 = 308321 bytes later,
  // an odd offset.
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(buffer->DataY()) % 64);
  EXPECT_EQ(VideoFrameBuffer::Type::kI420, buffer->type());
  // Converting a buffer that is already I420 returns the same object, not a copy.
  EXPECT_EQ(buffer.get(), buffer->ToI420().get());
}

TEST(I420BufferTest, PaddedStridesKeepPlanesApart) {
  // The last three arguments are the Y, U and V strides: 6 visible luma pixels sit in rows of 16
  // bytes.
  rtc::scoped_refptr<I420Buffer> buffer = I420Buffer::Create(6, 4, 16, 8, 8);
  buffer->InitializeData();
  // Plane sizes follow the stride: Y takes 16 * 4 = 64 bytes and U takes 8 * 2 = 16.
  EXPECT_EQ(buffer->DataY() + 16 * 4, buffer->DataU());
  EXPECT_EQ(buffer->DataU() + 8 * 2, buffer->DataV());
  I420Buffer::SetBlack(buffer.get());
  EXPECT_EQ(0, PixelY(*buffer, 5, 3));
  // Row 1, column 2 is the last visible sample of the 3 x 2 U plane; 128 is neutral chroma.
  EXPECT_EQ(128, buffer->DataU()[8 + 2]);
  // Padding stays untouched by SetBlack.
  EXPECT_EQ(0, buffer->DataY()[6]);
}

TEST(I420BufferTest, CopyIsDeepAndDropsPadding) {
  rtc::scoped_refptr<I420Buffer> source = MakeNumberedBuffer(4, 4);
  rtc::scoped_refptr<I420Buffer> copy = I420Buffer::Copy(*source);
  EXPECT_NE(source->DataY(), copy->DataY());
  // Written after the copy was made, so a copy that shared memory would show 99 instead of 0.
  source->MutableDataY()[0] = 99;
  EXPECT_EQ(0, PixelY(*copy, 0, 0));
  EXPECT_EQ(23, PixelY(*copy, 3, 2));
  // Row 1, column 1 of U: 100 + 10 * 1 + 1 = 111.
  EXPECT_EQ(111, copy->DataU()[copy->StrideU() + 1]);
}

TEST(I420BufferTest, RotateMovesPixelsClockwise) {
  // 4 x 2 source; check where the top-left and the top-right pixels land.
  struct Case {
    VideoRotation rotation;
    int width;
    int height;
    int top_left_x, top_left_y;
    int top_right_x, top_right_y;
  };
  // The top-left pixel holds 0 and the top-right one 3. At 90 degrees (x, y) moves to (height - 1
  // - y, x), so with height 2 they land at (1, 0) and (1, 3), and width and height swap.
  const Case cases[] = {
      {kVideoRotation_0, 4, 2, 0, 0, 3, 0},
      {kVideoRotation_90, 2, 4, 1, 0, 1, 3},
      {kVideoRotation_180, 4, 2, 3, 1, 0, 1},
      {kVideoRotation_270, 2, 4, 0, 3, 0, 0},
  };
  rtc::scoped_refptr<I420Buffer> source = MakeNumberedBuffer(4, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation);
    rtc::scoped_refptr<I420Buffer> rotated =
        I420Buffer::Rotate(*source, c.rotation);
    EXPECT_EQ(c.width, rotated->width());
    EXPECT_EQ(c.height, rotated->height());
    EXPECT_EQ(0, PixelY(*rotated, c.top_left_x, c.top_left_y));
    EXPECT_EQ(3, PixelY(*rotated, c.top_right_x, c.top_right_y));
  }
}

TEST(I420BufferTest, CropAndScaleTakesTheRectangle) {
  rtc::scoped_refptr<I420Buffer> source = MakeNumberedBuffer(8, 8);
  rtc::scoped_refptr<I420Buffer> target = I420Buffer::Create(4, 4);
  // The rectangle starts at (2, 2) and has the target's size, so nothing is resampled: the corners
  // read 10 * 2 + 2 = 22 and 10 * 5 + 5 = 55.
  target->CropAndScaleFrom(*source, 2, 2, 4, 4);
  EXPECT_EQ(22, PixelY(*target, 0, 0));
  EXPECT_EQ(55, PixelY(*target, 3, 3));

  rtc::scoped_refptr<I420Buffer> half = I420Buffer::Create(4, 4);
  half->ScaleFrom(*source);
  EXPECT_EQ(4, half->width());
  // A box filter averages 2 x 2 blocks: (0 + 1 + 10 + 11) / 4 rounds to 6.
  EXPECT_NEAR(6, PixelY(*half, 0, 0), 1);
}

TEST(VideoFrameTest, BuilderCarriesEveryField) {
  const ColorSpace bt709(
      ColorSpace::PrimaryID::kBT709, ColorSpace::TransferID::kBT709,
      ColorSpace::MatrixID::kBT709, ColorSpace::RangeID::kLimited);
  VideoFrame frame = VideoFrame::Builder()
                         .set_video_frame_buffer(I420Buffer::Create(32, 18))
                         .set_timestamp_us(1234567)
                         .set_timestamp_rtp(90000)
                         .set_ntp_time_ms(42)
                         .set_rotation(kVideoRotation_270)
                         .set_color_space(bt709)
                         .set_id(7)
                         .build();
  EXPECT_EQ(32, frame.width());
  EXPECT_EQ(18, frame.height());
  EXPECT_EQ(32u * 18u, frame.size());
  EXPECT_EQ(1234567, frame.timestamp_us());
  // Derived from the microsecond timestamp with the fraction dropped: 1234567 / 1000 = 1234.
  EXPECT_EQ(1234, frame.render_time_ms());
  EXPECT_EQ(90000u, frame.timestamp());
  EXPECT_EQ(42, frame.ntp_time_ms());
  EXPECT_EQ(kVideoRotation_270, frame.rotation());
  EXPECT_EQ(bt709, *frame.color_space());
  EXPECT_EQ(7, frame.id());
  EXPECT_FALSE(frame.is_texture());

  VideoFrame copy = frame;
  // Copying a frame copies the reference to its buffer, so both frames show the same pixels.
  EXPECT_EQ(frame.video_frame_buffer().get(), copy.video_frame_buffer().get());
}

}  // namespace
}  // namespace webrtc
