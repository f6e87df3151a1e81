#ifndef SRC_ROOM_ROOM_MANAGER_H_
#define SRC_ROOM_ROOM_MANAGER_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "api/peer_connection_interface.h"
#include "api/scoped_refptr.h"
#include "rtc_base/event.h"
#include "rtc_base/task_queue.h"
#include "src/common/platform_event.h"
#include "src/common/user_track_record_callback.h"
#include "src/room/auth_answer.h"
#include "src/room/call_listener.h"
#include "src/room/publish_result_forwarder.h"
#include "src/room/room_service_client.h"
#include "src/signal/signal_interface.h"
#include "zvrtc/zv_listeners.h"
#include "zvrtc/zv_records.h"
#include "zvrtc/zv_types.h"

namespace zelvo {

class MediaFactoryInterface;
class PeerConnectionManager;
class PeerConnectionPublish;
class PeerConnectionSubscribe;
class SignalPublishManager;
class SignalSubscribeManager;

// The one object behind every room operation: it turns the application's
// join and leave into room-service requests and a signalling session, the
// session's events into connection states and remote users and tracks, and
// reports everything to the application as jobs on its engine queue
// "ZVSignalEngine" (one at a time, in posting order; never under its mutex).
// It is also the store of remote users and tracks.
//
// Public operations come from the application's thread; listener operations
// from the session thread "SignalSessionChecker".
class RoomManager : public ISignalInterface::SignalListener,
                    public IUserTrackRecordCallback {
 public:
  // Signalling sessions are made by this factory; tests give their own.
  using SessionFactory = ISignalInterface* (*)();

  explicit RoomManager(const ZVRTCSetting& setting,
                       SessionFactory session_factory = nullptr);
  ~RoomManager() override;

  // Field-trial switches (no room manager needed).
  static void EnableAec3(bool enable);
  static void SetFieldTrialMaintainResolution(bool enable);
  static void SetFieldTrialAudioRed(bool enable);
  static void SetFieldTrialRsFec(bool enable);
  static void SetFieldTrialRsFecAdvertised(bool enable);
  static void SetFieldTrialD3dCapturer(bool enable);
  static void SetFieldTrialApmMultiBand(bool enable);
  static void SetFieldTrialForceLowSamplerate(bool enable);

  void CreatePeerConnectionObjects(
      rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> factory);
  void SetClientConfig(ZVRTCClientConfig config);
  // Once this returns, no callback runs into a listener it replaced, except
  // the one this is called from.
  void SetClientEventListener(ZVClientEventListener* listener);
  // Lets go of `listener` when it is the client listener, as a replacement
  // by none does.
  void DetachClientEventListener(ZVClientEventListener* listener);
  ZVClientEventListener* client_event_listener() const {
    return client_event_listener_;
  }
  // These two, like SetClientEventListener, return once no callback runs
  // into a listener they replaced; the Detach calls let go of `listener`
  // when it is the one set.
  void SetLiveStreamingListener(ZVLiveStreamingListener* listener);
  void DetachLiveStreamingListener(ZVLiveStreamingListener* listener);
  void SetAutoSubscribe(bool auto_subscribe);
  void SetSubscribeProfile(ZVTrackInfo* track, int profile);
  void SetNetworkQualityListener(ZVNetworkQualityListener* listener);
  void DetachNetworkQualityListener(ZVNetworkQualityListener* listener);
  // Returns once a callback running on the engine queue has returned; at
  // once on the engine queue itself. Every listener callback runs there
  // but the network quality listener's.
  void WaitOutEngineCallbacks();
  // Makes the publish (true) or subscribe (false) manager on first use.
  void EnsureSignalManagers(bool publish);
  ZVConnectionState GetConnectionState() const { return connection_state_; }
  rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface>
  GetPeerConnectionFactory();
  // The platform's capturers and renderers; empty before
  // CreatePeerConnectionObjects.
  std::shared_ptr<MediaFactoryInterface> GetMediaFactory();
  std::string user_id();

  void Join(const std::string& room_token, const std::string& user_data);
  void Leave();

  // Media and messages. The lists hold the internal objects behind the
  // public tracks; none of these returns a result to its caller.
  //
  // The calls that take a listener of their own (Publish, SetClientRole and
  // the relay calls) also take the flag of the client that makes them: once
  // that client cleared its flag and WaitOutEngineCallbacks returned, no
  // answer of those calls reaches their listeners.
  void Publish(const std::list<ZVTrackInternal*>& tracks,
               ZVPublishResultCallback* callback,
               const CallerFlag& caller = nullptr);
  void UnPublish(const std::list<ZVTrackInternal*>& tracks);
  void Subscribe(const std::list<ZVTrackInternal*>& tracks);
  void UnSubscribe(const std::list<ZVTrackInternal*>& tracks);
  void SendMuteSignal(const std::string& track_id, bool muted);
  void SendSEI(const std::string& local_id,
               const std::string& content,
               const std::string& uuid,
               int repeat_count);
  void SendCustomMessage(const std::list<std::string>& users,
                         const std::string& message_id,
                         const std::string& message);

  // Live mode: role changes, live-streaming jobs and media relay. None of
  // these returns a result; outcomes reach the listeners on the engine queue.
  void SetClientRole(ZVClientRole role,
                     ZVClientRoleListener* listener,
                     const CallerFlag& caller = nullptr);
  void StartLiveStreaming(const ZVDirectLiveStreamingConfig& config);
  void StartLiveStreaming(const ZVTranscodingLiveStreamingConfig& config);
  void StopLiveStreaming(const ZVDirectLiveStreamingConfig& config);
  void StopLiveStreaming(const ZVTranscodingLiveStreamingConfig& config);
  void SetTranscodingLiveStreamingTracks(
      const std::string& stream_id,
      const std::list<ZVTranscodingLiveStreamingTrack>& tracks);
  void RemoveTranscodingLiveStreamingTracks(
      const std::string& stream_id,
      const std::list<ZVTranscodingLiveStreamingTrack>& tracks);
  void StartMediaRelay(const ZVMediaRelayConfiguration& config,
                       ZVMediaRelayListener* listener,
                       const CallerFlag& caller = nullptr);
  void UpdateMediaRelay(const ZVMediaRelayConfiguration& config,
                        ZVMediaRelayListener* listener,
                        const CallerFlag& caller = nullptr);
  void StopMediaRelay(ZVMediaRelayListener* listener,
                      const CallerFlag& caller = nullptr);
  // The relay job on "ZVSignalEngine": relay tokens fetched per destination
  // room, then the relay command.
  void SetMediaRelay(const ZVMediaRelayConfiguration& config, bool update);

  // For tests: the managers when they exist.
  std::shared_ptr<SignalPublishManager> publish_manager_for_testing();
  std::shared_ptr<SignalSubscribeManager> subscribe_manager_for_testing();

  // Reads a room token into the own ids; on failure reports kDisconnected
  // with kError and 10001.
  bool ParseRoomToken(const std::string& room_token);
  std::map<std::string, std::string> ParseRelayRoomToken(
      const std::string& room_token);
  // The auth job, on "ZVSignalEngine", for the join of `generation`.
  void GetRealTokenAsyn(const std::string& app_id,
                        const std::string& room_name,
                        const std::string& user_id,
                        const std::string& room_token,
                        const std::string& user_data,
                        uint64_t generation);
  std::string GetRelayToken(const std::string& app_id,
                            const std::string& room_name,
                            const std::string& user_id,
                            const std::string& room_token);

  void PostConnectionStateChanged(ZVConnectionState state,
                                  const ZVConnectionDisconnectedInfo* info);
  void HandleAddTracks(const std::list<ZVTrackInfo*>& tracks);
  void HandleRemoveTracks(const std::list<ZVTrackInfo*>& tracks);
  void AddRemoteTracks(const std::list<ZVTrackInfo*>& tracks);
  // `departed_users_too`: also remove tracks whose user is no longer listed.
  void RemoveRemoteTracks(const std::list<std::string>& track_ids,
                          bool departed_users_too = false);

  void RecordPlatformEvent(PlatformEventType type, const void* record);

  // ISignalInterface::SignalListener.
  void OnSignalConnected() override;
  void OnDisconnectResponse(const std::string& reason,
                            int code,
                            const std::string& node_info) override;
  void OnJoinResponse(const std::string& node_info,
                      int code,
                      const std::string& error,
                      const std::string& rpc_id,
                      const std::list<ZVRemoteUserInfo>& players,
                      const std::list<ZVTrackInfo*>& tracks,
                      const std::list<std::string>& my_pubs,
                      const std::list<std::string>& my_subs,
                      const std::list<std::string>& merge_options,
                      const std::list<std::string>& merge_jobs,
                      const std::string& rtpcaps) override;
  void OnRecvDisconnectResponse(int code,
                                const std::string& error,
                                const std::string& kicked_id) override;
  void OnUserJoinResponse(const std::string& user_id,
                          const std::string& user_data) override;
  void OnUserLeaveResponse(const std::string& user_id) override;
  void OnRemoteAddTracksResponse(
      const std::list<ZVTrackInfo*>& tracks) override;
  void OnRemoteRemoveTracksResponse(
      const std::list<std::string>& track_ids) override;
  void OnRecvKickoutResponse(const int& code,
                             const std::string& error,
                             const std::string& user_id) override;
  void OnRemoteTrackMutedResponse(const std::string& track_id,
                                  bool muted) override;
  void OnRecvMessageResponse(const ZVCustomMessage& message) override;
  void OnRemoteStatisticsUpdated(
      const std::vector<StatisticsFromMessage>& statistics) override;
  void OnRemoteUserReconnectingResponse(const std::string& user_id) override;
  void OnRemoteUserReconnectedResponse(const std::string& user_id) override;
  void OnConnectInfoResponse(int dns_resolve_ms,
                             bool dns_resolved,
                             std::string address,
                             const char* node_info,
                             int connect_ms,
                             bool connect_ok,
                             int result_code,
                             const std::string& message) override;
  void OnHandshakeInfoResponse(int handshake_ms, bool handshake_ok) override;
  void OnCreatePublishPCWithTracksResponse(
      const std::string& rpc_id,
      int code,
      const std::string& error,
      const std::string& pc_id,
      const std::string& ice_parameters,
      const std::string& ice_candidates,
      const std::string& dtls_parameters,
      const std::list<ZVTrackInfo*>& tracks) override;
  void OnPublishTracksResponse(const std::string& rpc_id,
                               const int& code,
                               const std::string& error,
                               const std::list<ZVTrackInfo*>& tracks) override;
  void OnCreateSubscribePCWithTracksResponse(
      const std::string& rpc_id,
      int code,
      const std::string& error,
      const std::string& pc_id,
      const std::list<ZVTrackInfo*>& tracks,
      const std::string& ice_parameters,
      const std::string& ice_candidates,
      const std::string& dtls_parameters) override;
  void OnSubscribeTracksResponse(
      const std::string& rpc_id,
      const int& code,
      const std::string& error,
      const std::list<ZVTrackInfo*>& tracks) override;
  void OnSetClientRoleResponse(int role,
                               int code,
                               const std::string& error) override;
  void OnCreateForwardJobResponse(const std::string& job_id,
                                  int code,
                                  const std::string& error) override;
  void OnCreateMergeJobResponse(const std::string& job_id,
                                int code,
                                const std::string& error) override;
  void OnStopForwardJobResponse(const std::string& job_id,
                                const std::string& iid,
                                int code,
                                const std::string& error) override;
  void OnStopMergeResponse(const std::string& job_id,
                           const std::string& iid,
                           int code,
                           const std::string& error) override;
  void OnUpdateMergeTracksResponse(const std::string& job_id,
                                   int code,
                                   const std::string& error) override;
  void OnMediaRelayResponse(const std::string& command,
                            std::map<std::string, int> states,
                            int code,
                            const std::string& error) override;
  void OnMediaRelayStateChangedResponse(const std::string& room_id,
                                        int state) override;

  // For tests: the room service of later joins, in place of the settings'.
  void SetRoomServiceForTesting(const std::string& host,
                                const std::string& ca_file);
  // For tests: runs `job` on "ZVSignalEngine" after every job posted so far.
  void PostToEngineForTesting(std::function<void()> job) {
    Post(std::move(job));
  }

 private:
  // What each attempt of one auth job needs.
  struct AuthRequest {
    std::string host;
    std::string ca_file;
    std::string path;
    std::string auth_url;
    std::string room_token;
    std::string user_data;
    uint64_t generation = 0;
  };
  // The client of the configured room service.
  RoomServiceClient MakeRoomServiceClient();
  // Whether a Leave or a later Join has come after the join of `generation`.
  bool Superseded(uint64_t generation) const;
  // One attempt of the auth request; without an answer it is posted again.
  void RequestAccessToken(const std::shared_ptr<const AuthRequest>& request);
  void RetryAccessToken(const std::shared_ptr<const AuthRequest>& request,
                        const RoomServiceClient::Answer& answer);

  // Posts `job` to "ZVSignalEngine" (dropped once the queue is stopped).
  void Post(std::function<void()> job, uint32_t delay_ms = 0);
  // Stops `engine` from another thread; for a destruction on the engine
  // queue itself.
  static void RetireEngineQueue(std::shared_ptr<rtc::TaskQueue> engine);
  // Frees the local records of the tracks that the application destroyed.
  void FreeDestroyedTrackRecords(const std::list<ZVTrackInternal*>& tracks);
  using PublishListener = CallListener<ZVPublishResultCallback>;
  using RoleListener = CallListener<ZVClientRoleListener>;
  using RelayListener = CallListener<ZVMediaRelayListener>;
  // Posts `call` for the listener of `target`, which runs it only while the
  // client of that call lives.
  template <typename Listener>
  void PostToCallListener(const CallListener<Listener>& target,
                          std::function<void(Listener*)> call) {
    if (!target)
      return;
    Post([target, call = std::move(call)] {
      if (Listener* listener = target.live())
        call(listener);
    });
  }
  // The listeners of the last role change and of the last relay call that
  // `command` ("start-media-relay", ...) answers.
  RoleListener role_listener();
  RelayListener relay_listener(const std::string& command);
  void PostRoleError(const RoleListener& listener,
                     int code,
                     const std::string& message);
  // Whether a live-streaming command may go out; if not, the refusal is
  // reported with `type` and, for the audience role, `audience_message`.
  bool LiveStreamingAllowed(const std::string& stream_id,
                            const char* operation,
                            int type,
                            const std::string& audience_message);
  void PostLiveStreamingError(const std::string& stream_id,
                              int type,
                              int code,
                              const std::string& message);
  // A job answer or connected notice of kind `type` (0 start, 1 stop,
  // 2 layout).
  void OnLiveStreamingAnswer(const std::string& stream_id,
                             int type,
                             int code,
                             const std::string& error);
  bool MediaRelayAllowed(const char* operation, const RelayListener& listener);
  void PostRelayError(const RelayListener& listener,
                      int code,
                      const std::string& message);
  // Hands the network quality listener to the publish manager.
  void ShareNetworkQualityListener(ZVNetworkQualityListener* listener);
  // Hands the client event listener to the signal managers.
  void ShareClientEventListener(ZVClientEventListener* listener);
  // Posts `call` with the client event listener that is set when it runs.
  void PostToClient(std::function<void(ZVClientEventListener*)> call);
  // Posts OnPublishError to `callback` when one is given.
  void PostPublishError(const PublishListener& callback,
                        int code,
                        const std::string& message);
  // Detaches the managers from their connections and releases them, which
  // stops their threads (Leave and the destructor).
  void ReleaseSignalManagers();
  // The managers' share of a successful "auth-res", under the mutex.
  void UpdateManagersAfterJoin(const std::string& user_id);
  // A Join while a session is live: logged, and an unreadable token is
  // reported with the current state.
  void RefuseJoinWhileLive(const std::string& room_token);
  void FailJoin(int code,
                int http_status,
                const std::string& message,
                const std::string& room_token,
                const std::string& auth_url);
  void ReportAuth(int error_code,
                  int network_code,
                  const std::string& message,
                  const std::string& room_token,
                  const std::string& auth_url);
  // Whether the store still holds `track` itself.
  bool IsStored(const std::shared_ptr<ZVRemoteTrack>& track);
  std::vector<std::shared_ptr<SignalNode>> NodesOf(
      const std::vector<SignalServerEntry>& servers);

  ISignalInterface* signal_session_ = nullptr;
  std::mutex engine_mutex_;
  std::shared_ptr<rtc::TaskQueue> signal_engine_;
  // Cleared when destruction begins; every engine job checks it first.
  const std::shared_ptr<std::atomic<bool>> alive_ =
      std::make_shared<std::atomic<bool>>(true);

  std::atomic<ZVClientEventListener*> client_event_listener_{nullptr};
  std::atomic<ZVLiveStreamingListener*> live_streaming_listener_{nullptr};
  std::mutex call_listeners_mutex_;
  // Guarded by call_listeners_mutex_.
  RoleListener client_role_listener_;
  RelayListener start_relay_listener_;
  RelayListener update_relay_listener_;
  RelayListener stop_relay_listener_;
  // The publish manager's result listener; passes results on to the
  // callback of the latest Publish.
  PublishResultForwarder publish_result_;
  std::atomic<int> client_mode_{0};
  std::atomic<int> client_role_{0};

  std::shared_ptr<PeerConnectionManager> capability_connection_;
  std::shared_ptr<PeerConnectionPublish> publish_connection_;
  std::shared_ptr<MediaFactoryInterface> media_factory_;  // Guarded by mutex_.
  std::shared_ptr<PeerConnectionSubscribe> subscribe_connection_;
  // Guarded by `mutex_`.
  std::shared_ptr<SignalPublishManager> publish_manager_;
  std::shared_ptr<SignalSubscribeManager> subscribe_manager_;
  std::atomic<ZVNetworkQualityListener*> network_quality_listener_{nullptr};
  rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> pc_factory_;

  std::atomic<int64_t> attempt_start_time_{0};
  std::atomic<int64_t> join_start_time_{0};
  std::atomic<int64_t> signal_connected_time_{0};
  std::atomic<int> auth_fire_count_{0};

  std::recursive_mutex mutex_;
  std::atomic<bool> auto_rejoin_{true};
  std::atomic<bool> reconnecting_{false};
  rtc::Event leave_event_{true, false};

  // Guarded by `mutex_`.
  std::string user_id_;
  std::string room_name_;
  std::string app_id_;
  std::string rtp_caps_;
  std::string access_token_;
  std::string user_data_;
  std::string room_service_host_;  // empty: the settings' room service
  std::string room_service_ca_file_;

  std::atomic<bool> auto_subscribe_{true};
  const ZVRTCSetting setting_;
  std::atomic<ZVConnectionState> connection_state_{
      ZVConnectionState::kDisconnected};
  std::mutex disconnected_info_mutex_;
  ZVConnectionDisconnectedInfo disconnected_info_;
  std::atomic<bool> left_{false};
  // Counts Join and Leave calls; an auth job ends when either came after its
  // Join.
  std::atomic<uint64_t> join_generation_{0};
};

}  // namespace zelvo

#endif  // SRC_ROOM_ROOM_MANAGER_H_
