/*
 * Copies stream settings memberwise and prints them as one line.
 */
#include "api/video_codecs/video_stream.h"

#include <sstream>

namespace webrtc {

VideoStream::VideoStream() = default;
VideoStream::VideoStream(const VideoStream&) = default;
VideoStream::~VideoStream() = default;

// num_temporal_layers is not part of the text. Frame rate, bitrates and QP that were not set show
// their default of -1.
std::string VideoStream::ToString() const {
  std::ostringstream out;
  out << "{width: " << width << ", height: " << height
      << ", max_framerate: " << max_framerate
      << ", min_bitrate_bps: " << min_bitrate_bps
      << ", target_bitrate_bps: " << target_bitrate_bps
      << ", max_bitrate_bps: " << max_bitrate_bps << ", max_qp: " << max_qp
      << ", active: " << (active ? "true" : "false") << "}";
  return out.str();
}

}  // namespace webrtc
