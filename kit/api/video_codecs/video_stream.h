#ifndef API_VIDEO_CODECS_VIDEO_STREAM_H_
#define API_VIDEO_CODECS_VIDEO_STREAM_H_

#include <string>

#include "absl/types/optional.h"

namespace webrtc {

// One encoded stream (a simulcast layer) of a video send stream.
struct VideoStream {
  VideoStream();
  VideoStream(const VideoStream&);
  ~VideoStream();
  std::string ToString() const;

  int width = 0;
  int height = 0;
  int max_framerate = -1;
  int min_bitrate_bps = -1;
  int target_bitrate_bps = -1;
  int max_bitrate_bps = -1;
  int max_qp = -1;
  absl::optional<int> num_temporal_layers;
  bool active = true;
};

}  // namespace webrtc

#endif  // API_VIDEO_CODECS_VIDEO_STREAM_H_
