/*
 * Puts telemetry in front of the video operations: each one goes through Record, which reports the
 * call and hands back the internal, and is forwarded only if that is not null.
 */
#include "src/room/zv_remote_video_track_impl.h"

#include <string>

#include "src/room/track_api_report.h"

namespace zelvo {

ZVRemoteVideoTrackImpl::ZVRemoteVideoTrackImpl(
    std::shared_ptr<ZVRemoteVideoTrackInternal> internal) {
  SetInternal(std::move(internal));
}

ZVRemoteVideoTrackImpl::~ZVRemoteVideoTrackImpl() {
  if (std::shared_ptr<ZVRemoteVideoTrackInternal> track = internal())
    track->ClearApplicationHooks();
}

std::shared_ptr<ZVRemoteVideoTrackInternal> ZVRemoteVideoTrackImpl::Record(
    const char* operation,
    Json::Value extra) {
  // This one share serves both the report and the caller's forwarded call, so the internal cannot
  // go away between them.
  std::shared_ptr<ZVRemoteVideoTrackInternal> track = internal();
  // A missing internal is reported too, with a false valid-track flag, so RemoteTrackParams gets a
  // null pointer here.
  const Json::Value params = WithMembers(
      WithValidTrack(RemoteTrackParams(track.get()), !!track), extra);
  ReportTrackApi(std::string("zelvo::ZVRemoteVideoTrackImpl::") + operation,
                 params);
  return track;
}

void ZVRemoteVideoTrackImpl::SetVideoFrameListener(
    ZVVideoFrameListener* listener) {
  Json::Value extra;
  extra["valid_listener"] = listener != nullptr;
  if (auto track = Record("SetVideoFrameListener", extra))
    track->SetVideoFrameListener(listener);
}

void ZVRemoteVideoTrackImpl::Play(const ZVVideoRenderSetting& setting) {
  if (auto track = Record("Play"))
    track->Play(setting);
}

bool ZVRemoteVideoTrackImpl::IsMultiProfileEnabled() {
  auto track = Record("IsMultiProfileEnabled");
  // Without an internal the answer is false.
  return track && track->IsMultiProfileEnabled();
}

void ZVRemoteVideoTrackImpl::SetProfile(ZVTrackProfile profile) {
  Json::Value extra;
  extra["profile"] = static_cast<int>(profile);
  if (auto track = Record("SetProfile", extra))
    track->SetProfile(profile);
}

}  // namespace zelvo
