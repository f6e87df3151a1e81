#include "src/room/zv_custom_audio_track_impl.h"

#include "src/room/local_track_builder.h"
#include "src/room/track_api_report.h"
#include "src/sdk/platform_internal.h"
#include "zvrtc/zv_error_codes.h"

namespace zelvo {

ZVCustomAudioTrackImpl* ZVCustomAudioTrackImpl::Create(
    RoomManager* room,
    const std::string& local_id,
    const ZVCustomAudioTrackConfig& config) {
  ZVCustomAudioTrackImpl* track =
      MakeLocalTrack<ZVCustomAudioTrackImpl, ZVCustomAudioTrackInternal>(
          room, [&](ZVTrackInfo* info) {
            FillLocalRecord(local_id, "audio", kSourceTypeExternalPCM, false,
                            config.tag, info);
            FillAudioQuality(config.audio_quality, info);
            return BuildLocalAudio(room, info);
          });
  if (track)
    EnableCustomAudioInternal(true);
  return track;
}

ZVCustomAudioTrackImpl::~ZVCustomAudioTrackImpl() {
  FlushPushWindow();
}

void ZVCustomAudioTrackImpl::WillDetach() {
  FlushPushWindow();
}

void ZVCustomAudioTrackImpl::FlushPushWindow() {
  FlushCallWindow(&push_window_, "PushAudioFrame",
                  LocalTrackParams(internal().get()));
}

int ZVCustomAudioTrackImpl::PushAudioFrame(const uint8_t* data,
                                           uint32_t size,
                                           uint32_t bits_per_sample,
                                           uint32_t sample_rate,
                                           uint32_t channels) {
  std::shared_ptr<ZVCustomAudioTrackInternal> track = internal();
  CountCallInWindow(
      &push_window_, "zelvo::ZVCustomAudioTrackImpl::PushAudioFrame",
      [&] { return WithValidTrack(LocalTrackParams(track.get()), !!track); });
  if (!track)
    return kZVErrorNotConnected;
  return track->PushAudioFrame(data, size, bits_per_sample, sample_rate,
                               channels);
}

}  // namespace zelvo
