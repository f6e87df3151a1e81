#ifndef ZVRTC_ZV_LISTENERS_H_
#define ZVRTC_ZV_LISTENERS_H_

#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "zvrtc/zv_export.h"
#include "zvrtc/zv_records.h"
#include "zvrtc/zv_types.h"

namespace zelvo {

class ZVRemoteAudioTrack;
class ZVRemoteTrack;
class ZVRemoteVideoTrack;

// Listener and callback interfaces that the application implements. The
// application keeps its listener objects alive while the library holds them;
// the library never deletes them. The order of the virtual operations is part
// of the interface.

// Device events; every operation has an empty default. Called on the
// library's device-monitor threads, one event at a time; a callback may query
// the device lists but should return quickly.
class ZVRTC_API ZVRTCEventListener {
 public:
  virtual void OnVideoDeviceStateChanged(ZVVideoDeviceState state,
                                         const std::string& device);
  virtual void OnAudioDeviceStateChanged(ZVAudioDeviceState state,
                                         const std::string& device_id);
  virtual void OnAudioRouteChanged(ZVAudioDevice route);

 protected:
  virtual ~ZVRTCEventListener() = default;
};

// Called on the library's engine thread "ZVSignalEngine", one callback at a
// time and in the order of the events, never while the library holds a lock.
// A callback may call any operation of the client, and may destroy the client
// itself (ZVRTC::DestroyClient); callbacks still queued are then dropped. A
// callback that blocks holds back every later one.
class ZVRTC_API ZVClientEventListener {
 public:
  // `info` is set with kDisconnected only.
  virtual void OnConnectionStateChanged(
      ZVConnectionState state,
      const ZVConnectionDisconnectedInfo* info) = 0;
  virtual void OnUserJoined(const std::string& user_id,
                            const std::string& user_data) = 0;
  virtual void OnUserLeft(const std::string& user_id) = 0;
  virtual void OnUserReconnecting(const std::string& user_id) = 0;
  virtual void OnUserReconnected(const std::string& user_id) = 0;
  virtual void OnUserPublished(const std::string& user_id,
                               const std::list<ZVRemoteTrack*>& tracks) = 0;
  virtual void OnUserUnpublished(const std::string& user_id,
                                 const std::list<ZVRemoteTrack*>& tracks) = 0;
  virtual void OnSubscribed(const std::string& user_id,
                            const std::list<ZVRemoteAudioTrack*>& audio,
                            const std::list<ZVRemoteVideoTrack*>& video) = 0;
  virtual void OnMessageReceived(const ZVCustomMessage& message) = 0;
  // `state` is the server's relay state 0 to 5, or 255 for any other.
  virtual void OnMediaRelayStateChanged(const std::string& relay_room,
                                        int state) = 0;

 protected:
  virtual ~ZVClientEventListener() = default;
};

// Called on the engine thread "ZVSignalEngine", in order with the client's
// other callbacks; the same calls are allowed as from ZVClientEventListener.
class ZVRTC_API ZVPublishResultCallback {
 public:
  virtual void OnPublished() = 0;
  virtual void OnPublishError(int error_code, const std::string& message) = 0;

 protected:
  virtual ~ZVPublishResultCallback() = default;
};

// Called on the engine thread "ZVSignalEngine"; see ZVClientEventListener.
class ZVRTC_API ZVTrackInfoChangedListener {
 public:
  virtual void OnVideoProfileChanged(const std::string& user_id,
                                     const std::string& track_id,
                                     ZVTrackProfile profile) = 0;
  virtual void OnMuteStateChanged(const std::string& user_id,
                                  const std::string& track_id,
                                  bool muted) = 0;

 protected:
  virtual ~ZVTrackInfoChangedListener() = default;
};

// Called on the engine thread "ZVSignalEngine"; see ZVClientEventListener.
class ZVRTC_API ZVLiveStreamingListener {
 public:
  virtual void OnStarted(const std::string& stream_id) = 0;
  virtual void OnStopped(const std::string& stream_id) = 0;
  virtual void OnTranscodingTracksUpdated(const std::string& stream_id) = 0;
  virtual void OnError(const std::string& stream_id,
                       const ZVLiveStreamingErrorInfo& error) = 0;

