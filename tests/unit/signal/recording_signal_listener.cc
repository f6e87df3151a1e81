#include "tests/unit/signal/recording_signal_listener.h"

#include <pthread.h>

#include <chrono>
#include <sstream>

#include "rtc_base/thread.h"

namespace zelvo {
namespace test {

namespace {

std::string Join(const std::list<std::string>& items) {
  std::string out;
  for (const std::string& item : items)
    out += (out.empty() ? "" : ",") + item;
  return out;
}

std::string CurrentThreadName() {
  if (rtc::Thread* thread = rtc::Thread::Current())
    return thread->name();
  char name[32] = {0};
  pthread_getname_np(pthread_self(), name, sizeof(name));
  return name;
}

}  // namespace

std::string DescribeTracks(const std::list<ZVTrackInfo*>& tracks) {
  std::string out;
  for (const ZVTrackInfo* t : tracks) {
    std::ostringstream s;
    s << t->track_id << "/" << t->user_id << "/" << t->kind << "/" << t->tag
      << "/m" << t->master << "/u" << t->muted << "/s" << t->multi_stream
      << "/c" << t->connected << "/p" << t->stats.video_profile;
    if (!t->local_id.empty())
      s << "/l" << t->local_id;
    if (!t->rtp_params.empty())
      s << "/r" << t->rtp_params;
    out += (out.empty() ? "" : ";") + s.str();
  }
  return out;
}

bool RecordingSignalListener::WaitFor(const std::string& prefix,
                                      int timeout_ms,
                                      Call* call) {
  std::unique_lock<std::mutex> lock(lock_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
    for (const Call& c : calls_) {
      if (c.text.rfind(prefix, 0) == 0) {
        if (call)
          *call = c;
        return true;
      }
    }
    return false;
  });
}

std::vector<RecordingSignalListener::Call> RecordingSignalListener::calls() {
  std::lock_guard<std::mutex> lock(lock_);
  return calls_;
}

std::vector<std::string> RecordingSignalListener::texts() {
  std::vector<std::string> out;
  for (const Call& c : calls())
    out.push_back(c.text);
  return out;
}

void RecordingSignalListener::Clear() {
  std::lock_guard<std::mutex> lock(lock_);
  calls_.clear();
}

void RecordingSignalListener::Record(const std::string& text) {
  std::lock_guard<std::mutex> lock(lock_);
  calls_.push_back({text, CurrentThreadName()});
  changed_.notify_all();
}

void RecordingSignalListener::OnSignalConnected() {
  Record("OnSignalConnected()");
}

void RecordingSignalListener::OnDisconnectResponse(
    const std::string& reason,
    int code,
    const std::string& node_info) {
  Record(std::string("OnDisconnectResponse(") + reason + "|" +
         std::to_string(code) + "|" + node_info + ")");
}

void RecordingSignalListener::OnJoinResponse(
    const std::string& node_info,
    int code,
    const std::string& error,
    const std::string& rpc_id,
    const std::list<ZVRemoteUserInfo>& players,
    const std::list<ZVTrackInfo*>& tracks,
    const std::list<std::string>& my_pubs,
    const std::list<std::string>& my_subs,
    const std::list<std::string>& merge_options,
    const std::list<std::string>& merge_jobs,
    const std::string& rtpcaps) {
  Record(std::string("OnJoinResponse(") + node_info + "|" +
         std::to_string(code) + "|" + error + "|" + rpc_id + "|" +
         [&] {
           std::list<std::string> u;
           for (const auto& x : players)
             u.push_back(x.user_id + "/" + x.user_data);
           return Join(u);
         }() +
         "|" + DescribeTracks(tracks) + "|" + Join(my_pubs) + "|" +
         Join(my_subs) + "|" + Join(merge_options) + "|" + Join(merge_jobs) +
         "|" + rtpcaps + ")");
  for (ZVTrackInfo* track : tracks)
    delete track;
}

void RecordingSignalListener::OnRecvDisconnectResponse(
    int code,
    const std::string& error,
    const std::string& kicked_id) {
  Record(std::string("OnRecvDisconnectResponse(") + std::to_string(code) + "|" +
         error + "|" + kicked_id + ")");
}

void RecordingSignalListener::OnUserJoinResponse(const std::string& user_id,
                                                 const std::string& user_data) {
  Record(std::string("OnUserJoinResponse(") + user_id + "|" + user_data + ")");
}

void RecordingSignalListener::OnUserLeaveResponse(const std::string& user_id) {
  Record(std::string("OnUserLeaveResponse(") + user_id + ")");
}

void RecordingSignalListener::OnCreatePublishPCWithTracksResponse(
    const std::string& rpc_id,
    int code,
    const std::string& error,
    const std::string& pc_id,
    const std::string& ice_parameters,
    const std::string& ice_candidates,
    const std::string& dtls_parameters,
    const std::list<ZVTrackInfo*>& tracks) {
  Record(std::string("OnCreatePublishPCWithTracksResponse(") + rpc_id + "|" +
         std::to_string(code) + "|" + error + "|" + pc_id + "|" +
         ice_parameters + "|" + ice_candidates + "|" + dtls_parameters + "|" +
         DescribeTracks(tracks) + ")");
  for (ZVTrackInfo* track : tracks)
    delete track;
}

void RecordingSignalListener::OnClosePublishPCResponse(
    const std::string& rpc_id,
    const std::string& pc_id) {
  Record(std::string("OnClosePublishPCResponse(") + rpc_id + "|" + pc_id + ")");
}

void RecordingSignalListener::OnPublishPCConnectedResponse(
    const std::string& pc_id) {
  Record(std::string("OnPublishPCConnectedResponse(") + pc_id + ")");
}

void RecordingSignalListener::OnPublishPCDisConnectedResponse(
    const std::string& pc_id) {
  Record(std::string("OnPublishPCDisConnectedResponse(") + pc_id + ")");
}

void RecordingSignalListener::OnPublishTracksResponse(
    const std::string& rpc_id,
    const int& code,
    const std::string& error,
    const std::list<ZVTrackInfo*>& tracks) {
  Record(std::string("OnPublishTracksResponse(") + rpc_id + "|" +
         std::to_string(code) + "|" + error + "|" + DescribeTracks(tracks) +
         ")");
  for (ZVTrackInfo* track : tracks)
    delete track;
}

void RecordingSignalListener::OnUnPublishTracksResponse(
    const std::string& rpc_id,
    const std::list<std::string>& track_ids) {
  Record(std::string("OnUnPublishTracksResponse(") + rpc_id + "|" +
         Join(track_ids) + ")");
}

void RecordingSignalListener::OnCreateSubscribePCWithTracksResponse(
    const std::string& rpc_id,
    int code,
    const std::string& error,
    const std::string& pc_id,
    const std::list<ZVTrackInfo*>& tracks,
    const std::string& ice_parameters,
    const std::string& ice_candidates,
    const std::string& dtls_parameters) {
  Record(std::string("OnCreateSubscribePCWithTracksResponse(") + rpc_id + "|" +
         std::to_string(code) + "|" + error + "|" + pc_id + "|" +
         DescribeTracks(tracks) + "|" + ice_parameters + "|" + ice_candidates +
         "|" + dtls_parameters + ")");
  for (ZVTrackInfo* track : tracks)
    delete track;
}

void RecordingSignalListener::OnCloseSubscribePCResponse(
    const std::string& rpc_id,
    const std::string& pc_id) {
  Record(std::string("OnCloseSubscribePCResponse(") + rpc_id + "|" + pc_id +
         ")");
}

void RecordingSignalListener::OnSubscribePCConnectedResponse(
    const std::string& pc_id) {
  Record(std::string("OnSubscribePCConnectedResponse(") + pc_id + ")");
}

void RecordingSignalListener::OnSubscribePCDisConnectedResponse(
    const std::string& pc_id) {
  Record(std::string("OnSubscribePCDisConnectedResponse(") + pc_id + ")");
}

void RecordingSignalListener::OnPublishPCRestartResponse(
    const std::string& rpc_id,
    int code,
    const std::string& error,
    const std::string& pc_id,
    const std::string& ice_parameters,
    const std::string& ice_candidates) {
  Record(std::string("OnPublishPCRestartResponse(") + rpc_id + "|" +
         std::to_string(code) + "|" + error + "|" + pc_id + "|" +
         ice_parameters + "|" + ice_candidates + ")");
}

void RecordingSignalListener::OnSubscribePCRestartResponse(
    const std::string& rpc_id,
    int code,
    const std::string& error,
    const std::string& pc_id,
    const std::string& ice_parameters,
    const std::string& ice_candidates) {
  Record(std::string("OnSubscribePCRestartResponse(") + rpc_id + "|" +
         std::to_string(code) + "|" + error + "|" + pc_id + "|" +
         ice_parameters + "|" + ice_candidates + ")");
}

void RecordingSignalListener::OnPublishPCRestartNotify(
    const std::string& pc_id) {
  Record(std::string("OnPublishPCRestartNotify(") + pc_id + ")");
}

void RecordingSignalListener::OnSubscribePCRestartNotify(
    const std::string& pc_id) {
  Record(std::string("OnSubscribePCRestartNotify(") + pc_id + ")");
}

void RecordingSignalListener::OnSubscribeTracksResponse(
    const std::string& rpc_id,
    const int& code,
    const std::string& error,
    const std::list<ZVTrackInfo*>& tracks) {
  Record(std::string("OnSubscribeTracksResponse(") + rpc_id + "|" +
         std::to_string(code) + "|" + error + "|" + DescribeTracks(tracks) +
         ")");
  for (ZVTrackInfo* track : tracks)
    delete track;
}

void RecordingSignalListener::OnUnSubscribeTracksResponse(
    const std::string& rpc_id,
    const std::list<std::string>& track_ids) {
  Record(std::string("OnUnSubscribeTracksResponse(") + rpc_id + "|" +
         Join(track_ids) + ")");
}

void RecordingSignalListener::OnRemoteAddTracksResponse(
    const std::list<ZVTrackInfo*>& tracks) {
  Record(std::string("OnRemoteAddTracksResponse(") + DescribeTracks(tracks) +
         ")");
  for (ZVTrackInfo* track : tracks)
    delete track;
}

void RecordingSignalListener::OnRemoteRemoveTracksResponse(
    const std::list<std::string>& track_ids) {
  Record(std::string("OnRemoteRemoveTracksResponse(") + Join(track_ids) + ")");
}

void RecordingSignalListener::OnRecvKickoutResponse(
    const int& code,
    const std::string& error,
    const std::string& user_id) {
  Record(std::string("OnRecvKickoutResponse(") + std::to_string(code) + "|" +
         error + "|" + user_id + ")");
}

void RecordingSignalListener::OnRemoteTrackMutedResponse(
    const std::string& track_id,
    bool muted) {
  Record(std::string("OnRemoteTrackMutedResponse(") + track_id + "|" +
         std::string(muted ? "true" : "false") + ")");
}

void RecordingSignalListener::OnRecvMessageResponse(
    const ZVCustomMessage& message) {
  Record(std::string("OnRecvMessageResponse(") + message.message_id + "/" +
         message.user_id + "/" + message.content + "/" +
         std::to_string(message.timestamp) + ")");
}

void RecordingSignalListener::OnRemoteStatisticsUpdated(
    const std::vector<StatisticsFromMessage>& statistics) {
  Record(std::string("OnRemoteStatisticsUpdated(") + [&] {
    std::list<std::string> u;
    for (const auto& x : statistics) {
      std::string t = x.playerid + "/g" + std::to_string(x.networkGrade);
      for (const auto& q : x.tracks_qos)
        t += "/" + q.track + ":" + q.kind + ":" + std::to_string(q.lostRate) +
             ":" + std::to_string(q.rtt);
      u.push_back(t);
    }
    return Join(u);
  }() + ")");
}

void RecordingSignalListener::OnCreateMergeJobResponse(
    const std::string& job_id,
    int code,
    const std::string& error) {
  Record(std::string("OnCreateMergeJobResponse(") + job_id + "|" +
         std::to_string(code) + "|" + error + ")");
}

void RecordingSignalListener::OnStopMergeResponse(const std::string& job_id,
                                                  const std::string& iid,
                                                  int code,
                                                  const std::string& error) {
  Record(std::string("OnStopMergeResponse(") + job_id + "|" + iid + "|" +
         std::to_string(code) + "|" + error + ")");
}

void RecordingSignalListener::OnUpdateMergeTracksResponse(
    const std::string& job_id,
    int code,
    const std::string& error) {
  Record(std::string("OnUpdateMergeTracksResponse(") + job_id + "|" +
         std::to_string(code) + "|" + error + ")");
}

void RecordingSignalListener::OnSubscribeProfileResponse(
    const std::string& track_id,
    int code,
    bool status,
    int profile) {
  Record(std::string("OnSubscribeProfileResponse(") + track_id + "|" +
         std::to_string(code) + "|" + std::string(status ? "true" : "false") +
         "|" + std::to_string(profile) + ")");
}

void RecordingSignalListener::OnSubscribeProfileChangedNotify(
    const std::string& track_id,
    int profile) {
  Record(std::string("OnSubscribeProfileChangedNotify(") + track_id + "|" +
         std::to_string(profile) + ")");
}

void RecordingSignalListener::OnCreateForwardJobResponse(
    const std::string& job_id,
    int code,
    const std::string& error) {
  Record(std::string("OnCreateForwardJobResponse(") + job_id + "|" +
         std::to_string(code) + "|" + error + ")");
}

void RecordingSignalListener::OnStopForwardJobResponse(
    const std::string& job_id,
    const std::string& iid,
    int code,
    const std::string& error) {
  Record(std::string("OnStopForwardJobResponse(") + job_id + "|" + iid + "|" +
         std::to_string(code) + "|" + error + ")");
}

void RecordingSignalListener::OnRemoteUserReconnectingResponse(
    const std::string& user_id) {
  Record(std::string("OnRemoteUserReconnectingResponse(") + user_id + ")");
}

void RecordingSignalListener::OnRemoteUserReconnectedResponse(
    const std::string& user_id) {
  Record(std::string("OnRemoteUserReconnectedResponse(") + user_id + ")");
}

void RecordingSignalListener::OnConnectInfoResponse(
    int dns_resolve_ms,
    bool dns_resolved,
    std::string address,
    const char* node_info,
    int connect_ms,
    bool connect_ok,
    int result_code,
    const std::string& message) {
  Record(std::string("OnConnectInfoResponse(") +
         std::to_string(dns_resolve_ms) + "|" +
         std::string(dns_resolved ? "true" : "false") + "|" + address + "|" +
         std::string(node_info ? node_info : "") + "|" +
         std::to_string(connect_ms) + "|" +
         std::string(connect_ok ? "true" : "false") + "|" +
         std::to_string(result_code) + "|" + message + ")");
}

void RecordingSignalListener::OnHandshakeInfoResponse(int handshake_ms,
                                                      bool handshake_ok) {
  Record(std::string("OnHandshakeInfoResponse(") +
         std::to_string(handshake_ms) + "|" +
         std::string(handshake_ok ? "true" : "false") + ")");
}

void RecordingSignalListener::OnRemoteUserMuteResponse(
    const std::string& user_id,
    bool mute_video,
    bool mute_audio) {
  Record(std::string("OnRemoteUserMuteResponse(") + user_id + "|" +
         std::string(mute_video ? "true" : "false") + "|" +
         std::string(mute_audio ? "true" : "false") + ")");
}

void RecordingSignalListener::OnSetClientRoleResponse(
    int role,
    int code,
    const std::string& error) {
  Record(std::string("OnSetClientRoleResponse(") + std::to_string(role) + "|" +
         std::to_string(code) + "|" + error + ")");
}

void RecordingSignalListener::OnMediaRelayResponse(
    const std::string& command,
    std::map<std::string, int> states,
    int code,
    const std::string& error) {
  std::list<std::string> entries;
  for (const auto& entry : states)
    entries.push_back(entry.first + "=" + std::to_string(entry.second));
  Record(std::string("OnMediaRelayResponse(") + command + "|" + Join(entries) +
         "|" + std::to_string(code) + "|" + error + ")");
}

void RecordingSignalListener::OnMediaRelayStateChangedResponse(
    const std::string& room_id,
    int state) {
  Record(std::string("OnMediaRelayStateChangedResponse(") + room_id + "|" +
         std::to_string(state) + ")");
}

}  // namespace test
}  // namespace zelvo
