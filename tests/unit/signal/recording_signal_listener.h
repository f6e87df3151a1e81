#ifndef TESTS_UNIT_SIGNAL_RECORDING_SIGNAL_LISTENER_H_
#define TESTS_UNIT_SIGNAL_RECORDING_SIGNAL_LISTENER_H_

#include <condition_variable>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "src/signal/signal_interface.h"

namespace zelvo {
namespace test {

// Records every listener call as one line "Slot(arg|arg|...)" with the
// name of the thread it came on, and frees the track records it is given.
class RecordingSignalListener : public ISignalInterface::SignalListener {
 public:
  struct Call {
    std::string text;
    std::string thread;
  };

  // Waits until a call whose text begins with `prefix` was recorded.
  bool WaitFor(const std::string& prefix,
               int timeout_ms = 5000,
               Call* call = nullptr);
  std::vector<Call> calls();
  std::vector<std::string> texts();
  void Clear();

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
  void OnPublishPCRestartResponse(const std::string& rpc_id,
                                  int code,
                                  const std::string& error,
                                  const std::string& pc_id,
                                  const std::string& ice_parameters,
                                  const std::string& ice_candidates) override;
  void OnSubscribePCRestartResponse(const std::string& rpc_id,
                                    int code,
                                    const std::string& error,
                                    const std::string& pc_id,
                                    const std::string& ice_parameters,
                                    const std::string& ice_candidates) override;
  void OnPublishPCRestartNotify(const std::string& pc_id) override;
  void OnSubscribePCRestartNotify(const std::string& pc_id) override;
  void OnSubscribeTracksResponse(
      const std::string& rpc_id,
      const int& code,
      const std::string& error,
      const std::list<ZVTrackInfo*>& tracks) override;
  void OnUnSubscribeTracksResponse(
      const std::string& rpc_id,
      const std::list<std::string>& track_ids) override;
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
  void OnCreateMergeJobResponse(const std::string& job_id,
                                int code,
                                const std::string& error) override;
  void OnStopMergeResponse(const std::string& job_id,
                           const std::string& iid,
                           int code,
                           const std::string& error) override;
  void OnUpdateMergeTracksResponse(const std::string& job_id,
                                   int code,
                                   const std::string& error) override;
  void OnSubscribeProfileResponse(const std::string& track_id,
                                  int code,
                                  bool status,
                                  int profile) override;
  void OnSubscribeProfileChangedNotify(const std::string& track_id,
                                       int profile) override;
  void OnCreateForwardJobResponse(const std::string& job_id,
                                  int code,
                                  const std::string& error) override;
  void OnStopForwardJobResponse(const std::string& job_id,
                                const std::string& iid,
                                int code,
                                const std::string& error) override;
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
  void OnRemoteUserMuteResponse(const std::string& user_id,
                                bool mute_video,
                                bool mute_audio) override;
  void OnSetClientRoleResponse(int role,
                               int code,
                               const std::string& error) override;
  void OnMediaRelayResponse(const std::string& command,
                            std::map<std::string, int> states,
                            int code,
                            const std::string& error) override;
  void OnMediaRelayStateChangedResponse(const std::string& room_id,
                                        int state) override;

 private:
  void Record(const std::string& text);

  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Call> calls_;
};

// "id/user/kind/tag/m{master}/u{muted}/s{multi}/c{connected}/p{profile}"
// plus "/l{local id}" and "/r{rtp params}" when set.
std::string DescribeTracks(const std::list<ZVTrackInfo*>& tracks);

}  // namespace test
}  // namespace zelvo

#endif  // TESTS_UNIT_SIGNAL_RECORDING_SIGNAL_LISTENER_H_
