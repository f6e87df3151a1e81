#include "api/video/video_bitrate_allocation.h"

#include <limits>
#include <sstream>

namespace webrtc {

VideoBitrateAllocation::VideoBitrateAllocation() = default;

bool VideoBitrateAllocation::SetBitrate(size_t spatial_index,
                                        size_t temporal_index,
                                        uint32_t bitrate_bps) {
  if (spatial_index >= kMaxSpatialLayers ||
      temporal_index >= kMaxTemporalStreams) {
    return false;
  }
  const uint64_t new_sum = static_cast<uint64_t>(sum_) -
                           bitrates_[spatial_index][temporal_index] +
                           bitrate_bps;
  if (new_sum > std::numeric_limits<uint32_t>::max())
    return false;
  bitrates_[spatial_index][temporal_index] = bitrate_bps;
  has_bitrate_[spatial_index][temporal_index] = true;
  sum_ = static_cast<uint32_t>(new_sum);
  return true;
}

bool VideoBitrateAllocation::HasBitrate(size_t spatial_index,
                                        size_t temporal_index) const {
  return spatial_index < kMaxSpatialLayers &&
         temporal_index < kMaxTemporalStreams &&
         has_bitrate_[spatial_index][temporal_index];
}

uint32_t VideoBitrateAllocation::GetBitrate(size_t spatial_index,
                                            size_t temporal_index) const {
  if (!HasBitrate(spatial_index, temporal_index))
    return 0;
  return bitrates_[spatial_index][temporal_index];
}

bool VideoBitrateAllocation::IsSpatialLayerUsed(size_t spatial_index) const {
  for (size_t t = 0; t < kMaxTemporalStreams; ++t) {
    if (HasBitrate(spatial_index, t))
      return true;
  }
  return false;
}

uint32_t VideoBitrateAllocation::GetSpatialLayerSum(
    size_t spatial_index) const {
  uint32_t sum = 0;
  for (size_t t = 0; t < kMaxTemporalStreams; ++t)
    sum += GetBitrate(spatial_index, t);
  return sum;
}

bool VideoBitrateAllocation::operator==(
    const VideoBitrateAllocation& other) const {
  for (size_t s = 0; s < kMaxSpatialLayers; ++s) {
    for (size_t t = 0; t < kMaxTemporalStreams; ++t) {
      if (HasBitrate(s, t) != other.HasBitrate(s, t) ||
          GetBitrate(s, t) != other.GetBitrate(s, t)) {
        return false;
      }
    }
  }
  return true;
}

std::string VideoBitrateAllocation::ToString() const {
  std::ostringstream out;
  out << "VideoBitrateAllocation [";
  for (size_t s = 0; s < kMaxSpatialLayers; ++s) {
    if (!IsSpatialLayerUsed(s))
      continue;
    out << " " << s << ": " << GetSpatialLayerSum(s);
  }
  out << " ] sum " << sum_;
  return out.str();
}

}  // namespace webrtc
