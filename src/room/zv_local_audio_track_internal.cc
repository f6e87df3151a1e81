#include "src/room/zv_local_audio_track_internal.h"

#include <atomic>
#include <string>

#include "src/room/track_api_report.h"
#include "src/sdk/platform_internal.h"

namespace zelvo {
namespace {

constexpr char kClass[] = "zelvo::ZVLocalAudioTrackInternal::";

// The track whose listener the audio data process holds. The process is
// one for all tracks, and the internal of a destroyed track may go only
// after a later track has set its own listener (a published one goes once
// its kit track has left the connection): it must not clear that one.
std::atomic<const ZVLocalAudioTrackInternal*> g_listener_owner{nullptr};

}  // namespace

ZVLocalAudioTrackInternal::ZVLocalAudioTrackInternal(RoomManager* room_manager)
    : ZVLocalTrackInternal(room_manager) {}

ZVLocalAudioTrackInternal::~ZVLocalAudioTrackInternal() {
  const ZVLocalAudioTrackInternal* owner = this;
  if (!g_listener_owner.compare_exchange_strong(owner, nullptr))
    return;
  const ZVTrackInfo* info = GetTrackInfo();
  SetAudioFrameListenerInternal(info->user_id, info->track_id, nullptr);
}

void ZVLocalAudioTrackInternal::SetAudioFrameListener(
    ZVAudioFrameListener* listener) {
  const ZVTrackInfo* info = GetTrackInfo();
  g_listener_owner = this;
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
