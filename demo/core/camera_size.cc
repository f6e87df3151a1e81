/*
 * Walks the list once, letting each wide match overwrite the one before, and uses the list's final
 * entry when no match was kept.
 */
#include "demo/core/camera_size.h"

namespace zvdemo {

CaptureSize PickCameraCaptureSize(
    const std::vector<zelvo::ZVCameraCapability>& capabilities) {
  if (capabilities.empty())
    return CaptureSize();
  CaptureSize wide;
  for (const zelvo::ZVCameraCapability& capability : capabilities) {
    // Skipped before the division below, which needs a positive width.
    if (capability.width <= 0)
      continue;
    // Compared as the single-precision ratio, so only exact 16:9 sizes match.
    const float ratio = static_cast<float>(capability.height) /
                        static_cast<float>(capability.width);
    // 720 / 1280 gives exactly 0.5625 and matches; 768 / 1366 gives about 0.5622 and does not.
    if (ratio == 0.5625f && capability.width >= 480)
      wide = {capability.width, capability.height};
  }
  if (wide.width != 0 && wide.height != 0)
    return wide;
  return {capabilities.back().width, capabilities.back().height};
}

}  // namespace zvdemo
