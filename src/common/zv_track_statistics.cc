#include "src/common/zv_track_statistics.h"

#include "rtc_base/time_utils.h"

namespace zelvo {

ZVTrackStatistics::ZVTrackStatistics(int32_t profile)
    : video_profile(profile),
      created_at_ms(rtc::TimeMillis()),
      updated_at_ms(created_at_ms) {}

ZVTrackStatistics::ZVTrackStatistics(const ZVTrackStatistics& other) = default;

ZVTrackStatistics& ZVTrackStatistics::operator=(
    const ZVTrackStatistics& other) = default;

ZVTrackStatistics::~ZVTrackStatistics() = default;

}  // namespace zelvo
