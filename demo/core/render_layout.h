#ifndef DEMO_CORE_RENDER_LAYOUT_H_
#define DEMO_CORE_RENDER_LAYOUT_H_

#include <vector>

#include "demo/core/main_view.h"

namespace zvdemo {

inline constexpr int kRenderWindowWidth = 320;
inline constexpr int kRenderWindowHeight = 240;

// Places `count` remote render windows of 320 x 240 to the left of the main
// dialog's frame: a column starting at its top, the next column starting
// 320 pixels to the right once a column reaches the frame's height.
std::vector<WindowRect> LayoutRenderWindows(const WindowRect& frame, int count);

}  // namespace zvdemo

#endif  // DEMO_CORE_RENDER_LAYOUT_H_
