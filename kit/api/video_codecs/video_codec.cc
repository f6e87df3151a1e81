/*
 * Creates a codec configuration from the header's defaults and prints it as one line.
 */
#include "api/video_codecs/video_codec.h"

#include <sstream>

namespace webrtc {

VideoCodec::VideoCodec() = default;

std::string VideoCodec::ToString() const {
  std::ostringstream out;
  out << CodecTypeToPayloadString(codecType) << " " << width << "x" << height
      << " " << maxFramerate << " fps, kbps start " << startBitrate << " min "
      << minBitrate << " max " << maxBitrate;
  // Relies on the count being at most kMaxSimulcastStreams, the size of the array. A count of 0
  // prints no layer part.
  for (int i = 0; i < numberOfSimulcastStreams; ++i) {
    const SimulcastStream& stream = simulcastStream[i];
    out << ", layer " << i << " " << stream.width << "x" << stream.height
        << " max " << stream.maxBitrate;
  }
  return out.str();
}

}  // namespace webrtc
