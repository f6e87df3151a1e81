#ifndef SRC_SIGNAL_SIGNAL_SUBSCRIBE_MANAGER_H_
#define SRC_SIGNAL_SIGNAL_SUBSCRIBE_MANAGER_H_

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "src/signal/signal_manager.h"
#include "zvrtc/zv_tracks.h"

namespace zelvo {

// Drives the local user's one subscribing peer connection: subscribe and
// unsubscribe requests become tasks on the thread "signal-subscribe", which
// creates the server side ("subpc") or adds and removes tracks on it
// ("sub-tracks", "unsub-tracks"), sets the remote offer made from the
// server's reply and makes the local answer, restarts ICE or rebuilds the
// connection when it fails, changes a track's received layer
// ("set-sub-profile"), and tells the application which remote tracks each
// user now delivers (ZVClientEventListener::OnSubscribed) on
// "ZVSignalEngine".
//
// Threads as for SignalPublishManager. Made by std::make_shared: result jobs
// hold it weakly.
class SignalSubscribeManager : public SignalManager {
 public:
  SignalSubscribeManager(ISignalInterface* session,
                         ISignalCallback* peer_connection,
                         IUserTrackRecordCallback* records,
                         std::shared_ptr<rtc::TaskQueue> callback_queue);
  ~SignalSubscribeManager() override;

  void Subscribe(const std::list<ZVTrackInternal*>& tracks,
                 int reason) override;
  void UnSubscribe(const std::list<std::string>& track_ids, int) override;
  void SetProfile(const std::string& track_id, VideoProfile profile) override;
  void HandleAutoReconnect(int reason) override;
  void HandleRestartIce() override;
  void ClosePC() override;
  virtual void DelAllRemoteTracks();

  // ISignalInterface::SignalListener.
  void OnCreateSubscribePCWithTracksResponse(
      const std::string& rpc_id,
      int code,
      const std::string& error,
      const std::string& pc_id,
      const std::list<ZVTrackInfo*>& tracks,
      const std::string& ice_parameters,
      const std::string& ice_candidates,
      const std::string& dtls_parameters) override;
  void OnCloseSubscribePCResponse(const std::string& rpc_id,
                                  const std::string& pc_id) override;
  void OnSubscribePCConnectedResponse(const std::string& pc_id) override;
  void OnSubscribePCDisConnectedResponse(const std::string& pc_id) override;
  void OnSubscribePCRestartResponse(const std::string& rpc_id,
                                    int code,
                                    const std::string& error,
                                    const std::string& pc_id,
                                    const std::string& ice_parameters,
                                    const std::string& ice_candidates) override;
  void OnSubscribePCRestartNotify(const std::string& pc_id) override;
  void OnSubscribeTracksResponse(
      const std::string& rpc_id,
      const int& code,
      const std::string& error,
      const std::list<ZVTrackInfo*>& tracks) override;
  void OnUnSubscribeTracksResponse(
      const std::string& rpc_id,
      const std::list<std::string>& track_ids) override;
  void OnSubscribeProfileResponse(const std::string& track_id,
                                  int code,
                                  bool status,
                                  int profile) override;
  void OnSubscribeProfileChangedNotify(const std::string& track_id,
                                       int profile) override;

  // IPeerConnectionCallback.
  bool HasRemoteTrack(const std::string& track_id) override;

  // rtc::MessageHandler.
  void OnMessage(rtc::Message* msg) override;

 private:
  using RecordPtr = std::shared_ptr<ZVTrackInternal>;
  using RecordList = std::list<RecordPtr>;
  struct SubscribeTask;
  // The tracks of one user that a reply confirmed for the first time.
  struct UserResult {
    std::string user_id;
    std::list<std::shared_ptr<ZVRemoteAudioTrack>> audio;
    std::list<std::shared_ptr<ZVRemoteVideoTrack>> video;
  };

  void RunTask(SubscribeTask* task);
  void SubscribeTracksInternal(const RecordList& tracks);
  void UnSubscribeTracksInternal(const std::list<std::string>& track_ids);
  int SubscribeSignal(const RecordList& tracks);
  void DelRemoteTrack(const RecordPtr& track);
  // Copies the server's records into the remote records, user by user;
  // returns the first confirmations and fills `collected`.
  std::list<UserResult> ApplyServerRecords(
      const std::list<ZVTrackInfo*>& tracks,
      std::list<ZVTrackInfo*>* collected,
      const char* name);
  void ConnectWait();
  void StatisticsTick();
  void StatisticsReportTick();
  void PostSubscribed(std::list<UserResult> results);

  std::atomic<int64_t> pc_request_ms_{0};
  std::atomic<int64_t> tracks_request_ms_{0};
  std::atomic<int> event_reason_{0};
  std::atomic<int64_t> unsubscribe_request_ms_{0};
  std::atomic<int64_t> profile_request_ms_{0};
  std::list<UserResult> pending_results_;  // lock_
};

}  // namespace zelvo

#endif  // SRC_SIGNAL_SIGNAL_SUBSCRIBE_MANAGER_H_
