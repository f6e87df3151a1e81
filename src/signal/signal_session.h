#ifndef SRC_SIGNAL_SIGNAL_SESSION_H_
#define SRC_SIGNAL_SIGNAL_SESSION_H_

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "rtc_base/message_handler.h"
#include "rtc_base/thread.h"
#include "src/signal/net_interface.h"
#include "src/signal/signal_interface.h"

namespace Json {
class Value;
}

namespace zelvo {

class SignalNode;

// The signalling session: parallel connection attempts to a room's nodes,
// the first to connect wins; sign-in, heartbeat, reconnection, leave, the
// senders of every command and the dispatch of every received one.
//
// Threads: senders run on their callers' threads; each attempt's transport
// calls its attempt on the transport's worker thread; the session's own
// thread "SignalSessionChecker" runs the heartbeat, drops attempts and
// dispatches every received frame to the listeners.
class ISignalSession : public ISignalInterface,
                       public NetInterface::NetListener,
                       public rtc::MessageHandler {
 public:
  // One connection attempt to one address of one node. Held by shared
  // pointer so that a thread using it keeps it alive; it is destroyed, and
  // its transport's worker joined, only where no session lock is held.
  class NetConnectContext : public NetInterface::NetListener {
   public:
    NetConnectContext(int id,
                      std::shared_ptr<SignalNode> node,
                      ISignalSession* session);
    ~NetConnectContext() override;

    void Connect(bool reconnect);
    // Stops every callback of this attempt from reaching the session.
    void Detach();

    void OnConnected() override;
    void OnDisconnected(const std::string& reason, int code) override;
    void OnRecvData(const char* data, int length) override;
    void OnConnectInfo(int dns_resolve_ms,
                       bool dns_resolved,
                       std::string address,
                       const char* node_info,
                       int connect_ms,
                       bool connect_ok,
                       int result_code,
                       const std::string& message) override;
    void OnHandshakeInfo(int handshake_ms, bool handshake_ok) override;
    // Records a connect or a loss on the address this attempt used.
    void MarkNodeConnected(bool connected);

    int id_;
    std::atomic<bool> connecting_{false};
    std::shared_ptr<SignalNode> node_;
    bool is_backup_ = false;
    std::string backup_address_;
    ISignalSession* session_;
    NetInterface* transport_;

   private:
    std::atomic<bool> detached_{false};
    // The address this attempt connects to; guarded by the session's
    // nodes_lock_.
    std::string address_;
  };

  enum MessageId : uint32_t {
    kHeartbeat = 0,
    kDropContext = 1,
    kReceiveSignal = 2,
    kReceiveDisconnect = 3,
    kConnected = 4,
  };

  static constexpr int kHeartbeatIntervalMs = 2000;
  static constexpr int kSilenceBeforePingMs = 5000;
  static constexpr int kPingAnswerMs = 3000;
  static constexpr int kClientClosedCode = 75;

  ISignalSession();
  ~ISignalSession() override;

  // ISignalInterface.
  void SetListener(SignalListener* listener) override;
  void DetachSideListener(SignalListener* listener) override;
  bool IsConnected() override;
  void SetClientRole(int role) override;
  int Join(const std::vector<std::shared_ptr<SignalNode>>& nodes,
           const std::string& access_token,
           const std::string& user_data,
           const std::string& caps_sdp) override;
  int Reconnect() override;
  int Leave() override;
  bool IsAuthed() override;
  int ClosePublishPC(const std::string& pc_id,
                     SignalListener* listener) override;
  int RestartPublisherPC(const std::string& pc_id,
                         SignalListener* listener) override;
  int PublishTracks(const std::string& sdp,
                    const std::list<ZVTrackInfo*>& tracks,
                    SignalListener* listener) override;
  int UnPublishTracks(const std::list<std::string>& track_ids,
                      SignalListener* listener) override;
  int CreatePublishPCWithTracks(const std::string& sdp,
                                const std::list<ZVTrackInfo*>& tracks,
                                SignalListener* listener,
                                const std::string& policy) override;
  int CreateSubscribePCWithTracks(const std::list<ZVTrackInfo*>& tracks,
                                  SignalListener* listener,
                                  const std::string& policy) override;
  int CloseSubscribePC(const std::string& pc_id,
                       SignalListener* listener) override;
  int RestartSubscriberPC(const std::string& pc_id,
                          SignalListener* listener) override;
  int SubscribeTracks(const std::list<ZVTrackInfo*>& tracks,
                      SignalListener* listener) override;
  int UnSubscribeTracks(const std::list<std::string>& track_ids,
                        SignalListener* listener) override;
  int KickoutUser(const std::string& user_id) override;
  int MuteTracks(const std::list<std::string>& track_ids,
                 bool muted,
                 SignalResultCallback callback) override;
  int CreateMerge(const ZVTranscodingLiveStreamingConfig& config,
                  SignalResultCallback callback) override;
  int UpdateMergeTracks(const std::string& job_id,
                        const std::list<ZVTranscodingLiveStreamingTrack>& add,
                        const std::list<std::string>& remove) override;
  int StopMerge(const std::string& job_id, int delay_ms) override;
  int SendCustomMessage(const std::list<std::string>& target_users,
                        const std::string& type,
                        const std::string& message_id,
                        const std::string& text) override;
  int SendQosMessage(const std::string& json) override;
  int UpdateSubscribeTracksProfile(const std::string& track_id,
                                   int profile) override;
  int StartLiveStreaming(const ZVDirectLiveStreamingConfig& config,
                         SignalResultCallback callback) override;
  int StopLiveStreaming(const std::string& stream_id, int delay_ms) override;
  int StartMediaRelay(
      const MediaRelayRoomInfo& source,
      const std::vector<MediaRelayRoomInfo>& destinations) override;
  int UpdateMediaRelay(
      const MediaRelayRoomInfo& source,
      const std::vector<MediaRelayRoomInfo>& destinations) override;
  int StopMediaRelay() override;

  // NetInterface::NetListener: called by the attempts and the session
  // thread, never by a transport directly.
  void OnConnected() override;
  void OnDisconnected(const std::string& reason, int code) override;
  void OnRecvData(const char* data, int length) override;
  void OnConnectInfo(int dns_resolve_ms,
                     bool dns_resolved,
                     std::string address,
                     const char* node_info,
                     int connect_ms,
                     bool connect_ok,
                     int result_code,
                     const std::string& message) override;
  void OnHandshakeInfo(int handshake_ms, bool handshake_ok) override;

  // rtc::MessageHandler, on the session thread.
  void OnMessage(rtc::Message* msg) override;

  std::string NewRpcId();
  // The command of a frame: the text before the first "=" searched from the
  // second character on; empty when there is none.
  static std::string GetCmdType(const std::string& frame);

 private:
  using ContextPtr = std::shared_ptr<NetConnectContext>;
  struct ReceiveSignalMsg;
  struct EpochMsg;
  struct ReceiveSignalDisconnect;
  struct DropContextMsg;

  void SendAuth();
  void ConnectNodes(bool reconnect);
  void GetBackupContexts(std::list<ContextPtr>& out);
  void SetAuthFlag(bool flag);
  void Heartbeat();
  void DropContext(int id);

  // Attempt callbacks.
  void OnAttemptConnected(NetConnectContext* attempt);
  void OnAttemptDisconnected(NetConnectContext* attempt,
                             const std::string& reason,
                             int code);
  void OnAttemptData(NetConnectContext* attempt, const char* data, int length);
  bool IsWinner(const NetConnectContext* attempt) const {
    return attempt != nullptr && winner_.load() == attempt;
  }

  ContextPtr Winner();
  // Sends through the winner's transport; -1 without a winner.
  int SendText(const std::string& text);
  int SendFrame(const std::string& command, const Json::Value& message);
  bool WinnerConnected();
  void StorePublishListener(SignalListener* listener);
  void StoreSubscribeListener(SignalListener* listener);
  void StoreCallback(const std::string& key, SignalResultCallback callback);
  SignalResultCallback TakeCallback(const std::string& key);
  SignalListener* PublishSide() const;
  SignalListener* SubscribeSide() const;
  SignalListener* Main() const { return listener_.load(); }
  int SendRelay(const char* command,
                const MediaRelayRoomInfo& source,
                const std::vector<MediaRelayRoomInfo>& destinations);

  // Dispatch of one received frame (signal_session_dispatch.cc).
  // A JSON text that did not parse, completed by the frames after it.
  struct PartialJson {
    std::string text;
    int frames = 0;
  };
  // Logs what was received of a command's JSON text and dispatches the
  // text; false when it does not parse, so that the caller keeps it for
  // the frames to come.
  bool HandleJson(const std::string& command,
                  const std::string& json,
                  const std::string& received);
  // Whether a frame has a command and JSON that parses by itself.
  static bool IsWholeFrame(const std::string& frame);
  PartialJson TakePartialJson();
  // Keeps a text for the next frame; one over the size or frame limit is
  // dropped.
  void KeepPartialJson(PartialJson held);
  // A command the session handles and its handler.
  struct DispatchEntry {
    const char* command;
    // Whether the command is handled without a JSON value.
    bool null_allowed;
    void (ISignalSession::*handler)(const Json::Value& root);
  };
  static const DispatchEntry kDispatchTable[];
  void Dispatch(const std::string& command, const Json::Value& root);
  void HandleAuthRes(const Json::Value& root);
  void HandleDisconnect(const Json::Value& root);
  void HandleControlRes(const Json::Value& root);
  void HandleRestartRes(const Json::Value& root, bool publish);
  void HandlePubPcRes(const Json::Value& root);
  void HandlePubTracksRes(const Json::Value& root);
  void HandleSubPcRes(const Json::Value& root);
  void HandleSubTracksRes(const Json::Value& root);
  void HandleAddTracks(const Json::Value& root);
  void HandleRemoveTracks(const Json::Value& root);
  void HandleMuteTracksRes(const Json::Value& root);
  void HandleMuteTracks(const Json::Value& root);
  void HandleMessages(const Json::Value& root);
  void HandleQosMessages(const Json::Value& root);
  void HandleJobRes(const Json::Value& root, SignalEvent event);
  void HandleJobConnected(const Json::Value& root, SignalEvent event);
  void HandleSubProfileRes(const Json::Value& root);
  void HandleSetPrivilegesRes(const Json::Value& root);
  void HandleRelayRes(const Json::Value& root, const char* command);
  // The commands that only tell a listener or answer the server.
  void HandlePubPcRestartNotify(const Json::Value& root);
  void HandleSubPcRestartNotify(const Json::Value& root);
  void HandlePubPcRestartRes(const Json::Value& root);
  void HandlePubPcCloseRes(const Json::Value& root);
  void HandlePlayerIn(const Json::Value& root);
  void HandlePlayerOut(const Json::Value& root);
  void HandlePing(const Json::Value& root);
  void HandlePubPcConnected(const Json::Value& root);
  void HandlePubPcDisconnected(const Json::Value& root);
  void HandleUnpubTracksRes(const Json::Value& root);
  void HandleSubPcRestartRes(const Json::Value& root);
  void HandleSubPcCloseRes(const Json::Value& root);
  void HandleSubPcConnected(const Json::Value& root);
  void HandleSubPcDisconnected(const Json::Value& root);
  void HandleUnsubTracksRes(const Json::Value& root);
  void HandleMergeJobRes(const Json::Value& root);
  void HandleMergeJobConnected(const Json::Value& root);
  void HandleStopMergeRes(const Json::Value& root);
  void HandleUpdateMergeTracksRes(const Json::Value& root);
  void HandleSubProfileChanged(const Json::Value& root);
  void HandleForwardJobRes(const Json::Value& root);
  void HandleForwardJobConnected(const Json::Value& root);
  void HandleStopForwardRes(const Json::Value& root);
  void HandlePlayerReconnectIn(const Json::Value& root);
  void HandlePlayerReconnect(const Json::Value& root);
  void HandlePlayerMute(const Json::Value& root);
  void HandleStartRelayRes(const Json::Value& root);
  void HandleStopRelayRes(const Json::Value& root);
  void HandleUpdateRelayRes(const Json::Value& root);
  void HandleRelayState(const Json::Value& root);
  void HandleSendQosMessageRes(const Json::Value& root);

  std::vector<std::shared_ptr<SignalNode>> nodes_;  // Guarded by state_lock_.
  std::mutex contexts_lock_;
  // Takes every attempt out of the table and ends it.
  void DropAllAttempts();

  std::map<int, ContextPtr> contexts_;  // Guarded by contexts_lock_.
  // Advanced (under contexts_lock_) each time the table is emptied.
  std::atomic<uint64_t> attempts_epoch_{0};
  std::mutex nodes_lock_;
  int last_backup_id_ = -1;     // Guarded by contexts_lock_.
  ContextPtr current_context_;  // Guarded by contexts_lock_.
  std::atomic<NetConnectContext*> winner_{nullptr};
  std::mutex node_info_lock_;
  std::string node_info_;
  std::atomic<int> next_context_id_{0};
  std::atomic<int64_t> reconnect_token_{-1};
  std::mutex state_lock_;
  std::string token_;      // Guarded by state_lock_.
  std::string user_data_;  // Guarded by state_lock_.
  std::string caps_sdp_;   // Guarded by state_lock_.
  std::atomic<SignalListener*> publish_listener_{nullptr};
  std::atomic<SignalListener*> subscribe_listener_{nullptr};
  std::atomic<SignalListener*> listener_{nullptr};
  std::atomic<bool> authed_{false};
  std::atomic<int> state_{0};
  std::mutex callbacks_lock_;
  std::map<std::string, SignalResultCallback> pending_callbacks_;
  std::atomic<int> msg_sn_{0};
  std::string last_command_;  // Session thread.
  // Emptied when the session connects anew.
  static constexpr size_t kMaxPartialJsonBytes = 1 << 20;
  static constexpr int kMaxPartialJsonFrames = 64;
  std::mutex partial_json_lock_;
  PartialJson partial_json_;  // Guarded by partial_json_lock_.
  std::string merge_job_id_;  // Guarded by state_lock_.
  int64_t last_recv_ms_;      // Session thread.
  bool ping_sent_ = false;    // Session thread.
  std::unique_ptr<rtc::Thread> thread_;
  std::mutex rpc_lock_;
  uint64_t rpc_rand_state_;            // Guarded by rpc_lock_.
  std::list<std::string> privileges_;  // Guarded by state_lock_.
  int role_ = 0;                       // Guarded by state_lock_.
  std::atomic<bool> destroying_{false};
};

}  // namespace zelvo

#endif  // SRC_SIGNAL_SIGNAL_SESSION_H_
