#ifndef API_VIDEO_VIDEO_SOURCE_INTERFACE_H_
#define API_VIDEO_VIDEO_SOURCE_INTERFACE_H_

#include <limits>

#include "absl/types/optional.h"
#include "api/video/video_sink_interface.h"

namespace rtc {

// What a sink asks of the frames it receives.
struct VideoSinkWants {
  VideoSinkWants();
  VideoSinkWants(const VideoSinkWants&);
  VideoSinkWants& operator=(const VideoSinkWants&);
  ~VideoSinkWants();

  // Frames reach the sink upright (rotation 0) when set; otherwise they keep
  // their rotation.
  bool rotation_applied = false;
  // Every frame is replaced by a black one of the same size.
  bool black_frames = false;
  // Upper bound on width * height.
  int max_pixel_count = std::numeric_limits<int>::max();
  // Preferred width * height, at most max_pixel_count.
  absl::optional<int> target_pixel_count;
  int max_framerate_fps = std::numeric_limits<int>::max();
};

template <typename VideoFrameT>
class VideoSourceInterface {
 public:
  virtual ~VideoSourceInterface() = default;

  // Adds |sink|, or updates its wants when it is already attached.
  virtual void AddOrUpdateSink(VideoSinkInterface<VideoFrameT>* sink,
                               const VideoSinkWants& wants) = 0;
  // After this returns, |sink| is not called again.
  virtual void RemoveSink(VideoSinkInterface<VideoFrameT>* sink) = 0;
};

}  // namespace rtc

#endif  // API_VIDEO_VIDEO_SOURCE_INTERFACE_H_
