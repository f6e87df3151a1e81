/*
 * Works out which part of a frame is drawn and where in the window it lands. Compute first finds
 * the fitted size, then tries a centred crop if asked, and picks between the fitted size and the
 * full rounded area.
 */
#include "src/sdk/linux/media/render_layout.h"

namespace zelvo {

namespace {

// 603 becomes 600, and 3 becomes 0, which Compute then rejects.
int RoundDown4(int value) {
  return value - value % 4;
}

}  // namespace

bool RenderLayout::Compute(int frame_width,
                           int frame_height,
                           int client_width,
                           int client_height,
                           int fill_mode,
                           RenderLayout* layout) {
  *layout = RenderLayout();
  const int width = RoundDown4(client_width);
  const int height = RoundDown4(client_height);
  if (frame_width <= 0 || frame_height <= 0 || width <= 0 || height <= 0)
    return false;
  layout->area_width = width;
  layout->area_height = height;
  layout->crop_width = frame_width;
  layout->crop_height = frame_height;

  const float frame_aspect = static_cast<float>(frame_width) / frame_height;
  const float client_aspect = static_cast<float>(width) / height;
  // The window is relatively taller than the frame: borders above and below.
  const bool taller = height >= static_cast<int>(width / frame_aspect);
  int fit_width = width;
  // A 1280x720 frame in an 802x603 window has an area of 800x600; the fitted height of 450 rounds
  // down to 448.
  int fit_height = RoundDown4(static_cast<int>(width / frame_aspect));
  if (!taller) {
    fit_width = RoundDown4(static_cast<int>(height * frame_aspect));
    fit_height = height;
  }

  bool cropped = false;
  if (fill_mode == kFillCrop) {
    int crop_width = RoundDown4(frame_width);
    int crop_height = RoundDown4(frame_height);
    if (taller)
      crop_width = RoundDown4(static_cast<int>(frame_height * client_aspect));
    else
      crop_height = RoundDown4(static_cast<int>(frame_width / client_aspect));
    // A frame under 4 pixels on a side rounds to a crop of 0. cropped then stays false and the
    // frame is fitted instead.
    if (crop_width > 0 && crop_height > 0 && crop_width <= frame_width &&
        crop_height <= frame_height) {
      // In the example above the crop is 720 * 4 / 3 = 960 wide, so crop_x is (1280 - 960) / 2 =
      // 160.
      layout->crop_x = (frame_width - crop_width) / 2;
      layout->crop_y = (frame_height - crop_height) / 2;
      layout->crop_width = crop_width;
      layout->crop_height = crop_height;
      cropped = true;
    }
  }
  if (cropped || fill_mode == kFillStretch) {
    layout->target_width = width;
    layout->target_height = height;
  } else {
    layout->target_width = fit_width;
    layout->target_height = fit_height;
  }
  // A very flat frame can still round to nothing: 1280x2 in an area 800 wide gives a height of 1,
  // then 0.
  if (layout->target_width <= 0 || layout->target_height <= 0)
    return false;
  // Centred with the unrounded size: (802 - 800) / 2 = 1 and (603 - 448) / 2 = 77.
  layout->dest_x = (client_width - layout->target_width) / 2;
  layout->dest_y = (client_height - layout->target_height) / 2;
  return true;
}

}  // namespace zelvo
