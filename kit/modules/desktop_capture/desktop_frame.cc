/*
 * Allocates the pixel buffer of a captured picture and fills it row by row.
 */
#include "modules/desktop_capture/desktop_frame.h"

#include <cstring>

namespace webrtc {

DesktopFrame::DesktopFrame(int width, int height)
    : width_(width > 0 ? width : 0),
      height_(height > 0 ? height : 0),
      pixels_(static_cast<size_t>(width_) * height_ * kBytesPerPixel) {}

DesktopFrame::~DesktopFrame() = default;

// Copies row by row because source rows may carry padding, while this frame's are packed.
void DesktopFrame::CopyPixelsFrom(const uint8_t* source, int source_stride) {
  for (int y = 0; y < height_; ++y)
    std::memcpy(row(y), source + static_cast<size_t>(y) * source_stride,
                stride());
}

}  // namespace webrtc
