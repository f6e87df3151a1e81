/*
 * Sits between a capturer and the encoder's sinks and leaves scaling and frame dropping to
 * WebRTC's adapter. SetOutputFormat gives the adapter its limits, AdaptFrame tells the capturer
 * which crop and size to produce or, by returning false, to drop the frame, and OnVideoFrame
 * passes on the frame that is then delivered.
 */
#include "src/rtc/video_track_source.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "rtc_base/ref_counted_object.h"
#include "src/qos/qos_manager.h"

namespace zelvo {
namespace {

// Keeps adapted widths and heights even, as I420 chroma planes have half the size in each
// direction.
constexpr int kRequiredAlignment = 2;

}  // namespace

rtc::scoped_refptr<VideoTrackSource> VideoTrackSource::Create(
    bool is_screencast) {
  return new rtc::RefCountedObject<VideoTrackSource>(is_screencast);
}

VideoTrackSource::VideoTrackSource(bool is_screencast)
    : rtc::AdaptedVideoTrackSource(kRequiredAlignment),
      is_screencast_(is_screencast) {}

VideoTrackSource::~VideoTrackSource() = default;

// The orientation of the request does not matter: 720x1280 gives landscape 1280x720, portrait
// 720x1280 and 921600 pixels. If either side is 0 or less, all three size limits stay unset.
void VideoTrackSource::SetOutputFormat(int width, int height, int fps) {
  const int long_side = std::max(width, height);
  const int short_side = std::min(width, height);
  absl::optional<std::pair<int, int>> landscape;
  absl::optional<std::pair<int, int>> portrait;
  absl::optional<int> max_pixels;
  if (long_side > 0 && short_side > 0) {
    landscape = std::make_pair(long_side, short_side);
    portrait = std::make_pair(short_side, long_side);
    const int64_t pixels = static_cast<int64_t>(long_side) * short_side;
    // The product is taken in 64 bits and capped, as 65536x65536 would overflow an int.
    max_pixels = static_cast<int>(
        std::min<int64_t>(pixels, std::numeric_limits<int>::max()));
  }
  absl::optional<int> max_fps;
  if (fps > 0)
    max_fps = fps;
  video_adapter()->OnOutputFormatRequest(landscape, max_pixels, portrait,
                                         max_pixels, max_fps);
}

bool VideoTrackSource::AdaptFrame(const std::string& id,
                                  int width,
                                  int height,
                                  int64_t time_us,
                                  int* adapted_width,
                                  int* adapted_height,
                                  int* crop_width,
                                  int* crop_height,
                                  int* crop_x,
                                  int* crop_y) {
  return rtc::AdaptedVideoTrackSource::AdaptFrame(
      width, height, time_us, adapted_width, adapted_height, crop_width,
      crop_height, crop_x, crop_y);
}

void VideoTrackSource::OnVideoFrame(const std::string& id,
                                    const webrtc::VideoFrame& frame) {
  rtc::AdaptedVideoTrackSource::OnFrame(frame);
  // exchange returns the old value, so a single call sees true even if several threads deliver
  // frames.
  if (first_frame_.exchange(false)) {
    QosManager::GetInstance().ReportFirstFrameCaptured(
        is_screencast_ ? "screen" : "", frame.width(), frame.height());
  }
}

}  // namespace zelvo
