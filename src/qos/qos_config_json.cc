#include "src/qos/qos_config_json.h"

#include "src/common/stretch_mode_name.h"
#include "src/qos/qos_names.h"
#include "zvrtc/zv_records.h"
#include "zvrtc/zv_tracks.h"

namespace zelvo {

namespace {

Json::Value RoomInfoToJson(const ZVMediaRelayRoomInfo& room) {
  Json::Value object(Json::objectValue);
  object["room_name"] = room.room_name;
  object["relay_token"] = room.relay_token;
  return object;
}

Json::Value ImageToJson(const ZVTranscodingLiveStreamingImage& image) {
  Json::Value object(Json::objectValue);
  object["url"] = image.url;
  object["x"] = image.x;
  object["y"] = image.y;
  object["width"] = image.width;
  object["height"] = image.height;
  return object;
}

}  // namespace

Json::Value MergeLayoutTrackToJson(const ZVTranscodingLiveStreamingTrack& t) {
  Json::Value object(Json::objectValue);
  object["track_id"] = t.track_id;
  object["x"] = t.x;
  object["y"] = t.y;
  object["w"] = t.width;
  object["h"] = t.height;
  object["z"] = t.z;
  if (t.stretch_mode != -1)
    object["stretch_mode"] = StretchModeName(t.stretch_mode);
  object["support_sei"] = t.support_sei;
  return object;
}

Json::Value SettingToJsonObject(const ZVRTCSetting& setting) {
  Json::Value object(Json::objectValue);
  object["maintain_resolution"] = setting.maintain_resolution;
  object["default_audio_route_speaker"] = setting.default_audio_route_speaker;
  object["aec3_enabled"] = setting.aec3_enabled;
  object["audio_redundant_enabled"] = true;
  object["video_error_correction_enabled"] = true;
  object["encoder_quality_mode_enabled"] = setting.encoder_quality_mode_enabled;
  object["encoder_type"] =
      EncoderTypeName(static_cast<int>(setting.encoder_type));
  object["transport_policy"] =
      TransportPolicyName(static_cast<int>(setting.transport_policy));
  object["log_level"] = LogLevelName(static_cast<int>(setting.log_level));
  return object;
}

Json::Value EncoderConfigToJson(const ZVVideoEncoderConfig& config) {
  Json::Value object(Json::objectValue);
  object["width"] = config.width;
  object["height"] = config.height;
  object["frame_rate"] = config.frame_rate;
  object["bitrate"] = config.bitrate;
  return object;
}

Json::Value CameraConfigToJson(const ZVCameraVideoTrackConfig& config) {
  Json::Value object(Json::objectValue);
  object["id"] = config.id;
  object["tag"] = config.tag;
  object["multi_profile_enabled"] = config.multi_profile_enabled;
  object["encoder_config"] = EncoderConfigToJson(config.encoder_config);
  Json::Value& capture = object["capture_config"];
  capture["width"] = config.capture_config.width;
  capture["height"] = config.capture_config.height;
  capture["frame_rate"] = config.capture_config.frame_rate;
  return object;
}

Json::Value ScreenConfigToJson(const ZVScreenVideoTrackConfig& config) {
  Json::Value object(Json::objectValue);
  object["id"] = config.id;
  object["tag"] = config.tag;
  object["multi_profile_enabled"] = config.multi_profile_enabled;
  object["window_graphics_capture_enabled"] =
      config.window_graphics_capture_enabled;
  object["encoder_config"] = EncoderConfigToJson(config.encoder_config);
  return object;
}

Json::Value CustomVideoConfigToJson(const ZVCustomVideoTrackConfig& config) {
  Json::Value object(Json::objectValue);
  object["tag"] = config.tag;
  object["multi_profile_enabled"] = config.multi_profile_enabled;
  object["encoder_config"] = EncoderConfigToJson(config.encoder_config);
  return object;
}

Json::Value AudioConfigToJson(const ZVAudioQuality& quality,
                              const std::string& tag) {
  Json::Value object(Json::objectValue);
  Json::Value& audio = object["audio_quality"];
  audio["sample_rate"] = quality.sample_rate;
  audio["channel_count"] = quality.channel_count;
  audio["bits_per_sample"] = quality.bits_per_sample;
  audio["bitrate"] = quality.bitrate;
  object["tag"] = tag;
  return object;
}

Json::Value MediaRelayConfigToJson(const ZVMediaRelayConfiguration& config) {
  Json::Value object(Json::objectValue);
  object["src_room"] = RoomInfoToJson(config.src_room);
  for (const ZVMediaRelayRoomInfo& room : config.dst_rooms)
    object["dst_rooms"].append(RoomInfoToJson(room));
  return object;
}

Json::Value DirectLiveConfigToJson(const ZVDirectLiveStreamingConfig& config) {
  Json::Value object(Json::objectValue);
  object["stream_id"] = config.stream_id;
  object["publish_url"] = config.publish_url;
  object["audio_track"] =
      config.audio_track ? config.audio_track->GetTrackID() : std::string();
  object["video_track"] =
      config.video_track ? config.video_track->GetTrackID() : std::string();
  return object;
}

Json::Value TranscodingLiveConfigToJson(
    const ZVTranscodingLiveStreamingConfig& config) {
  Json::Value object(Json::objectValue);
  object["stream_id"] = config.stream_id;
  object["publish_url"] = config.publish_url;
  object["width"] = config.width;
  object["height"] = config.height;
  object["fps"] = config.fps;
  object["bitrate"] = config.bitrate;
  object["min_bitrate"] = config.min_bitrate;
  object["max_bitrate"] = config.max_bitrate;
  object["hold_last_frame"] = config.hold_last_frame;
  object["stretch_mode"] = config.stretch_mode;
  const ZVTranscodingLiveStreamingImage& background = config.merge_background;
  if (!background.url.empty() && background.width > 0 && background.height > 0)
    object["merge_background"] = ImageToJson(background);
  for (const ZVTranscodingLiveStreamingImage& mark : config.watermarks)
    object["watermarks"].append(ImageToJson(mark));
  return object;
}

Json::Value TranscodingTracksToJson(
    const std::string& stream_id,
    const std::list<ZVTranscodingLiveStreamingTrack>& tracks) {
  Json::Value object(Json::objectValue);
  object["stream_id"] = stream_id;
  for (const ZVTranscodingLiveStreamingTrack& t : tracks) {
    Json::Value element(Json::objectValue);
    element["track_id"] = t.track_id;
    element["x"] = t.x;
    element["y"] = t.y;
    element["z"] = t.z;
    element["width"] = t.width;
    element["height"] = t.height;
    element["support_sei"] = t.support_sei;
    element["stretch_mode"] = t.stretch_mode;
    object["transcoding_tracks"].append(element);
  }
  return object;
}

}  // namespace zelvo
