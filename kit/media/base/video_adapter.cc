/*
 * Turns an input frame size and timestamp into a drop decision or a crop and output size.
 * AdaptFrameResolution merges the application's format limits with the sinks' limits, asks
 * KeepFrame about the frame rate, crops to the requested aspect ratio, then has FindScale choose a
 * reduction that is applied to both sides. The two request methods only store limits, which take
 * effect on the next frame. Limits, counters and the frame schedule are all guarded by crit_, and
 * the private helpers rely on the caller holding it.
 */
#include "media/base/video_adapter.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "rtc_base/checks.h"

namespace cricket {
namespace {

constexpr int64_t kNanosPerSecond = 1000000000;

// Integer division drops the remainder: 541 with alignment 4 gives 135 * 4 = 540. |alignment| must
// not be zero.
int RoundDown(int value, int alignment) {
  return value / alignment * alignment;
}

// Crops |width| x |height| centred to |aspect| (w, h) when given.
void CropToAspectRatio(const absl::optional<std::pair<int, int>>& aspect,
                       int* width,
                       int* height) {
  // Without a usable ratio the full frame stays; the check also keeps zero out of the divisions
  // below. For 640x480 and 16:9, 640 * 9 = 5760 is below 16 * 480 = 7680, so the height shrinks to
  // 9 * 640 / 16 = 360.
  if (!aspect || aspect->first <= 0 || aspect->second <= 0)
    return;
  // Widened to 64 bits so that the cross products cannot overflow int.
  const int64_t w = *width;
  const int64_t h = *height;
  // Compare w/h with a/b without division: w * b vs a * h.
  if (w * aspect->second > aspect->first * h) {
    *width = static_cast<int>(aspect->first * h / aspect->second);
  } else {
    *height = static_cast<int>(aspect->second * w / aspect->first);
  }
}

}  // namespace

VideoAdapter::VideoAdapter() : VideoAdapter(1) {}

// The alignment is at least 1 because RoundDown divides by it. The int maximum stands for "no
// limit" in both sink fields, and KeepFrame tests for exactly that value.
VideoAdapter::VideoAdapter(int required_resolution_alignment)
    : resolution_alignment_(std::max(1, required_resolution_alignment)),
      sink_max_pixel_count_(std::numeric_limits<int>::max()),
      sink_max_framerate_fps_(std::numeric_limits<int>::max()) {}

VideoAdapter::~VideoAdapter() = default;

bool VideoAdapter::KeepFrame(int64_t in_timestamp_ns, int max_fps) {
  if (max_fps <= 0)
    return false;
  if (max_fps == std::numeric_limits<int>::max())
    return true;
  // At 30 fps the interval is about 33.3 ms. With 60 fps input, a frame at 0 is kept and sets the
  // next slot to 33.3; the one at 16.7 is 16.7 early, more than the 8.3 allowed, and is dropped;
  // the one at 33.3 is kept. The slot then advances by one interval from itself, not from the
  // frame's time, so jitter does not add up and lower the rate.
  const int64_t interval_ns = kNanosPerSecond / max_fps;
  if (!next_frame_timestamp_ns_) {
    next_frame_timestamp_ns_ = in_timestamp_ns + interval_ns;
    return true;
  }
  const int64_t until_next_ns = *next_frame_timestamp_ns_ - in_timestamp_ns;
  // A jump in capture time (more than two intervals either way) restarts
  // the schedule instead of dropping or bursting for a long while.
  if (std::llabs(until_next_ns) >= 2 * interval_ns) {
    next_frame_timestamp_ns_ = in_timestamp_ns + interval_ns;
    return true;
  }
  // Allow a frame that comes a little early: capture clocks jitter.
  if (until_next_ns > interval_ns / 4)
    return false;
  *next_frame_timestamp_ns_ += interval_ns;
  return true;
}

// Scale factors go 1, 3/4, 1/2, 3/8, 1/4, ... so that the output keeps
// to sizes the scalers handle well. Picks the factor whose pixel count is
// closest to |target_pixels| without exceeding |max_pixels|.
VideoAdapter::Fraction VideoAdapter::FindScale(int input_pixels,
                                               int target_pixels,
                                               int max_pixels) const {
  Fraction current = {1, 1};
  if (target_pixels >= input_pixels && max_pixels >= input_pixels)
    return current;
  Fraction best = current;
  // With 921600 input pixels, a target of 300000 and a maximum of 600000, full size is over the
  // maximum, 3/4 gives 518400 (distance 218400) and 1/2 gives 230400 (distance 69600), so 1/2
  // wins.
  int64_t best_distance = std::numeric_limits<int64_t>::max();
  bool three_quarters_next = true;
  while (true) {
    // The factor applies to each side, so the pixel count changes by its square; 64 bits hold the
    // intermediate product.
    const int64_t pixels =
        static_cast<int64_t>(input_pixels) * current.numerator *
        current.numerator /
        (static_cast<int64_t>(current.denominator) * current.denominator);
    if (pixels <= max_pixels) {
      const int64_t distance = std::llabs(pixels - target_pixels);
      if (distance < best_distance) {
        best_distance = distance;
        best = current;
      }
      // Later factors only move further below the target, so the search can stop here.
      if (pixels <= target_pixels)
        break;
    }
    if (pixels < 1 || current.denominator > (1 << 20))
      break;
    // Alternating 3/4 and 2/3 yields the halving series. Fractions stay unreduced: 1/1, 3/4, 6/12,
    // 18/48.
    if (three_quarters_next) {
      current.numerator *= 3;
      current.denominator *= 4;
    } else {
      current.numerator *= 2;
      current.denominator *= 3;
    }
    three_quarters_next = !three_quarters_next;
  }
  return best;
}

bool VideoAdapter::AdaptFrameResolution(int in_width,
                                        int in_height,
                                        int64_t in_timestamp_ns,
                                        int* cropped_width,
                                        int* cropped_height,
                                        int* out_width,
                                        int* out_height) {
  rtc::CritScope lock(&crit_);
  ++frames_in_;
  if (in_width <= 0 || in_height <= 0)
    return false;

  const bool landscape = in_width >= in_height;
  // These references point into members and stay valid because crit_ is held until the method
  // returns.
  const absl::optional<std::pair<int, int>>& aspect =
      landscape ? target_landscape_aspect_ratio_
                : target_portrait_aspect_ratio_;
  const absl::optional<int>& format_max_pixels =
      landscape ? max_landscape_pixel_count_ : max_portrait_pixel_count_;

  int max_pixels = sink_max_pixel_count_;
  if (format_max_pixels)
    max_pixels = std::min(max_pixels, *format_max_pixels);
  // Without a target the sinks want as many pixels as the maximum allows; a target above the
  // maximum is pulled down to it.
  int target_pixels = sink_target_pixel_count_.value_or(max_pixels);
  target_pixels = std::min(target_pixels, max_pixels);
  int max_fps = sink_max_framerate_fps_;
  if (max_fps_)
    max_fps = std::min(max_fps, *max_fps_);

  // The pixel check comes first, so a frame dropped by a zero limit does not use up a slot in the
  // frame schedule.
  if (max_pixels <= 0 || !KeepFrame(in_timestamp_ns, max_fps))
    return false;

  int crop_w = in_width;
  int crop_h = in_height;
  CropToAspectRatio(aspect, &crop_w, &crop_h);
  if (crop_w <= 0 || crop_h <= 0)
    return false;

  const Fraction scale = FindScale(crop_w * crop_h, target_pixels, max_pixels);
  int out_w = RoundDown(static_cast<int>(static_cast<int64_t>(crop_w) *
                                         scale.numerator / scale.denominator),
                        resolution_alignment_);
  int out_h = RoundDown(static_cast<int>(static_cast<int64_t>(crop_h) *
                                         scale.numerator / scale.denominator),
                        resolution_alignment_);
  // Scaling or alignment can round a small side down to zero, which leaves nothing to deliver.
  if (out_w <= 0 || out_h <= 0)
    return false;
  // Trim the crop so that cropping and scaling keep the pixel aspect.
  crop_w = std::min<int>(crop_w, static_cast<int64_t>(out_w) *
                                     scale.denominator / scale.numerator);
  // With alignment 16, 1280x720 at 3/4 becomes 960x540 and then 960x528. The crop height is
  // therefore cut to 528 * 4 / 3 = 704, so both sides are still scaled by 3/4.
  crop_h = std::min<int>(crop_h, static_cast<int64_t>(out_h) *
                                     scale.denominator / scale.numerator);

  *cropped_width = crop_w;
  *cropped_height = crop_h;
  *out_width = out_w;
  *out_height = out_h;
  ++frames_out_;
  return true;
}

void VideoAdapter::OnOutputFormatRequest(
    const absl::optional<std::pair<int, int>>& target_landscape_aspect_ratio,
    const absl::optional<int>& max_landscape_pixel_count,
    const absl::optional<std::pair<int, int>>& target_portrait_aspect_ratio,
    const absl::optional<int>& max_portrait_pixel_count,
    const absl::optional<int>& max_fps) {
  rtc::CritScope lock(&crit_);
  target_landscape_aspect_ratio_ = target_landscape_aspect_ratio;
  max_landscape_pixel_count_ = max_landscape_pixel_count;
  target_portrait_aspect_ratio_ = target_portrait_aspect_ratio;
  max_portrait_pixel_count_ = max_portrait_pixel_count;
  max_fps_ = max_fps;
  // Clears the schedule so that the next frame is judged afresh under the new rate, not against a
  // slot set by the old one.
  next_frame_timestamp_ns_ = absl::nullopt;
}

void VideoAdapter::OnResolutionFramerateRequest(
    const absl::optional<int>& target_pixel_count,
    int max_pixel_count,
    int max_framerate_fps) {
  rtc::CritScope lock(&crit_);
  // The frame schedule is left running here; KeepFrame restarts it if the pending slot is two or
  // more new intervals away.
  sink_target_pixel_count_ = target_pixel_count;
  sink_max_pixel_count_ = max_pixel_count;
  sink_max_framerate_fps_ = max_framerate_fps;
}

int VideoAdapter::frames_in() const {
  rtc::CritScope lock(&crit_);
  return frames_in_;
}

int VideoAdapter::frames_out() const {
  rtc::CritScope lock(&crit_);
  return frames_out_;
}

}  // namespace cricket
