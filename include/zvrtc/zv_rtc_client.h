#ifndef ZVRTC_ZV_RTC_CLIENT_H_
#define ZVRTC_ZV_RTC_CLIENT_H_

#include <list>
#include <map>
#include <string>

#include "zvrtc/zv_export.h"
#include "zvrtc/zv_listeners.h"
#include "zvrtc/zv_records.h"
#include "zvrtc/zv_tracks.h"
#include "zvrtc/zv_types.h"

namespace zelvo {

// One client of a room, made by ZVRTC::CreateClient and given back to
// ZVRTC::DestroyClient. Call it from the thread that calls ZVRTC. Results of
// the room operations arrive through the listeners. References returned by
// the getters stay valid until the next call of the same getter.
class ZVRTC_API ZVRTCClient {
 public:
  virtual void SetClientRole(ZVClientRole role,
                             ZVClientRoleListener* listener) = 0;
  virtual void SetAutoSubscribe(bool auto_subscribe) = 0;
  virtual void Join(const std::string& room_token,
                    const std::string& user_data) = 0;
  virtual void Leave() = 0;
  virtual ZVConnectionState GetConnectionState() = 0;
  virtual void Publish(const std::list<ZVLocalTrack*>& tracks,
                       ZVPublishResultCallback* callback) = 0;
  virtual void UnPublish(const std::list<ZVLocalTrack*>& tracks) = 0;
  virtual void Subscribe(const std::list<ZVRemoteTrack*>& tracks) = 0;
  virtual void UnSubscribe(const std::list<ZVRemoteTrack*>& tracks) = 0;
  // An empty user list addresses everybody in the room.
  virtual void SendMessage(const std::list<std::string>& users,
                           const std::string& message_id,
                           const std::string& message) = 0;
  virtual void SetLiveStreamingListener(ZVLiveStreamingListener* listener) = 0;
  virtual void StartLiveStreaming(
      const ZVTranscodingLiveStreamingConfig& config) = 0;
  virtual void StartLiveStreaming(
      const ZVDirectLiveStreamingConfig& config) = 0;
  virtual void StopLiveStreaming(
      const ZVTranscodingLiveStreamingConfig& config) = 0;
  virtual void StopLiveStreaming(const ZVDirectLiveStreamingConfig& config) = 0;
  virtual void SetTranscodingLiveStreamingTracks(
      const std::string& stream_id,
      const std::list<ZVTranscodingLiveStreamingTrack>& tracks) = 0;
  virtual void RemoveTranscodingLiveStreamingTracks(
      const std::string& stream_id,
      const std::list<ZVTranscodingLiveStreamingTrack>& tracks) = 0;
  virtual void SetRemoteAudioMixedFrameListener(
      ZVRemoteAudioMixedFrameListener* listener) = 0;
  virtual const std::list<ZVLocalTrack*>& GetPublishedTracks() = 0;
  virtual const std::list<ZVRemoteUser>& GetRemoteUsers() = 0;
  virtual const ZVRemoteUser& GetRemoteUsers(const std::string& user_id) = 0;
  // Keyed by track id.
  virtual const std::map<std::string, ZVLocalAudioTrackStats>&
  GetLocalAudioTrackStats() = 0;
  virtual const std::map<std::string, ZVRemoteAudioTrackStats>&
  GetRemoteAudioTrackStats() = 0;
  // One entry for the track, then one per lower simulcast layer.
  virtual const std::map<std::string, std::list<ZVLocalVideoTrackStats>>&
  GetLocalVideoTrackStats() = 0;
  virtual const std::map<std::string, ZVRemoteVideoTrackStats>&
  GetRemoteVideoTrackStats() = 0;
  virtual void SetNetworkQualityListener(
      ZVNetworkQualityListener* listener) = 0;
  // Keyed by user id.
  virtual const std::map<std::string, ZVNetworkQuality>&
  GetUserNetworkQuality() = 0;
  virtual void StartMediaRelay(const ZVMediaRelayConfiguration& config,
                               ZVMediaRelayListener* listener) = 0;
  virtual void UpdateMediaRelay(const ZVMediaRelayConfiguration& config,
                                ZVMediaRelayListener* listener) = 0;
  virtual void StopMediaRelay(ZVMediaRelayListener* listener) = 0;

 protected:
  ~ZVRTCClient() = default;
};

}  // namespace zelvo

#endif  // ZVRTC_ZV_RTC_CLIENT_H_