 protected:
  virtual ~ZVLiveStreamingListener() = default;
};

// Called on the engine thread "ZVSignalEngine"; see ZVClientEventListener.
class ZVRTC_API ZVClientRoleListener {
 public:
  virtual void OnClientRoleChanged(ZVClientRole role) = 0;
  virtual void OnClientRoleError(int code, const std::string& message) = 0;

 protected:
  virtual ~ZVClientRoleListener() = default;
};

// Called on the engine thread "ZVSignalEngine"; see ZVClientEventListener.
class ZVRTC_API ZVMediaRelayListener {
 public:
  // Relay room name to the server's relay state (0 to 5, 255 for any other).
  virtual void OnMediaRelaySuccess(
      const std::map<std::string, int>& room_states) = 0;
  virtual void OnMediaRelayError(int code, const std::string& message) = 0;

 protected:
  virtual ~ZVMediaRelayListener() = default;
};

// Called on the publishing thread "signal-publish". A callback must return
// quickly and must not call client operations, which wait for that thread.
class ZVRTC_API ZVNetworkQualityListener {
 public:
  // The local user's uplink and downlink grade, every 3000 ms.
  virtual void OnNetworkQualityNotified(
      const ZVNetworkQuality& local_quality) = 0;

 protected:
  virtual ~ZVNetworkQualityListener() = default;
};

// The mixed playout signal; `pcm` is valid during the call only. Called on
// the media engine's audio playout thread every 10 ms: copy what is needed and
// return; calling client or track operations from here may deadlock.
class ZVRTC_API ZVRemoteAudioMixedFrameListener {
 public:
  virtual void OnRemoteAudioMixedFrame(const void* pcm,
                                       int size_bytes,
                                       int bits_per_sample,
                                       int sample_rate,
                                       int channels) = 0;

 protected:
  virtual ~ZVRemoteAudioMixedFrameListener() = default;
};

// Captured or received PCM of one track; `pcm` is valid during the call only.
// Called on the media engine's audio threads (capture, or decoding and
// playout): copy what is needed and return; calling client or track
// operations from here may deadlock.
class ZVRTC_API ZVAudioFrameListener {
 public:
  virtual void OnAudioFrame(const std::string& user_id,
                            const std::string& track_id,
                            const void* pcm,
                            int size_bytes,
                            int bits_per_sample,
                            int sample_rate,
                            int channels) = 0;

 protected:
  virtual ~ZVAudioFrameListener() = default;
};

// Raw video frames of one track as one packed I420 block (the Y plane, then
// U, then V, each row without padding; the chroma planes are
// (width + 1) / 2 by (height + 1) / 2). `format` is kZVVideoFormatI420.
// `data` belongs to the library and is valid during the call only. Called on
// the media engine's video threads (capture, or decoding): copy what is needed
// and return; calling client or track operations from here may deadlock.
class ZVRTC_API ZVVideoFrameListener {
 public:
  virtual void OnVideoFrame(const std::string& user_id,
                            const std::string& track_id,
                            const uint8_t* data,
                            int size,
                            int width,
                            int height,
                            int format) = 0;

 protected:
  virtual ~ZVVideoFrameListener() = default;
};

// Camera errors of a camera track; the default does nothing. Called on the
// camera's capture thread; a callback should return quickly and must not
// destroy the track.
class ZVRTC_API ZVCameraEventListener {
 public:
  virtual ~ZVCameraEventListener() = default;
  virtual void OnCameraError(int code, const std::string& message);
};

// Capture errors of a screen or window track; the default does nothing.
// Called on the screen-capture thread; a callback should return quickly and
// must not destroy the track.
class ZVRTC_API ZVScreenEventListener {
 public:
  virtual ~ZVScreenEventListener() = default;
  virtual void OnSreenError(int code, const std::string& message);
};

// Result of ZVCameraVideoTrack::SwitchCamera; desktop cameras cannot be
// switched, so the library never calls it.
class ZVRTC_API ZVCameraSwitchResultCallback {
 public:
  virtual ~ZVCameraSwitchResultCallback() = default;
  // `facing` as ZVCameraVideoTrack::GetCameraFacing reports it.
  virtual void OnCameraSwitched(int facing) = 0;
  virtual void OnCameraSwitchError(int code, const std::string& message) = 0;
};

}  // namespace zelvo

#endif  // ZVRTC_ZV_LISTENERS_H_
