#ifndef SRC_SIGNAL_SIGNAL_MANAGER_H_
#define SRC_SIGNAL_SIGNAL_MANAGER_H_

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "rtc_base/event.h"
#include "rtc_base/message_handler.h"
#include "rtc_base/task_queue.h"
#include "rtc_base/thread.h"
#include "src/common/peer_connection_callback.h"
#include "src/signal/signal_interface.h"
#include "src/signal/video_profile.h"

namespace zelvo {

class ISignalCallback;
class IUserTrackRecordCallback;
class ZVClientEventListener;
class ZVNetworkQualityListener;
class ZVPublishResultCallback;
class ZVTrackInternal;

// The common base of the publishing and the subscribing signalling manager:
// the session, the peer connection, the track records, the room manager's
// task queue "ZVSignalEngine", the server's parameters from which the
// remote SDP is made, and the manager's own thread. It is the listener of
// the replies to its requests and the peer connection's callback.
//
// Threads: the room manager calls its own operations from the application
// thread and "ZVSignalEngine"; the session calls the listener slots on
// "SignalSessionChecker"; the kit calls IPeerConnectionCallback on its
// signalling thread; the derived manager's messages run on `thread_`.
class SignalManager : public ISignalInterface::SignalListener,
                      public IPeerConnectionCallback,
                      public rtc::MessageHandler,
                      public std::enable_shared_from_this<SignalManager> {
 public:
  static constexpr int kInitialIceState = 7;

  SignalManager(ISignalInterface* session,
                ISignalCallback* peer_connection,
                IUserTrackRecordCallback* records,
                std::shared_ptr<rtc::TaskQueue> callback_queue,
                bool publisher);
  ~SignalManager() override;

  // The manager's own operations, after the listener's slots.
  virtual void SetTransportPolicy(int policy);
  virtual void SetClientEventListener(ZVClientEventListener* listener);
  // Once this returns, no quality callback runs into a listener it
  // replaced, but the one it is called from. Never call it holding a lock
  // that this manager's thread takes.
  virtual void SetNetworkQualityListener(ZVNetworkQualityListener* listener);
  virtual void Publish(const std::list<ZVTrackInternal*>& tracks,
                       int reason,
                       ZVPublishResultCallback* callback) {}
  virtual void UnPublish(const std::list<ZVTrackInternal*>& tracks,
                         int reason) {}
  virtual void Subscribe(const std::list<ZVTrackInternal*>& tracks,
                         int reason) {}
  virtual void UnSubscribe(const std::list<std::string>& track_ids, int) {}
  virtual void SetProfile(const std::string& track_id, VideoProfile profile) {}
  virtual void SetAudienceMode(bool audience) {}
  virtual void SetUserId(const std::string& user_id);
  virtual std::string GetUserId();
  virtual void SetPCId(const std::string& pc_id);
  virtual std::string GetPCId();
  virtual bool HasPCId();
  virtual void HandleAutoReconnect(int reason) {}
  virtual void HandleRestartIce() {}
  virtual bool IsRestartingIce();
  virtual void UpdateRtpCaps(const std::string& rtpcaps);
  virtual void SetRemoteParameters(const std::string& rtpcaps,
                                   const std::string& ice_parameters,
                                   const std::string& ice_candidates,
                                   const std::string& dtls_parameters);
  virtual std::string NextRpcId();
  virtual void SetRtpParameters(const std::string& rtp_parameters);
  virtual void SetIceParameters(const std::string& ice_parameters,
                                const std::string& ice_candidates);
  virtual int GetIceConnectionState();
  virtual void ClosePC() {}
  virtual bool StartThread(const std::string& name);
  virtual void StopThread();

  // The remote SDP made from the server's parameters (under the lock; the
  // peer connection is readied before the lock is taken).
  std::string CreateOffer();
  std::string CreateOfferAnswerSdp();

  std::string transport_policy();
  static const char* IceStateName(int state);
  // The value result jobs carry; they run only while it is unchanged.
  int stamp() const { return stamp_; }

  // rtc::MessageHandler; the derived managers handle their messages.
  void OnMessage(rtc::Message* msg) override {}

  // IPeerConnectionCallback, the same for both managers: the state is kept
  // and reported, a failure rebuilds the connection (HandleAutoReconnect 9)
  // and a disconnection restarts ICE.
  void OnIceConnectionChangeNotify(int state) override;

 protected:
  // What a synthesised answer or offer needs of the peer connection first.
  void PrepareConnectionForSdp();
  // "zelvo::SignalPublishManager::" or "zelvo::SignalSubscribeManager::".
  const char* LogPrefix() const;
  // The "ip" of the first element of the server's candidate list, or empty.
  std::string FirstCandidateIp(const std::string& candidates,
                               const char* operation) const;
  // Asks the server to restart ICE unless a restart is under way; the
  // restart stays under way until its reply or the connection's recovery.
  void RestartIce();
  // Closing: nothing more is reported, the gates open, and the server side
  // is closed.
  void CloseServerSide();
  // Waits up to `timeout_ms` for the server's connected report or leaving;
  // true when connected. A report that came before the wait is not missed.
  bool WaitForConnected(int timeout_ms);
  // The rebuild's first step: the connection and its id are forgotten.
  void ForgetConnection();
  // The statistics tick: a report is asked for unless leaving, then the tick
  // is posted again with `message_id`.
  void RequestStatsAndRepost(uint32_t message_id);

  std::unique_ptr<rtc::Thread> thread_;
  // The task gate: a task waits on it before it runs; closed when a request
  // goes out, opened by its reply and by every path that sends nothing.
  rtc::Event event0_;
  // The connect gate: the connect wait waits on it for the server's
  // connected report.
  rtc::Event event1_;
  std::atomic<bool> restarting_ice_{false};
  ISignalInterface* session_;
  ISignalCallback* peer_connection_;
  IUserTrackRecordCallback* records_;
  std::shared_ptr<rtc::TaskQueue> callback_queue_;
  std::atomic<ZVClientEventListener*> client_listener_{nullptr};
  std::atomic<ZVNetworkQualityListener*> quality_listener_{nullptr};
  std::recursive_mutex lock_;
  std::string pc_id_;            // Guarded by lock_.
  std::string rtpcaps_;          // Guarded by lock_.
  std::string rtp_parameters_;   // Guarded by lock_.
  std::string ice_parameters_;   // Guarded by lock_.
  std::string ice_candidates_;   // Guarded by lock_.
  std::string dtls_parameters_;  // Guarded by lock_.
  const bool publisher_;
  std::atomic<int> ice_state_{kInitialIceState};
  std::string transport_policy_ = "forceUdp";  // Guarded by lock_.
  std::atomic<bool> leaving_{false};
  // The server reported the connection connected.
  std::atomic<bool> pc_connected_{false};
  // A result is owed to the application.
  std::atomic<bool> result_pending_{false};
  const int stamp_;
  std::string user_id_;  // Guarded by lock_.
  int rpc_counter_ = 0;  // Guarded by lock_.
};

}  // namespace zelvo

#endif  // SRC_SIGNAL_SIGNAL_MANAGER_H_
