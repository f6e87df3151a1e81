#ifndef API_VIDEO_VIDEO_BITRATE_ALLOCATION_H_
#define API_VIDEO_VIDEO_BITRATE_ALLOCATION_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace webrtc {

constexpr size_t kMaxSpatialLayers = 5;
constexpr size_t kMaxTemporalStreams = 4;

// Bits per second for each (spatial or simulcast layer, temporal layer).
class VideoBitrateAllocation {
 public:
  VideoBitrateAllocation();

  // False when the indices are out of range or the sum would overflow.
  bool SetBitrate(size_t spatial_index,
                  size_t temporal_index,
                  uint32_t bitrate_bps);
  bool HasBitrate(size_t spatial_index, size_t temporal_index) const;
  uint32_t GetBitrate(size_t spatial_index, size_t temporal_index) const;
  bool IsSpatialLayerUsed(size_t spatial_index) const;
  uint32_t GetSpatialLayerSum(size_t spatial_index) const;
  uint32_t get_sum_bps() const { return sum_; }
  uint32_t get_sum_kbps() const { return (sum_ + 500) / 1000; }

  bool operator==(const VideoBitrateAllocation& other) const;
  bool operator!=(const VideoBitrateAllocation& other) const {
    return !(*this == other);
  }
  std::string ToString() const;

 private:
  uint32_t sum_ = 0;
  uint32_t bitrates_[kMaxSpatialLayers][kMaxTemporalStreams] = {};
  bool has_bitrate_[kMaxSpatialLayers][kMaxTemporalStreams] = {};
};

}  // namespace webrtc

#endif  // API_VIDEO_VIDEO_BITRATE_ALLOCATION_H_
