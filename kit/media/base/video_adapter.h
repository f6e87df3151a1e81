#ifndef MEDIA_BASE_VIDEO_ADAPTER_H_
#define MEDIA_BASE_VIDEO_ADAPTER_H_

#include <cstdint>
#include <utility>

#include "absl/types/optional.h"
#include "rtc_base/critical_section.h"

namespace cricket {

// Decides, frame by frame, whether a captured frame is delivered and at
// which crop and size, so that the output honours both the format the
// application asked for (OnOutputFormatRequest) and what the sinks want
// (OnResolutionFramerateRequest). Thread-safe.
class VideoAdapter {
 public:
  VideoAdapter();
  // Output widths and heights are multiples of |required_resolution_alignment|.
  explicit VideoAdapter(int required_resolution_alignment);
  ~VideoAdapter();

  // False: drop the frame. Otherwise the frame is to be cropped (centred) to
  // |cropped_width| x |cropped_height| and then scaled to |out_width| x
  // |out_height|.
  bool AdaptFrameResolution(int in_width,
                            int in_height,
                            int64_t in_timestamp_ns,
                            int* cropped_width,
                            int* cropped_height,
                            int* out_width,
                            int* out_height);

  // Landscape frames (width >= height) are cropped to the landscape aspect
  // ratio and held to its pixel count, portrait frames to the portrait ones.
  // A pixel count or frame rate of 0 or less drops every frame; an unset one
  // leaves that limit open.
  void OnOutputFormatRequest(
      const absl::optional<std::pair<int, int>>& target_landscape_aspect_ratio,
      const absl::optional<int>& max_landscape_pixel_count,
      const absl::optional<std::pair<int, int>>& target_portrait_aspect_ratio,
      const absl::optional<int>& max_portrait_pixel_count,
      const absl::optional<int>& max_fps);

  // The sinks' combined wants (encoder adaptation).
  void OnResolutionFramerateRequest(
      const absl::optional<int>& target_pixel_count,
      int max_pixel_count,
      int max_framerate_fps);

  int frames_in() const;
  int frames_out() const;

 private:
  struct Fraction {
    int numerator;
    int denominator;
  };

  bool KeepFrame(int64_t in_timestamp_ns, int max_fps);
  Fraction FindScale(int input_pixels, int target_pixels, int max_pixels) const;

  const int resolution_alignment_;

  mutable rtc::CriticalSection crit_;
  int frames_in_ = 0;
  int frames_out_ = 0;
  absl::optional<int64_t> next_frame_timestamp_ns_;
  absl::optional<std::pair<int, int>> target_landscape_aspect_ratio_;
  absl::optional<int> max_landscape_pixel_count_;
  absl::optional<std::pair<int, int>> target_portrait_aspect_ratio_;
  absl::optional<int> max_portrait_pixel_count_;
  absl::optional<int> max_fps_;
  absl::optional<int> sink_target_pixel_count_;
  int sink_max_pixel_count_;
  int sink_max_framerate_fps_;
};

}  // namespace cricket

#endif  // MEDIA_BASE_VIDEO_ADAPTER_H_
