/*
 * Supplies the encoder's parameter and info types with their constructors, and a default answer to
 * GetEncoderInfo().
 */
#include "api/video_codecs/video_encoder.h"

namespace webrtc {

VideoEncoder::EncoderInfo::EncoderInfo() = default;
VideoEncoder::EncoderInfo::EncoderInfo(const EncoderInfo&) = default;
VideoEncoder::EncoderInfo& VideoEncoder::EncoderInfo::operator=(
    const EncoderInfo&) = default;
VideoEncoder::EncoderInfo::~EncoderInfo() = default;

VideoEncoder::RateControlParameters::RateControlParameters() = default;

VideoEncoder::RateControlParameters::RateControlParameters(
    const VideoBitrateAllocation& bitrate,
    double framerate_fps,
    int64_t bandwidth_allocation_bps)
    : bitrate(bitrate),
      framerate_fps(framerate_fps),
      bandwidth_allocation_bps(bandwidth_allocation_bps) {}

// Applies to encoders that do not override it: the name is "unknown" and every capability flag is
// false, so an encoder that accepts native buffers has to say so itself.
VideoEncoder::EncoderInfo VideoEncoder::GetEncoderInfo() const {
  return EncoderInfo();
}

}  // namespace webrtc
