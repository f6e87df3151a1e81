/*
 * Declares the contract between a room manager and its signalling session: abstract senders on one
 * side, a listener on the other. Requests go out through ISignalInterface, and answers come back
 * through SignalListener slots or, for a few requests, a callback passed along with them. Many
 * senders also take a listener of their own as the side to answer, and such a listener has to be
 * detached before it is destroyed. A session begins with CreateSignalInterface and ends with
 * DestroySignalInterface.
 */
#ifndef SRC_SIGNAL_SIGNAL_INTERFACE_H_
#define SRC_SIGNAL_SIGNAL_INTERFACE_H_

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "src/common/zv_remote_user_info.h"
#include "src/common/zv_track_info.h"
#include "src/signal/statistics_from_message.h"
#include "zvrtc/zv_records.h"

namespace zelvo {

// A forward declaration is enough here because Join takes the nodes through shared_ptr, which
// works with an incomplete type. Code that creates or reads nodes needs the full definition.
class SignalNode;

// One media-relay room: its name, the relay token for it, and the user.
struct MediaRelayRoomInfo {
  // The same record describes either end of a relay: StartMediaRelay takes one as the source and a
  // vector of them as destinations.
  std::string room_name;
  std::string token;
  std::string user_id;
};

// The client end of the room-signalling protocol. Senders run on the
// caller's thread and hand their frame to the transport; every listener
// slot is called on the session's own thread unless the slot says
// otherwise.
class ISignalInterface {
 public:
  // First argument of the callbacks given to MuteTracks, CreateMerge and StartLiveStreaming, so
  // one function can serve several kinds of request and tell them apart. Numbering starts at 1, so
  // 0 is none of the events.
  enum SignalEvent {
    kMuteTracks = 1,
    kMergeJob = 2,
    kForwardJob = 3,
  };

