#include "src/room/zv_custom_audio_track_internal.h"

#include <limits>

#include "src/sdk/platform_internal.h"
#include "zvrtc/zv_error_codes.h"

namespace zelvo {

ZVCustomAudioTrackInternal::ZVCustomAudioTrackInternal(
    RoomManager* room_manager)
    : ZVLocalAudioTrackInternal(room_manager) {}

ZVCustomAudioTrackInternal::~ZVCustomAudioTrackInternal() = default;

int ZVCustomAudioTrackInternal::PushAudioFrame(const uint8_t* data,
                                               uint32_t size,
                                               uint32_t bits_per_sample,
                                               uint32_t sample_rate,
                                               uint32_t channels) {
  // The process counts in int: a value beyond it is no PCM it could take,
  // and must not wrap into one that it would.
  constexpr uint32_t kIntMax = std::numeric_limits<int>::max();
  if (size > kIntMax || bits_per_sample > kIntMax || sample_rate > kIntMax ||
      channels > kIntMax) {
    return kZVErrorInvalidArgument;
  }
  return PushAudioFrameInternal(
      data, static_cast<int>(size), static_cast<int>(bits_per_sample),
      static_cast<int>(sample_rate), static_cast<int>(channels));
}

}  // namespace zelvo
