#include "src/room/zv_local_audio_track_internal.h"

#include <string>

#include "src/room/track_api_report.h"
#include "src/sdk/platform_internal.h"

namespace zelvo {
namespace {

constexpr char kClass[] = "zelvo::ZVLocalAudioTrackInternal::";

}  // namespace

ZVLocalAudioTrackInternal::ZVLocalAudioTrackInternal(RoomManager* room_manager)
    : ZVLocalTrackInternal(room_manager) {}

ZVLocalAudioTrackInternal::~ZVLocalAudioTrackInternal() {
  const ZVTrackInfo* info = GetTrackInfo();
  SetAudioFrameListenerInternal(info->user_id, info->track_id, nullptr);
}

void ZVLocalAudioTrackInternal::SetAudioFrameListener(
    ZVAudioFrameListener* listener) {
  const ZVTrackInfo* info = GetTrackInfo();
  SetAudioFrameListenerInternal(info->user_id, info->track_id, listener);
  Json::Value params = LocalTrackParams(this);
  params["valid_listener"] = listener != nullptr;
  ReportTrackApi(std::string(kClass) + "SetAudioFrameListener", params);
}

void ZVLocalAudioTrackInternal::SetVolume(double volume) {
  SetLocalAudioVolumeInternal(volume);
  if (volume_reported_.exchange(true))
    return;
  Json::Value params = LocalTrackParams(this);
  params["volume"] = volume;
  ReportTrackApi(std::string(kClass) + "SetVolume", params);
}

float ZVLocalAudioTrackInternal::GetVolumeLevel() {
  if (!level_reported_.exchange(true)) {
    ReportTrackApi(std::string(kClass) + "GetVolumeLevel",
                   LocalTrackParams(this));
  }
  return GetLocalAudioVolumeLevelInternal();
}

void ZVLocalAudioTrackInternal::MixAudioWithSoundCard(
    bool enable,
    float volume_scale_ratio) {
  MixAudioWithSoundCardInternal(enable, volume_scale_ratio);
  Json::Value params = LocalTrackParams(this);
  params["enable"] = enable;
  params["volume_scale_ratio"] = static_cast<double>(volume_scale_ratio);
  ReportTrackApi(std::string(kClass) + "MixAudioWithSoundCard", params);
}

}  // namespace zelvo
