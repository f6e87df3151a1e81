#ifndef ZVRTC_ZV_TYPES_H_
#define ZVRTC_ZV_TYPES_H_

#include <cstdint>

namespace zelvo {

// Native window handle of the render settings: an X11 Window id on Linux,
// 0 for no window.
using ZVWindowHandle = unsigned long;

enum ZVLogLevel : int32_t {
  kLogNone = 0,
  kLogVerbose = 1,
  kLogInfo = 2,
  kLogWarning = 3,
  kLogError = 4,
};

enum ZVTransportPolicy : int32_t {
  kForceUDP = 0,
  kForceTCP = 1,
  kPreferUDP = 2,
};

enum EncoderType : int32_t {
  EncodeOpenH264 = 0,
  EncodeH264QSV = 1,
  EncodeH264NVENC = 2,
  EncodeH264MobileHwCodec = 3,
};

enum class ZVClientMode : int32_t {
  // No role changes and no media relay.
  kRtc = 0,
  kLive = 1,
};

enum class ZVClientRole : int32_t {
  kBroadcaster = 0,
  // May not publish, unpublish, mute, stream or relay.
  kAudience = 1,
};

enum class ZVConnectionState : int32_t {
  kDisconnected = 0,
  kConnecting = 1,
  kConnected = 2,
  kReconnecting = 3,
  kReconnected = 4,
};

enum ZVTrackSourceType : int32_t {
  kSourceTypeNone = -1,
  kSourceTypeMicrophone = 0,
  kSourceTypeExternalPCM = 1,
  kSourceTypeCamera = 2,
  kSourceTypeScreenCasts = 3,
  kSourceTypeExternalYUV = 4,
};

enum ZVTrackProfile : int32_t {
  kProfileLow = 0,
  kProfileMedium = 1,
  kProfileHigh = 2,
};

enum ZVVideoDeviceState : int32_t {
  kVideoDeviceAdded = 1,
  kVideoDeviceRemoved = 2,
};

// Audio endpoint states as the system reports them.
enum ZVAudioDeviceState : int32_t {
  kAudioDeviceActive = 1,
  kAudioDeviceDisabled = 2,
  kAudioDeviceNotPresent = 4,
  kAudioDeviceUnplugged = 8,
};

// Audio route of ZVRTCEventListener::OnAudioRouteChanged; desktop builds have
// no routes and never report one.
enum ZVAudioDevice : int32_t {
  kAudioRouteSpeakerphone = 0,
  kAudioRouteEarpiece = 1,
  kAudioRouteHeadset = 2,
  kAudioRouteBluetooth = 3,
};

// Grades of ZVNetworkQuality; any value outside 1 to 4 reads as invalid.
enum ZVNetworkGrade : int32_t {
  kNetworkGradeInvalid = -1,
  kNetworkGradeExcellent = 1,
  kNetworkGradeGood = 2,
  kNetworkGradeFair = 3,
  kNetworkGradePoor = 4,
};

// Frame format of ZVVideoFrameListener::OnVideoFrame; the library delivers
// I420 only.
constexpr int kZVVideoFormatI420 = 1;

// Video types accepted by ZVCustomVideoTrack::PushVideoFrame.
enum ZVVideoType : int32_t {
  kVideoTypeI420 = 1,
  kVideoTypeRGB24 = 3,
  kVideoTypeYUY2 = 9,
};

}  // namespace zelvo

#endif  // ZVRTC_ZV_TYPES_H_
