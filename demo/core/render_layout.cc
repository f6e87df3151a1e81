/*
 * Steps a column position and a row counter through the windows, beginning one window width left
 * of the frame; a count of zero or less gives an empty list.
 */
#include "demo/core/render_layout.h"

namespace zvdemo {

std::vector<WindowRect> LayoutRenderWindows(const WindowRect& frame,
                                            int count) {
  std::vector<WindowRect> rects;
  int x = frame.x - kRenderWindowWidth;
  int row = 0;
  for (int i = 0; i < count; ++i) {
    rects.push_back({x, frame.y + kRenderWindowHeight * row, kRenderWindowWidth,
                     kRenderWindowHeight});
    if (frame.y + kRenderWindowWidth * row >= frame.height) {
      row = 0;
      x += kRenderWindowWidth;
    } else {
      ++row;
    }
  }
  return rects;
}

}  // namespace zvdemo
