#ifndef SRC_SIGNAL_SIGNAL_PUBLISH_MANAGER_H_
#define SRC_SIGNAL_SIGNAL_PUBLISH_MANAGER_H_

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "src/signal/signal_manager.h"

namespace zelvo {

// Drives the local user's one publishing peer connection through the
// signalling session: publish and unpublish requests become tasks on the
// thread "signal-publish", which creates the server side ("pubpc") or adds
// and removes tracks on it ("pub-tracks", "unpub-tracks"), sets the answer
// made from the server's reply, restarts ICE or rebuilds the connection when
// it fails, and reports each publish request's outcome once to its
// ZVPublishResultCallback on "ZVSignalEngine". It also asks for statistics
// every second and sends the local tracks' quality every three seconds.
//
// Threads: the room manager calls Publish, UnPublish, SetAudienceMode and
// ClosePC; the session calls the reply slots on its thread; the kit calls
// OnIceConnectionChangeNotify on its signalling thread; "signal-publish"
// runs the messages. Made by std::make_shared: result jobs hold it weakly.
class SignalPublishManager : public SignalManager {
 public:
  SignalPublishManager(ISignalInterface* session,
                       ISignalCallback* peer_connection,
                       IUserTrackRecordCallback* records,
                       std::shared_ptr<rtc::TaskQueue> callback_queue);
  ~SignalPublishManager() override;

  void Publish(const std::list<ZVTrackInternal*>& tracks,
               int reason,
               ZVPublishResultCallback* callback) override;
  void UnPublish(const std::list<ZVTrackInternal*>& tracks,
                 int reason) override;
  void SetAudienceMode(bool audience) override;
  void HandleAutoReconnect(int reason) override;
  void HandleRestartIce() override;
  void ClosePC() override;
  virtual void DelAllLocalTracks();

  // ISignalInterface::SignalListener.
  void OnCreatePublishPCWithTracksResponse(
      const std::string& rpc_id,
      int code,
      const std::string& error,
      const std::string& pc_id,
      const std::string& ice_parameters,
      const std::string& ice_candidates,
      const std::string& dtls_parameters,
      const std::list<ZVTrackInfo*>& tracks) override;
  void OnClosePublishPCResponse(const std::string& rpc_id,
                                const std::string& pc_id) override;
  void OnPublishPCConnectedResponse(const std::string& pc_id) override;
  void OnPublishPCDisConnectedResponse(const std::string& pc_id) override;
  void OnPublishTracksResponse(const std::string& rpc_id,
                               const int& code,
                               const std::string& error,
                               const std::list<ZVTrackInfo*>& tracks) override;
  void OnUnPublishTracksResponse(
      const std::string& rpc_id,
      const std::list<std::string>& track_ids) override;
  void OnPublishPCRestartResponse(const std::string& rpc_id,
                                  int code,
                                  const std::string& error,
                                  const std::string& pc_id,
                                  const std::string& ice_parameters,
                                  const std::string& ice_candidates) override;
  void OnPublishPCRestartNotify(const std::string& pc_id) override;

  // rtc::MessageHandler.
  void OnMessage(rtc::Message* msg) override;

 private:
  using RecordPtr = std::shared_ptr<ZVTrackInternal>;
  using RecordList = std::list<RecordPtr>;
  struct PublishTask;

  void RunTask(PublishTask* task);
  void PublishTracksInternal(const RecordList& tracks, int reason);
  void UnPublishTracksInternal(const RecordList& tracks);
  int PublishSignal(const RecordList& tracks);
  void DelLocalTrack(const RecordPtr& track);
  // Sets the answer made from the server's parameters against the last
  // local offer.
  void SetServerAnswer(const char* name);
  // Copies the server's ids and states into the local records; sets
  // `first_confirmation` when a track is confirmed for the first time.
  // Returns copies of the records it found, taken under their locks, for
  // the reports: the application's thread mutes them meanwhile.
  std::list<ZVTrackInfo> ApplyServerRecords(
      const std::list<ZVTrackInfo*>& tracks,
      const char* name,
      const char* failed_text,
      bool* first_confirmation);
  // Gives `local` the id and state the server answered for it, and sends
  // its mute if it was muted while it had no id.
  void ApplyServerId(const RecordPtr& local, const ZVTrackInfo& server);
  // Sends the mute of a track that was muted while it had no server id.
  void SendMutedOnPublish(const RecordPtr& record, const std::string& track_id);
  void ConnectWait();
  void StatisticsTick();
  void QualityTick();
  void PostPublishResult(int code, const std::string& message);
  void DeliverResult(int code, const std::string& message);
  // The stored records of `tracks` (by local id), in the caller's order.
  RecordList StoredRecords(const std::list<ZVTrackInternal*>& tracks);

  ZVPublishResultCallback* result_listener_ = nullptr;  // lock_
  std::atomic<int> event_reason_{0};
  std::atomic<int64_t> pc_request_ms_{0};
  std::atomic<int64_t> tracks_request_ms_{0};
  std::atomic<bool> audience_{false};
};

}  // namespace zelvo

#endif  // SRC_SIGNAL_SIGNAL_PUBLISH_MANAGER_H_
