#ifndef SRC_ROOM_ZV_RTC_CLIENT_IMPL_H_
#define SRC_ROOM_ZV_RTC_CLIENT_IMPL_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "zvrtc/zv_rtc_client.h"

namespace zelvo {

class RoomManager;
class ZVTrackInternal;

// The client of the public interface: forwards each room operation to the
// room manager, turns public track lists into the internal objects the room
// manager works on, records each call's telemetry, and keeps the containers
// its getters return. Lives on the application's thread and holds no lock.
// Without a room manager (none given, or the engine restarted since) the
// operations only record telemetry, those with a listener (Join its client
// listener) answer it with kZVErrorNotConnected, and the getters return
// empty results.
class ZVRTCClientImpl : public ZVRTCClient {
 public:
  // `listener` is the client listener that CreateClient gave the room
  // manager; it is let go of when this client goes, as are the live
  // streaming and network quality listeners this client set.
  ZVRTCClientImpl(const ZVRTCClientConfig& config,
                  RoomManager* room_manager,
                  ZVClientEventListener* listener = nullptr);
  ZVRTCClientImpl(const ZVRTCClientImpl&) = delete;
  ZVRTCClientImpl& operator=(const ZVRTCClientImpl&) = delete;

  void SetClientRole(ZVClientRole role,
                     ZVClientRoleListener* listener) override;
  void SetAutoSubscribe(bool auto_subscribe) override;
  void Join(const std::string& room_token,
            const std::string& user_data) override;
  void Leave() override;
  ZVConnectionState GetConnectionState() override;
  void Publish(const std::list<ZVLocalTrack*>& tracks,
               ZVPublishResultCallback* callback) override;
  void UnPublish(const std::list<ZVLocalTrack*>& tracks) override;
  void Subscribe(const std::list<ZVRemoteTrack*>& tracks) override;
  void UnSubscribe(const std::list<ZVRemoteTrack*>& tracks) override;
  void SendMessage(const std::list<std::string>& users,
                   const std::string& message_id,
                   const std::string& message) override;
  void SetLiveStreamingListener(ZVLiveStreamingListener* listener) override;
  void StartLiveStreaming(
      const ZVTranscodingLiveStreamingConfig& config) override;
  void StartLiveStreaming(const ZVDirectLiveStreamingConfig& config) override;
  void StopLiveStreaming(
      const ZVTranscodingLiveStreamingConfig& config) override;
  void StopLiveStreaming(const ZVDirectLiveStreamingConfig& config) override;
  void SetTranscodingLiveStreamingTracks(
      const std::string& stream_id,
      const std::list<ZVTranscodingLiveStreamingTrack>& tracks) override;
  void RemoveTranscodingLiveStreamingTracks(
      const std::string& stream_id,
      const std::list<ZVTranscodingLiveStreamingTrack>& tracks) override;
  void SetRemoteAudioMixedFrameListener(
      ZVRemoteAudioMixedFrameListener* listener) override;
  const std::list<ZVLocalTrack*>& GetPublishedTracks() override;
  const std::list<ZVRemoteUser>& GetRemoteUsers() override;
  const ZVRemoteUser& GetRemoteUsers(const std::string& user_id) override;
  const std::map<std::string, ZVLocalAudioTrackStats>& GetLocalAudioTrackStats()
      override;
  const std::map<std::string, ZVRemoteAudioTrackStats>&
  GetRemoteAudioTrackStats() override;
  const std::map<std::string, std::list<ZVLocalVideoTrackStats>>&
  GetLocalVideoTrackStats() override;
  const std::map<std::string, ZVRemoteVideoTrackStats>&
  GetRemoteVideoTrackStats() override;
  void SetNetworkQualityListener(ZVNetworkQualityListener* listener) override;
  const std::map<std::string, ZVNetworkQuality>& GetUserNetworkQuality()
      override;
  void StartMediaRelay(const ZVMediaRelayConfiguration& config,
                       ZVMediaRelayListener* listener) override;
  void UpdateMediaRelay(const ZVMediaRelayConfiguration& config,
                        ZVMediaRelayListener* listener) override;
  void StopMediaRelay(ZVMediaRelayListener* listener) override;

  virtual ~ZVRTCClientImpl();

  // The engine destroys the room manager: from now on this client has none.
  void ForgetRoomManager();

 private:
  // The calls of one statistics getter, reported once, 60 s after the
  // first.
  struct CallCounter {
    int64_t window_start_ms = 0;
    int count = 0;
  };
  void CountStatisticsCall(CallCounter& counter, const char* api_name);
  // The internal objects of the room manager's remote tracks among
  // `tracks`, matched by identity.
  std::list<ZVTrackInternal*> RemoteInternals(
      const std::list<ZVRemoteTrack*>& tracks);
  // The published local tracks, audio (true) or video (false).
  std::list<ZVTrackInternal*> PublishedLocalInternals(bool audio);
  // Subscribed remote records of `kind`, or of both kinds for an empty one.
  std::list<ZVTrackInternal*> SubscribedRemoteInternals(
      const std::string& kind);
  ZVRemoteUser MakeRemoteUser(const std::string& user_id);
  // Runs `answer` on the queue of clients without an engine, unless this
  // client is gone by then.
  void AnswerWithoutEngine(std::function<void()> answer);
  void RefuseJoin();
  void RefuseRole(ZVClientRoleListener* listener);
  void RefuseRelay(const char* operation, ZVMediaRelayListener* listener);

  RoomManager* room_manager_;
  // Null once the room manager gave it up for another one: the application
  // may have freed it.
  ZVClientEventListener* listener_;
  // What this client last set, let go of when it goes.
  ZVLiveStreamingListener* live_streaming_listener_ = nullptr;
  ZVNetworkQualityListener* network_quality_listener_ = nullptr;
  std::list<ZVLocalTrack*> published_tracks_;
  ZVRemoteUser remote_user_;
  std::list<ZVRemoteUser> remote_users_;
  std::map<std::string, ZVLocalAudioTrackStats> local_audio_stats_;
  std::map<std::string, ZVRemoteAudioTrackStats> remote_audio_stats_;
  std::map<std::string, std::list<ZVLocalVideoTrackStats>> local_video_stats_;
  std::map<std::string, ZVRemoteVideoTrackStats> remote_video_stats_;
  std::map<std::string, ZVNetworkQuality> network_quality_;
  CallCounter network_quality_calls_;
  CallCounter local_audio_calls_;
  CallCounter local_video_calls_;
  CallCounter remote_audio_calls_;
  CallCounter remote_video_calls_;
  // Cleared when this client goes: answers still queued run nothing.
  const std::shared_ptr<std::atomic<bool>> alive_ =
      std::make_shared<std::atomic<bool>>(true);
  bool answered_without_engine_ = false;
};

}  // namespace zelvo

#endif  // SRC_ROOM_ZV_RTC_CLIENT_IMPL_H_
