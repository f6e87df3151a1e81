// The "APIFired" records of the public operations.

#include <utility>

#include "src/qos/qos_config_json.h"
#include "src/qos/qos_manager.h"
#include "src/qos/qos_track_json.h"
#include "zvrtc/zv_records.h"

namespace zelvo {

void QosManager::ReportAPIFiredItem(const std::string& api_name,
                                    Json::Value parameters) {
  auto item = NewItem(QosEventId::kAPIFired);
  item->fields["api_name"] = api_name;
  if (!parameters.isNull())
    item->fields["parameters"] = std::move(parameters);
  HandleReport(std::move(item));
}

void QosManager::ReportAPIFired(const std::string& api_name) {
  ReportAPIFiredItem(api_name, Json::Value());
}

void QosManager::ReportAPIFiredWithParams(const std::string& api_name,
                                          const Json::Value& params) {
  Json::Value parameters(Json::arrayValue);
  parameters.append(params);
  ReportAPIFiredItem(api_name, std::move(parameters));
}

void QosManager::ReportAPIFiredWithSetting(const std::string& api_name,
                                           const ZVRTCSetting& setting) {
  ReportAPIFiredWithParams(api_name, SettingToJson(setting));
}

void QosManager::ReportAPIFiredWithCameraConfig(
    const std::string& api_name,
    const ZVCameraVideoTrackConfig& config) {
  ReportAPIFiredWithParams(api_name, CameraConfigToJson(config));
}

void QosManager::ReportAPIFiredWithScreenConfig(
    const std::string& api_name,
    const ZVScreenVideoTrackConfig& config) {
  ReportAPIFiredWithParams(api_name, ScreenConfigToJson(config));
}

void QosManager::ReportAPIFiredWithCustomVideoConfig(
    const std::string& api_name,
    const ZVCustomVideoTrackConfig& config) {
  ReportAPIFiredWithParams(api_name, CustomVideoConfigToJson(config));
}

void QosManager::ReportAPIFiredWithAudioConfig(
    const std::string& api_name,
    const ZVMicrophoneAudioTrackConfig& config) {
  ReportAPIFiredWithParams(api_name,
                           AudioConfigToJson(config.audio_quality, config.tag));
}

void QosManager::ReportAPIFiredWithAudioConfig(
    const std::string& api_name,
    const ZVCustomAudioTrackConfig& config) {
  ReportAPIFiredWithParams(api_name,
                           AudioConfigToJson(config.audio_quality, config.tag));
}

void QosManager::ReportAPIFiredWithLocalTracks(
    const std::string& api_name,
    const std::list<ZVTrackInfo*>& tracks) {
  ReportAPIFiredItem(api_name, TrackListToJson(tracks, &LocalTrackToJson));
}

void QosManager::ReportAPIFiredWithRemoteTracks(
    const std::string& api_name,
    const std::list<ZVTrackInfo*>& tracks) {
  ReportAPIFiredItem(api_name, TrackListToJson(tracks, &RemoteTrackToJson));
}

void QosManager::ReportAPIFiredWithMediaRelayConfig(
    const std::string& api_name,
    const ZVMediaRelayConfiguration& config) {
  ReportAPIFiredWithParams(api_name, MediaRelayConfigToJson(config));
}

void QosManager::ReportAPIFiredWithDirectLiveConfig(
    const std::string& api_name,
    const ZVDirectLiveStreamingConfig& config) {
  ReportAPIFiredWithParams(api_name, DirectLiveConfigToJson(config));
}

void QosManager::ReportAPIFiredWithTranscodingLiveConfig(
    const std::string& api_name,
    const ZVTranscodingLiveStreamingConfig& config) {
  ReportAPIFiredWithParams(api_name, TranscodingLiveConfigToJson(config));
}

void QosManager::ReportAPIFiredWithTranscodingTracks(
    const std::string& api_name,
    const std::string& stream_id,
    const std::list<ZVTranscodingLiveStreamingTrack>& tracks) {
  ReportAPIFiredWithParams(api_name,
                           TranscodingTracksToJson(stream_id, tracks));
}

Json::Value QosManager::SettingToJson(const ZVRTCSetting& setting) {
  return SettingToJsonObject(setting);
}

}  // namespace zelvo
