#ifndef SRC_QOS_QOS_CONFIG_JSON_H_
#define SRC_QOS_QOS_CONFIG_JSON_H_

#include <json/value.h>

#include <list>
#include <string>

namespace zelvo {

struct ZVRTCSetting;
struct ZVVideoEncoderConfig;
struct ZVCameraVideoTrackConfig;
struct ZVScreenVideoTrackConfig;
struct ZVCustomVideoTrackConfig;
struct ZVAudioQuality;
struct ZVMediaRelayConfiguration;
struct ZVDirectLiveStreamingConfig;
struct ZVTranscodingLiveStreamingConfig;
struct ZVTranscodingLiveStreamingTrack;

// The JSON objects under which telemetry reports the public configuration
// records. Each reads the record given and keeps nothing.

Json::Value SettingToJsonObject(const ZVRTCSetting& setting);
Json::Value EncoderConfigToJson(const ZVVideoEncoderConfig& config);
Json::Value CameraConfigToJson(const ZVCameraVideoTrackConfig& config);
Json::Value ScreenConfigToJson(const ZVScreenVideoTrackConfig& config);
Json::Value CustomVideoConfigToJson(const ZVCustomVideoTrackConfig& config);
Json::Value AudioConfigToJson(const ZVAudioQuality& quality,
                              const std::string& tag);
Json::Value MediaRelayConfigToJson(const ZVMediaRelayConfiguration& config);
Json::Value DirectLiveConfigToJson(const ZVDirectLiveStreamingConfig& config);
Json::Value TranscodingLiveConfigToJson(
    const ZVTranscodingLiveStreamingConfig& config);
Json::Value TranscodingTracksToJson(
    const std::string& stream_id,
    const std::list<ZVTranscodingLiveStreamingTrack>& tracks);
// One layout track of an UpdateMergeTracks item.
Json::Value MergeLayoutTrackToJson(const ZVTranscodingLiveStreamingTrack& t);

}  // namespace zelvo

#endif  // SRC_QOS_QOS_CONFIG_JSON_H_