  // Every slot has an empty default, so a listener overrides what it needs.
  class SignalListener {
   public:
    // Because the slots have bodies, an override whose signature differs slightly still compiles
    // and the empty default keeps being called. Mark overrides with `override` so that the
    // compiler reports it.
    virtual void OnSignalConnected() {}
    virtual void OnDisconnectResponse(const std::string& reason,
                                      int code,
                                      const std::string& node_info) {}
    // Treat the reference parameters as good for the duration of the call, and copy what is handed
    // to another thread. Copying a list of ZVTrackInfo pointers copies the pointers, not the
    // tracks.
    virtual void OnJoinResponse(const std::string& node_info,
                                int code,
                                const std::string& error,
                                const std::string& rpc_id,
                                const std::list<ZVRemoteUserInfo>& players,
                                const std::list<ZVTrackInfo*>& tracks,
                                const std::list<std::string>& my_pubs,
                                const std::list<std::string>& my_subs,
                                const std::list<std::string>& merge_options,
                                const std::list<std::string>& merge_jobs,
                                const std::string& rtpcaps) {}
    virtual void OnRecvDisconnectResponse(int code,
                                          const std::string& error,
                                          const std::string& kicked_id) {}
    virtual void OnUserJoinResponse(const std::string& user_id,
                                    const std::string& user_data) {}
    virtual void OnUserLeaveResponse(const std::string& user_id) {}
    // The ICE and DTLS texts carry the names of three SdpSynthesisInput fields; the fourth,
    // rtpcaps, is a parameter of OnJoinResponse.
    virtual void OnCreatePublishPCWithTracksResponse(
        const std::string& rpc_id,
        int code,
        const std::string& error,
        const std::string& pc_id,
        const std::string& ice_parameters,
        const std::string& ice_candidates,
        const std::string& dtls_parameters,
        const std::list<ZVTrackInfo*>& tracks) {}
    // Has no code or error, unlike the create and restart slots, so a listener cannot learn from
    // it that a close was refused.
    virtual void OnClosePublishPCResponse(const std::string& rpc_id,
                                          const std::string& pc_id) {}
    virtual void OnPublishPCConnectedResponse(const std::string& pc_id) {}
    virtual void OnPublishPCDisConnectedResponse(const std::string& pc_id) {}
    // `code` is a const int& here and a plain int in the create slots. An override has to repeat
    // the reference, or it is a different function.
    virtual void OnPublishTracksResponse(
        const std::string& rpc_id,
        const int& code,
        const std::string& error,
        const std::list<ZVTrackInfo*>& tracks) {}
    virtual void OnUnPublishTracksResponse(
        const std::string& rpc_id,
        const std::list<std::string>& track_ids) {}
    // `tracks` stands before the ICE and DTLS texts here and after them in the publishing slot.
    // The texts share one type, so the compiler does not notice when two of them are swapped.
    virtual void OnCreateSubscribePCWithTracksResponse(
        const std::string& rpc_id,
        int code,
        const std::string& error,
        const std::string& pc_id,
        const std::list<ZVTrackInfo*>& tracks,
        const std::string& ice_parameters,
        const std::string& ice_candidates,
        const std::string& dtls_parameters) {}
    virtual void OnCloseSubscribePCResponse(const std::string& rpc_id,
                                            const std::string& pc_id) {}
    virtual void OnSubscribePCConnectedResponse(const std::string& pc_id) {}
    virtual void OnSubscribePCDisConnectedResponse(const std::string& pc_id) {}
    // Brings ICE texts but no DTLS parameters. SdpSynthesis fails without a fingerprint, so a
    // synthesis after a restart needs a DTLS text obtained earlier.
    virtual void OnPublishPCRestartResponse(const std::string& rpc_id,
                                            int code,
                                            const std::string& error,
                                            const std::string& pc_id,
                                            const std::string& ice_parameters,
                                            const std::string& ice_candidates) {
    }
    virtual void OnSubscribePCRestartResponse(
        const std::string& rpc_id,
        int code,
        const std::string& error,
        const std::string& pc_id,
        const std::string& ice_parameters,
        const std::string& ice_candidates) {}
    // Carries a pc_id alone, with no code or ICE texts, so it cannot stand in for
    // OnPublishPCRestartResponse.
    virtual void OnPublishPCRestartNotify(const std::string& pc_id) {}
    virtual void OnSubscribePCRestartNotify(const std::string& pc_id) {}
    virtual void OnSubscribeTracksResponse(
        const std::string& rpc_id,
        const int& code,
        const std::string& error,
        const std::list<ZVTrackInfo*>& tracks) {}
    virtual void OnUnSubscribeTracksResponse(
        const std::string& rpc_id,
        const std::list<std::string>& track_ids) {}
    virtual void OnRemoteAddTracksResponse(
        const std::list<ZVTrackInfo*>& tracks) {}
    // Names removed tracks by id, while OnRemoteAddTracksResponse hands over ZVTrackInfo pointers.
    // A listener that wants the track's details at removal has to keep its own lookup by id.
    virtual void OnRemoteRemoveTracksResponse(
        const std::list<std::string>& track_ids) {}
    virtual void OnRecvKickoutResponse(const int& code,
                                       const std::string& error,
                                       const std::string& user_id) {}
    virtual void OnRemoteTrackMutedResponse(const std::string& track_id,
                                            bool muted) {}
    virtual void OnRecvMessageResponse(const ZVCustomMessage& message) {}
    virtual void OnRemoteStatisticsUpdated(
        const std::vector<StatisticsFromMessage>& statistics) {}
    // The merge and forward job answers carry a job_id where the publish and subscribe answers
    // carry an rpc_id, so a listener matches them by job.
    virtual void OnCreateMergeJobResponse(const std::string& job_id,
                                          int code,
                                          const std::string& error) {}
    virtual void OnStopMergeResponse(const std::string& job_id,
                                     const std::string& iid,
                                     int code,
                                     const std::string& error) {}
    virtual void OnUpdateMergeTracksResponse(const std::string& job_id,
                                             int code,
                                             const std::string& error) {}
    virtual void OnSubscribeProfileResponse(const std::string& track_id,
                                            int code,
                                            bool status,
                                            int profile) {}
    virtual void OnSubscribeProfileChangedNotify(const std::string& track_id,
                                                 int profile) {}
    virtual void OnCreateForwardJobResponse(const std::string& job_id,
                                            int code,
                                            const std::string& error) {}
    virtual void OnStopForwardJobResponse(const std::string& job_id,
                                          const std::string& iid,
                                          int code,
                                          const std::string& error) {}
    virtual void OnRemoteUserReconnectingResponse(const std::string& user_id) {}
    virtual void OnRemoteUserReconnectedResponse(const std::string& user_id) {}
    // On the transport's worker thread.
    virtual void OnConnectInfoResponse(int dns_resolve_ms,
                                       bool dns_resolved,
                                       std::string address,
                                       const char* node_info,
                                       int connect_ms,
                                       bool connect_ok,
                                       int result_code,
                                       const std::string& message) {}
    // On the transport's worker thread.
    virtual void OnHandshakeInfoResponse(int handshake_ms, bool handshake_ok) {}
    // Video comes before audio. Both are bool, so swapped names in an override compile without a
    // warning.
    virtual void OnRemoteUserMuteResponse(const std::string& user_id,
                                          bool mute_video,
                                          bool mute_audio) {}
    virtual void OnSetClientRoleResponse(int role,
                                         int code,
                                         const std::string& error) {}
    // `states` is passed by value: the listener owns its copy and may change it or keep it after
    // the call.
    virtual void OnMediaRelayResponse(const std::string& command,
                                      std::map<std::string, int> states,
                                      int code,
                                      const std::string& error) {}
    virtual void OnMediaRelayStateChangedResponse(const std::string& room_id,
                                                  int state) {}
    virtual ~SignalListener() = default;
  };

