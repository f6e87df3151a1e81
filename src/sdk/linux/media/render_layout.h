#ifndef SRC_SDK_LINUX_MEDIA_RENDER_LAYOUT_H_
#define SRC_SDK_LINUX_MEDIA_RENDER_LAYOUT_H_

namespace zelvo {

// Where a frame goes in a window, shared by the renderers. The client area
// is used in multiples of 4 pixels; the frame is fitted inside with black
// borders (fill mode 1 and unknown modes), cropped to the area's aspect ratio
// and stretched over it (fill mode 0), or stretched over it (fill mode 2).
struct RenderLayout {
  enum FillMode { kFillCrop = 0, kFillFit = 1, kFillStretch = 2 };

  // False when there is nothing to draw: a zero-size frame or window, or a
  // window too small for a picture of 4 pixels.
  static bool Compute(int frame_width,
                      int frame_height,
                      int client_width,
                      int client_height,
                      int fill_mode,
                      RenderLayout* layout);

  // The rounded client area.
  int area_width = 0;
  int area_height = 0;
  // Size of the picture drawn, and its origin in the (unrounded) client area,
  // centred.
  int target_width = 0;
  int target_height = 0;
  int dest_x = 0;
  int dest_y = 0;
  // The part of the frame drawn; the whole frame unless fill mode 0.
  int crop_x = 0;
  int crop_y = 0;
  int crop_width = 0;
  int crop_height = 0;
};

}  // namespace zelvo

#endif  // SRC_SDK_LINUX_MEDIA_RENDER_LAYOUT_H_
