#include "src/sdk/linux/media/ximage_render.h"

#include "libyuv/scale_argb.h"
#include "libyuv/video_common.h"
#include "modules/desktop_capture/linux/x_error_trap.h"
#include "rtc_base/logging.h"

namespace zelvo {

namespace {

// libyuv's ARGB is B, G, R, A in memory: the 24- and 32-bit TrueColor
// layout of a little-endian X server.
bool IsArgbVisual(const XWindowAttributes& attributes) {
  const Visual* visual = attributes.visual;
  return (attributes.depth == 24 || attributes.depth == 32) &&
         visual->red_mask == 0xff0000 && visual->green_mask == 0xff00 &&
         visual->blue_mask == 0xff;
}

}  // namespace

XImageRender::XImageRender() = default;

XImageRender::~XImageRender() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!display())
    return;
  // What the window's end or a failed preparation left invalid fails here,
  // under the trap, and not when the connection closes.
  webrtc::XErrorTrap trap(display());
  Release();
}

bool XImageRender::Prepare(Window window,
                           const XWindowAttributes& attributes,
                           const RenderLayout& layout) {
  if (!IsArgbVisual(attributes)) {
    RTC_LOG(LS_ERROR) << "XImageRender window " << window
                      << " has a visual of depth " << attributes.depth
                      << " that is not 32-bit RGB";
    return false;
  }
  RTC_LOG(LS_INFO) << "XImageRender window:" << window
                   << ", width:" << layout.target_width
                   << ", height:" << layout.target_height;
  window_ = window;
  gc_ = XCreateGC(display(), window, 0, nullptr);
  XSetForeground(display(), gc_,
                 BlackPixel(display(), DefaultScreen(display())));
  // The window shows its old picture and borders until they are drawn over.
  XFillRectangle(display(), window, gc_, 0, 0, attributes.width,
                 attributes.height);
  image_ =
      webrtc::XShmImage::Create(display(), attributes.visual, attributes.depth,
                                layout.target_width, layout.target_height,
                                /*allow_plain=*/true);
  return image_ != nullptr;
}

void XImageRender::FillBorders(const XWindowAttributes& attributes,
                               const RenderLayout& layout) {
  XRectangle borders[4];
  int count = 0;
  const int right = layout.dest_x + layout.target_width;
  const int bottom = layout.dest_y + layout.target_height;
  auto add = [&](int x, int y, int w, int h) {
    if (w > 0 && h > 0)
      borders[count++] = {static_cast<short>(x), static_cast<short>(y),
                          static_cast<unsigned short>(w),
                          static_cast<unsigned short>(h)};
  };
  add(0, 0, attributes.width, layout.dest_y);
  add(0, bottom, attributes.width, attributes.height - bottom);
  add(0, layout.dest_y, layout.dest_x, layout.target_height);
  add(right, layout.dest_y, attributes.width - right, layout.target_height);
  if (count > 0)
    XFillRectangles(display(), window_, gc_, borders, count);
}

void XImageRender::Draw(const VideoFrameOps::Buffer& frame,
                        const XWindowAttributes& attributes,
                        const RenderLayout& layout) {
  if (!image_)
    return;
  // The crop of fill mode 0 is a view into the frame, its chroma at the
  // even sample above and left of the corner.
  const uint8_t* y =
      frame->DataY() + layout.crop_y * frame->StrideY() + layout.crop_x;
  const uint8_t* u = frame->DataU() + (layout.crop_y / 2) * frame->StrideU() +
                     layout.crop_x / 2;
  const uint8_t* v = frame->DataV() + (layout.crop_y / 2) * frame->StrideV() +
                     layout.crop_x / 2;
  const int result = libyuv::YUVToARGBScaleClip(
      y, frame->StrideY(), u, frame->StrideU(), v, frame->StrideV(),
      libyuv::FOURCC_I420, layout.crop_width, layout.crop_height,
      reinterpret_cast<uint8_t*>(image_->image()->data),
      image_->image()->bytes_per_line, libyuv::FOURCC_ARGB, layout.target_width,
      layout.target_height, 0, 0, layout.target_width, layout.target_height,
      libyuv::kFilterBilinear);
  if (result != 0) {
    RTC_LOG(LS_WARNING) << "XImageRender YUVToARGBScaleClip failed: " << result;
    return;
  }
  FillBorders(attributes, layout);
  if (image_->shared()) {
    XShmPutImage(display(), window_, gc_, image_->image(), 0, 0, layout.dest_x,
                 layout.dest_y, layout.target_width, layout.target_height,
                 False);
  } else {
    XPutImage(display(), window_, gc_, image_->image(), 0, 0, layout.dest_x,
              layout.dest_y, layout.target_width, layout.target_height);
  }
  // The caller's sync also makes sure the server has read the shared image
  // before the next frame overwrites it.
}

void XImageRender::Release() {
  image_.reset();
  if (gc_) {
    XFreeGC(display(), gc_);
    gc_ = nullptr;
  }
  window_ = 0;
}

}  // namespace zelvo