  // Separate from the `listener` arguments of the requests below; DetachSideListener deals with
  // those, not with the one set here.
  virtual void SetListener(SignalListener* listener) = 0;
  // Stops calls into `listener` where a request named it as the side to
  // answer, and waits for such a call that is running, so that the listener
  // may be destroyed once this returns. Not from inside such a call.
  virtual void DetachSideListener(SignalListener* listener) {}
  virtual bool IsConnected() = 0;
  virtual void SetClientRole(int role) = 0;
  virtual int Join(const std::vector<std::shared_ptr<SignalNode>>& nodes,
                   const std::string& access_token,
                   const std::string& user_data,
                   const std::string& caps_sdp) = 0;
  // Takes no arguments, so whatever it needs of the nodes, token or user data must already be held
  // by the session.
  virtual int Reconnect() = 0;
  virtual int Leave() = 0;
  // Not implied by IsConnected: signal_error_codes.h has one result for a session that is not
  // connected and another for one that is not signed in.
  virtual bool IsAuthed() = 0;
  // The returned int tells how the sending went, not what the server answered. The sender's own
  // failures in signal_error_codes.h are negative, kSignalNotConnected being -268435456 as a
  // 32-bit int, which keeps them apart from server codes such as 10004.
  virtual int ClosePublishPC(const std::string& pc_id,
                             SignalListener* listener) = 0;
  virtual int RestartPublisherPC(const std::string& pc_id,
                                 SignalListener* listener) = 0;
  virtual int PublishTracks(const std::string& sdp,
                            const std::list<ZVTrackInfo*>& tracks,
                            SignalListener* listener) = 0;
  virtual int UnPublishTracks(const std::list<std::string>& track_ids,
                              SignalListener* listener) = 0;
  virtual int CreatePublishPCWithTracks(const std::string& sdp,
                                        const std::list<ZVTrackInfo*>& tracks,
                                        SignalListener* listener,
                                        const std::string& policy) = 0;
  // Needs no SDP, unlike CreatePublishPCWithTracks: the remote offer of a subscribing connection
  // is synthesized on this side from the server's JSON.
  virtual int CreateSubscribePCWithTracks(const std::list<ZVTrackInfo*>& tracks,
                                          SignalListener* listener,
                                          const std::string& policy) = 0;
  virtual int CloseSubscribePC(const std::string& pc_id,
                               SignalListener* listener) = 0;
  virtual int RestartSubscriberPC(const std::string& pc_id,
                                  SignalListener* listener) = 0;
  virtual int SubscribeTracks(const std::list<ZVTrackInfo*>& tracks,
                              SignalListener* listener) = 0;
  virtual int UnSubscribeTracks(const std::list<std::string>& track_ids,
                                SignalListener* listener) = 0;
  virtual int KickoutUser(const std::string& user_id) = 0;
  // One `muted` value applies to all listed tracks, so muting some and unmuting others takes two
  // calls. Whatever the callback captures must stay valid for as long as it may still be called;
  // DetachSideListener covers listeners, not callbacks.
  virtual int MuteTracks(
      const std::list<std::string>& track_ids,
      bool muted,
      std::function<void(SignalEvent, const std::string&)> callback) = 0;
  // The callback receives an event and a string that SignalResultCallback names `code`. The job id
  // that UpdateMergeTracks and StopMerge ask for is a parameter of OnCreateMergeJobResponse.
  virtual int CreateMerge(
      const ZVTranscodingLiveStreamingConfig& config,
      std::function<void(SignalEvent, const std::string&)> callback) = 0;
  // Additions need full track records while removals need ids alone; one call can carry both.
  virtual int UpdateMergeTracks(
      const std::string& job_id,
      const std::list<ZVTranscodingLiveStreamingTrack>& add,
      const std::list<std::string>& remove) = 0;
  virtual int StopMerge(const std::string& job_id, int delay_ms) = 0;
  virtual int SendCustomMessage(const std::list<std::string>& target_users,
                                const std::string& type,
                                const std::string& message_id,
                                const std::string& text) = 0;
  virtual int SendQosMessage(const std::string& json) = 0;
  virtual int UpdateSubscribeTracksProfile(const std::string& track_id,
                                           int profile) = 0;
  virtual int StartLiveStreaming(
      const ZVDirectLiveStreamingConfig& config,
      std::function<void(SignalEvent, const std::string&)> callback) = 0;
  // Keyed by stream_id, whereas StopMerge takes a job_id. Both are strings, so the compiler does
  // not catch a mix-up.
  virtual int StopLiveStreaming(const std::string& stream_id, int delay_ms) = 0;
  virtual int StartMediaRelay(
      const MediaRelayRoomInfo& source,
      const std::vector<MediaRelayRoomInfo>& destinations) = 0;
  virtual int UpdateMediaRelay(
      const MediaRelayRoomInfo& source,
      const std::vector<MediaRelayRoomInfo>& destinations) = 0;
  // Names no room, so it cannot single out one destination.
  virtual int StopMediaRelay() = 0;
  virtual ~ISignalInterface() = default;
};

using SignalResultCallback =
    std::function<void(ISignalInterface::SignalEvent, const std::string& code)>;

// Makes the one signalling session of a room manager, and ends it.
ISignalInterface* CreateSignalInterface();
// Takes the address of the caller's pointer, which gives it access to the variable itself. Pass
// the variable that holds the session, not a temporary copy of it.
void DestroySignalInterface(ISignalInterface** session);

}  // namespace zelvo

#endif  // SRC_SIGNAL_SIGNAL_INTERFACE_H_
