/*
 * Forwards the application's calls on a remote audio track to its shared internal and reports them
 * as telemetry. Each method works on its own copy of the internal's pointer, and reports go out
 * even when there is none.
 */
#include "src/room/zv_remote_audio_track_impl.h"

#include <string>

#include "src/room/track_api_report.h"

namespace zelvo {
namespace {

constexpr char kClass[] = "zelvo::ZVRemoteAudioTrackImpl::";

}  // namespace

ZVRemoteAudioTrackImpl::ZVRemoteAudioTrackImpl(
    std::shared_ptr<ZVRemoteAudioTrackInternal> internal) {
  SetInternal(std::move(internal));
}

ZVRemoteAudioTrackImpl::~ZVRemoteAudioTrackImpl() {
  // The internal is shared, so it may live on; the hooks are cleared while this object can still
  // reach it.
  if (std::shared_ptr<ZVRemoteAudioTrackInternal> track = internal())
    track->ClearApplicationHooks();
}

void ZVRemoteAudioTrackImpl::SetAudioFrameListener(
    ZVAudioFrameListener* listener) {
  if (std::shared_ptr<ZVRemoteAudioTrackInternal> track = internal())
    track->SetAudioFrameListener(listener);
  Json::Value params;
  params["track_id"] = GetTrackID();
  params["valid_listener"] = listener != nullptr;
  ReportTrackApi(std::string(kClass) + "SetAudioFrameListener", params);
}

void ZVRemoteAudioTrackImpl::SetVolume(double volume) {
  if (std::shared_ptr<ZVRemoteAudioTrackInternal> track = internal())
    track->SetVolume(volume);
  // The exchange lets one caller through, even when first calls race. After SetVolume(50) and
  // SetVolume(80) both volumes are applied, but only 50 is reported.
  if (volume_reported_.exchange(true))
    return;
  Json::Value params;
  params["track_id"] = GetTrackID();
  params["volume"] = volume;
  ReportTrackApi(std::string(kClass) + "SetVolume", params);
}

float ZVRemoteAudioTrackImpl::GetVolumeLevel() {
  if (!level_reported_.exchange(true)) {
    Json::Value params;
    params["track_id"] = GetTrackID();
    ReportTrackApi(std::string(kClass) + "GetVolumeLevel", params);
  }
  std::shared_ptr<ZVRemoteAudioTrackInternal> track = internal();
  return track ? track->GetVolumeLevel() : 0.0f;
}

}  // namespace zelvo
