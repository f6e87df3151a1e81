/*
 * Crops, scales, mirrors and rotates I420 buffers. Process chains the first three for the
 * capturers, testing crop and scale sizes with CropFits and ScaleFits first. The steps write into
 * new buffers and leave the source untouched, since others may share it. CropFrame, ScaleFrame and
 * MirrorFrame return the source itself with ok set to 0 when they fail, so a chain can go on with
 * what it has.
 */
#include "src/sdk/linux/media/video_frame_ops.h"

#include <cstdlib>

#include "api/video/i420_buffer.h"
#include "libyuv/planar_functions.h"
#include "rtc_base/logging.h"

namespace zelvo {

namespace {

bool MultipleOf4AtLeast4(int value) {
  return value >= 4 && value % 4 == 0;
}

}  // namespace

// True when the rectangle lies within the frame and both sides are multiples of 4, at least 4. In
// a frame 640 wide, x 8 with width 632 fits, while x 12 with width 632 ends at 644 and does not.
bool VideoFrameOps::CropFits(int x,
                             int y,
                             int width,
                             int height,
                             int frame_width,
                             int frame_height) {
  // Heights are compared as magnitudes: a bottom-up source has a negative
  // height.
  const int abs_frame_height = std::abs(frame_height);
  if (x < 0 || y < 0)
    return false;
  if (width == 0 && height == 0)
    return false;
  if (width > frame_width || std::abs(height) > abs_frame_height)
    return false;
  if (x > frame_width || y > abs_frame_height)
    return false;
  // Origin and size were each bounded by the frame above, so these sums stay small.
  if (x + width > frame_width || std::abs(y + height) > abs_frame_height)
    return false;
  return MultipleOf4AtLeast4(width) && MultipleOf4AtLeast4(std::abs(height));
}

bool VideoFrameOps::ScaleFits(int width, int height) {
  // Stricter than the crop rule: 4 itself is refused, so the smallest size accepted is 8x8.
  return width > 4 && height > 4 && width % 4 == 0 && height % 4 == 0;
}

VideoFrameOps::Buffer VideoFrameOps::CropFrame(const Buffer& source,
                                               int x,
                                               int y,
                                               int width,
                                               int height,
                                               int* ok) {
  *ok = 0;
  // The height's sign is ignored, here and in the copy below.
  if (!source || !CropFits(x, y, width, std::abs(height), source->width(),
                           source->height())) {
    RTC_LOG(LS_ERROR) << "VideoFrameOps::CropFrame Failed to crop: rectangle "
                      << x << "," << y << " " << width << "x" << height
                      << " does not fit " << (source ? source->width() : 0)
                      << "x" << (source ? source->height() : 0);
    return source;
  }
  height = std::abs(height);
  // Chroma is taken from the even sample at or left of / above the origin.
  const int chroma_x = x / 2;
  // An origin of y = 7 gives chroma row 3, which covers luma rows 6 and 7.
  const int chroma_y = y / 2;
  rtc::scoped_refptr<webrtc::I420Buffer> cropped = webrtc::I420Buffer::Copy(
      width, height, source->DataY() + y * source->StrideY() + x,
      source->StrideY(),
      source->DataU() + chroma_y * source->StrideU() + chroma_x,
      source->StrideU(),
      source->DataV() + chroma_y * source->StrideV() + chroma_x,
      source->StrideV());
  *ok = 1;
  return cropped;
}

VideoFrameOps::Buffer VideoFrameOps::ScaleFrame(const Buffer& source,
                                                int width,
                                                int height,
                                                int* ok) {
  *ok = 0;
  // Accepts any positive size; the multiple of 4 rule is applied by Process through ScaleFits.
  if (!source || width <= 0 || height <= 0) {
    RTC_LOG(LS_ERROR) << "VideoFrameOps::ScaleFrame Failed to scale. Size "
                      << width << "x" << height;
    return source;
  }
  rtc::scoped_refptr<webrtc::I420Buffer> scaled =
      webrtc::I420Buffer::Create(width, height);
  // Stretches the whole source to the new size, without keeping its aspect ratio.
  scaled->ScaleFrom(*source);
  *ok = 1;
  return scaled;
}

VideoFrameOps::Buffer VideoFrameOps::MirrorFrame(const Buffer& source,
                                                 int* ok) {
  *ok = 0;
  // A null source comes back as null with ok at 0, and nothing is logged.
  if (!source)
    return source;
  rtc::scoped_refptr<webrtc::I420Buffer> mirrored =
      webrtc::I420Buffer::Create(source->width(), source->height());
  const int result = libyuv::I420Mirror(
      source->DataY(), source->StrideY(), source->DataU(), source->StrideU(),
      source->DataV(), source->StrideV(), mirrored->MutableDataY(),
      mirrored->StrideY(), mirrored->MutableDataU(), mirrored->StrideU(),
      mirrored->MutableDataV(), mirrored->StrideV(), source->width(),
      source->height());
  if (result != 0) {
    RTC_LOG(LS_ERROR) << "VideoFrameOps::MirrorFrame Failed to mirror. "
                         "I420Mirror: "
                      << result;
    return source;
  }
  *ok = 1;
  return mirrored;
}

VideoFrameOps::Buffer VideoFrameOps::MirrorRenderFrame(const Buffer& source,
                                                       int* ok) {
  return MirrorFrame(source, ok);
}

VideoFrameOps::Buffer VideoFrameOps::RotateFrame(const Buffer& source,
                                                 int degrees) {
  // The remainder keeps the sign in C++, so 360 is added: -90 becomes 270, and 450 becomes 90.
  degrees = ((degrees % 360) + 360) % 360;
  // 0 needs no work, and angles such as 45 are not supported; both return the source unchanged.
  if (!source || (degrees != 90 && degrees != 180 && degrees != 270))
    return source;
  // The cast works because the VideoRotation values are the degrees themselves.
  return webrtc::I420Buffer::Rotate(
      *source, static_cast<webrtc::VideoRotation>(degrees));
}

VideoFrameOps::Buffer VideoFrameOps::Process(
    const Buffer& source,
    const VideoCaptureInterface::FrameProcessing& steps) {
  // With no step applied, the caller gets the source buffer back, not a copy.
  Buffer buffer = source;
  int ok = 0;
  // The crop rectangle is in source pixels, so cropping comes before scaling: 1280x720 cropped to
  // 960x720 can then scale to 640x480 undistorted. A rectangle that does not fit is skipped here
  // without the error CropFrame would log for every frame. The source must not be null when
  // cropping is on.
  if (steps.crop_on &&
      CropFits(steps.crop_x, steps.crop_y, steps.crop_width, steps.crop_height,
               buffer->width(), buffer->height())) {
    buffer = CropFrame(buffer, steps.crop_x, steps.crop_y, steps.crop_width,
                       steps.crop_height, &ok);
  }
  // ok is not read after any step, because a failed step hands back its input and the next one
  // continues from there.
  if (steps.scale_on && ScaleFits(steps.scale_width, steps.scale_height))
    buffer = ScaleFrame(buffer, steps.scale_width, steps.scale_height, &ok);
  if (steps.mirror)
    buffer = MirrorFrame(buffer, &ok);
  return buffer;
}

}  // namespace zelvo
