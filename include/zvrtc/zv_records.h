#ifndef ZVRTC_ZV_RECORDS_H_
#define ZVRTC_ZV_RECORDS_H_

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "zvrtc/zv_types.h"

namespace zelvo {

class ZVLocalAudioTrack;
class ZVLocalVideoTrack;
class ZVRemoteAudioTrack;
class ZVRemoteVideoTrack;

// Configuration records: plain values passed by reference; the library copies
// what it keeps. Bitrates are in kbps. A default-constructed ZVRTCSetting is
// the setting the engine uses when it starts without ZVRTC::Init.
struct ZVRTCSetting {
  bool aec3_enabled = true;
  bool maintain_resolution = false;
  bool encoder_quality_mode_enabled = false;
  bool default_audio_route_speaker = true;
  ZVLogLevel log_level = kLogInfo;
  int32_t transport_policy = kForceUDP;  // ZVTransportPolicy
  EncoderType encoder_type = EncodeOpenH264;
};

struct ZVRTCClientConfig {
  ZVClientMode mode = ZVClientMode::kRtc;
  ZVClientRole role = ZVClientRole::kBroadcaster;
};

struct ZVVideoEncoderConfig {
  int32_t width = 0;
  int32_t height = 0;
  int32_t frame_rate = 0;
  int32_t bitrate = 0;
};

struct ZVVideoCaptureConfig {
  int32_t width = 0;
  int32_t height = 0;
  int32_t frame_rate = 0;
};

struct ZVCameraVideoTrackConfig {
  ZVVideoEncoderConfig encoder_config;
  ZVVideoCaptureConfig capture_config;
  std::string id;  // ZVCameraInfo::device_id
  std::string tag;
  bool multi_profile_enabled = false;
};

struct ZVScreenVideoTrackConfig {
  ZVVideoEncoderConfig encoder_config;
  std::string id;  // ZVScreenWindowInfo::id
  std::string tag;
  bool multi_profile_enabled = false;
  bool window_graphics_capture_enabled = false;
};

struct ZVCustomVideoTrackConfig {
  ZVVideoEncoderConfig encoder_config;
  std::string tag;
  bool multi_profile_enabled = false;
};

// 0 in any field lets the library choose.
struct ZVAudioQuality {
  int32_t sample_rate = 0;
  int32_t channel_count = 0;
  int32_t bits_per_sample = 0;
  int32_t bitrate = 0;
};

struct ZVMicrophoneAudioTrackConfig {
  ZVAudioQuality audio_quality;
  std::string tag;
};

struct ZVCustomAudioTrackConfig {
  ZVAudioQuality audio_quality;
  std::string tag;
};

struct ZVVideoRenderSetting {
  ZVWindowHandle window = 0;
  int32_t render_mode = 0;  // 0 OpenGL, 1 X11 image, 2 none
  int32_t rotation = 0;     // degrees, after the frame's own rotation
  int32_t fill_mode = 0;    // 0 fill by cropping, 1 fit with borders, 2 stretch
  bool mirror = false;
};

struct ZVDirectLiveStreamingConfig {
  ZVLocalAudioTrack* audio_track = nullptr;  // may be null
  ZVLocalVideoTrack* video_track = nullptr;  // may be null
  std::string stream_id;
  std::string publish_url;
};

struct ZVTranscodingLiveStreamingImage {
  std::string url;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// Stretch modes: 0 aspect fill, 1 aspect fit, 2 scale to fit, -1 not set.
struct ZVTranscodingLiveStreamingConfig {
  std::string stream_id;
  std::string publish_url;
  ZVTranscodingLiveStreamingImage merge_background;
  std::list<ZVTranscodingLiveStreamingImage> watermarks;
  int32_t width = 0;
  int32_t height = 0;
  int32_t fps = 0;
  int32_t bitrate = 0;
  int32_t min_bitrate = 0;
  int32_t max_bitrate = 0;
  bool hold_last_frame = false;
  int32_t stretch_mode = -1;
};

struct ZVTranscodingLiveStreamingTrack {
  std::string track_id;
  int32_t x = 0;
  int32_t y = 0;
  int32_t z = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stretch_mode = -1;
  bool support_sei = false;
};

struct ZVMediaRelayRoomInfo {
  std::string room_name;
  std::string relay_token;  // a room token of that room
};

struct ZVMediaRelayConfiguration {
  ZVMediaRelayRoomInfo src_room;
  std::vector<ZVMediaRelayRoomInfo> dst_rooms;
};

// Result records, filled by the library.
struct ZVConnectionDisconnectedInfo {
  enum Reason : int32_t {
    kLeave = 0,
    kKickedOut = 1,
    kServerDisconnected = 2,
    kJoinRefused = 3,
    kError = 4,
  };
  int32_t reason = kLeave;
  int32_t error_code = 0;
  std::string error_message;
};

struct ZVRemoteUser {
  std::string user_id;
  std::string user_data;
  std::list<ZVRemoteAudioTrack*> audio_tracks;
  std::list<ZVRemoteVideoTrack*> video_tracks;
};

struct ZVCustomMessage {
  std::string message_id;
  std::string user_id;  // the sender
  std::string content;
  int64_t timestamp = 0;
};

struct ZVNetworkQuality {
  int32_t uplink_grade = kNetworkGradeInvalid;    // ZVNetworkGrade
  int32_t downlink_grade = kNetworkGradeInvalid;  // ZVNetworkGrade
};

struct ZVLocalAudioTrackStats {
  int32_t uplink_bitrate_bps = 0;
  int32_t uplink_rtt_ms = 0;
  int32_t uplink_lost_rate_percent = 0;
};

struct ZVLocalVideoTrackStats {
  ZVTrackProfile profile = kProfileHigh;
  int32_t uplink_framerate = 0;
  int32_t uplink_bitrate_bps = 0;
  int32_t uplink_rtt_ms = 0;
  int32_t uplink_lost_rate_percent = 0;
};

struct ZVRemoteAudioTrackStats {
  int32_t downlink_bitrate_bps = 0;
  int32_t downlink_lost_rate_percent = 0;
};

struct ZVRemoteVideoTrackStats {
  ZVTrackProfile profile = kProfileHigh;
  int32_t downlink_framerate = 0;
  int32_t downlink_bitrate_bps = 0;
  int32_t downlink_lost_rate_percent = 0;
};

struct ZVLiveStreamingErrorInfo {
  int32_t type = 0;  // 0 start, 1 stop, 2 transcoding-track update
  int32_t code = 0;
  std::string message;
};

// Device and capture-source tables of ZVRTC. Texts are UTF-8.
struct ZVAudioDeviceInfo {
  std::string device_id;
  std::string device_name;
  bool is_default = false;
};

struct ZVCameraCapability {
  int32_t width = 0;
  int32_t height = 0;
  int32_t max_fps = 0;
  int32_t video_type = 0;  // capture video type: 1 I420, 9 YUY2, 12 MJPEG, ...
};

struct ZVCameraInfo {
  std::string device_id;
  std::string device_name;  // unique within the table
  std::vector<ZVCameraCapability> capabilities;
};

struct ZVScreenWindowInfo {
  std::string id;  // decimal source id: screen index or window id
  std::string title;
  int32_t is_screen = 0;  // 1 screen, 0 window
};

// Manual focus point of a camera track; the zero point has all fields 0.
struct ZVFocusPoint {
  float x = 0.0f;
  float y = 0.0f;
  int32_t width = 0;
  int32_t height = 0;
};

}  // namespace zelvo

#endif  // ZVRTC_ZV_RECORDS_H_
