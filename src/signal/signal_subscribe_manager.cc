#include "src/signal/signal_subscribe_manager.h"

#include <json/json.h>

#include <utility>
#include <vector>

#include "rtc_base/logging.h"
#include "rtc_base/time_utils.h"
#include "src/common/json_parse.h"
#include "src/common/log_redaction.h"
#include "src/common/signal_callback.h"
#include "src/common/user_track_record_callback.h"
#include "src/common/zv_track_internal.h"
#include "src/qos/qos_manager.h"
#include "zvrtc/zv_listeners.h"

namespace zelvo {
namespace {

constexpr char kClass[] = "zelvo::SignalSubscribeManager::";

enum MessageId : uint32_t {
  kTask = 0,
  kStatisticsTick = 1,
  kStatisticsReportTick = 2,
  kRebuildTask = 3,
  kConnectWait = 4,
};

constexpr int kGateWaitMs = 5000;
constexpr int kStatisticsPeriodMs = 1000;
constexpr int kReportPeriodMs = 3000;
constexpr int kNotConnected = 21002;
constexpr int kInvalidPc = 21005;

std::string ProfileName(int profile) {
  return VideoProfile(profile).Serialize();
}

}  // namespace

struct SignalSubscribeManager::SubscribeTask : public rtc::MessageData {
  bool unsubscribe = false;
  RecordList tracks;
  std::list<std::string> track_ids;
};

SignalSubscribeManager::SignalSubscribeManager(
    ISignalInterface* session,
    ISignalCallback* peer_connection,
    IUserTrackRecordCallback* records,
    std::shared_ptr<rtc::TaskQueue> callback_queue)
    : SignalManager(session,
                    peer_connection,
                    records,
                    std::move(callback_queue),
                    false) {
  StartThread("signal-subscribe");
  event0_.Set();
  event1_.Set();
  thread_->PostDelayed(kStatisticsPeriodMs, this, kStatisticsTick);
  thread_->PostDelayed(kReportPeriodMs, this, kStatisticsReportTick);
}

SignalSubscribeManager::~SignalSubscribeManager() {
  RTC_LOG(LS_INFO) << kClass << "~SignalSubscribeManager";
  leaving_ = true;
  event0_.Set();
  event1_.Set();
  StopThread();
  ForgetConnection();
  std::lock_guard<std::recursive_mutex> lock(lock_);
  pending_results_.clear();
}

void SignalSubscribeManager::Subscribe(
    const std::list<ZVTrackInternal*>& tracks,
    int reason) {
  RTC_LOG(LS_INFO) << kClass << "Subscribe tracks size:" << tracks.size();
  if (tracks.empty())
    return;
  event_reason_ = reason;
  auto task = std::make_unique<SubscribeTask>();
  for (ZVTrackInternal* track : tracks) {
    if (!track || !records_)
      continue;
    RecordPtr record = records_->GetTrackRecord(
        kRemoteRecords, track->GetTrackInfo()->track_id);
    if (record.get() == track)
      task->tracks.push_back(record);
  }
  thread_->Post(this, kTask, task.release());
}

void SignalSubscribeManager::UnSubscribe(
    const std::list<std::string>& track_ids,
    int) {
  RTC_LOG(LS_INFO) << kClass << "UnSubscribe tracks size:" << track_ids.size();
  if (track_ids.empty())
    return;
  auto task = std::make_unique<SubscribeTask>();
  task->unsubscribe = true;
  task->track_ids = track_ids;
  thread_->Post(this, kTask, task.release());
}

void SignalSubscribeManager::SetProfile(const std::string& track_id,
                                        VideoProfile profile) {
  if (!session_ || !session_->IsConnected()) {
    RTC_LOG(LS_WARNING) << kClass << "SetProfile  Network not connected!";
    return;
  }
  profile_request_ms_ = rtc::TimeMillis();
  session_->UpdateSubscribeTracksProfile(track_id, profile.profile);
}

void SignalSubscribeManager::OnMessage(rtc::Message* msg) {
  switch (msg->message_id) {
    case kTask:
      RunTask(static_cast<SubscribeTask*>(msg->pdata));
      break;
    case kRebuildTask:
      ForgetConnection();
      RunTask(static_cast<SubscribeTask*>(msg->pdata));
      break;
    case kStatisticsTick:
      StatisticsTick();
      break;
    case kStatisticsReportTick:
      StatisticsReportTick();
      break;
    case kConnectWait:
      ConnectWait();
      break;
    default:
      RTC_LOG(LS_WARNING) << kClass << "OnMessage Invalid message id: "
                          << msg->message_id;
      break;
  }
}

void SignalSubscribeManager::RunTask(SubscribeTask* task) {
  event0_.Wait(kGateWaitMs);
  if (!task)
    return;
  if (task->unsubscribe) {
    UnSubscribeTracksInternal(task->track_ids);
    return;
  }
  if (!session_ || !session_->IsAuthed()) {
    RTC_LOG(LS_WARNING) << kClass
                        << "RunTask Room not login, exit Suscribe thread;";
    event0_.Set();
    return;
  }
  SubscribeTracksInternal(task->tracks);
}

void SignalSubscribeManager::SubscribeTracksInternal(const RecordList& tracks) {
  RTC_LOG(LS_INFO) << kClass << "SubscribeTracksInternal track info size :"
                   << tracks.size();
  if (tracks.empty()) {
    event0_.Set();
    return;
  }
  event0_.Reset();
  for (const RecordPtr& track : tracks) {
    if (!peer_connection_)
      break;
    RTC_LOG(LS_INFO) << kClass << "AddRemoteTrack track id:"
                     << track->GetTrackInfo()->track_id;
    {
      // Read by the public track's IsSubscribed on the application's thread.
      std::lock_guard<std::mutex> lock(track->shared_fields_mutex());
      track->GetTrackInfo()->connected = false;
    }
    peer_connection_->CreatePeerConnection(false);
  }
  if (SubscribeSignal(tracks) != 0)
    event0_.Set();
}

int SignalSubscribeManager::SubscribeSignal(const RecordList& tracks) {
  constexpr char kName[] = "SubscribeSignal";
  if (!peer_connection_) {
    RTC_LOG(LS_ERROR) << kClass << kName
                      << " signal_callback_interface_ is null";
    return kInvalidPc;
  }
  if (!session_ || !session_->IsConnected()) {
    RTC_LOG(LS_WARNING) << kClass << kName << " net is not connect";
    return kNotConnected;
  }
  if (leaving_) {
    RTC_LOG(LS_WARNING) << kClass << kName << " is closing";
    return kNotConnected;
  }
  std::list<ZVTrackInfo*> infos;
  for (const RecordPtr& track : tracks)
    infos.push_back(track->GetTrackInfo());
  if (HasPCId()) {
    RTC_LOG(LS_INFO) << kClass << kName << " will sub tracks first!";
    tracks_request_ms_ = rtc::TimeMillis();
    const int result = session_->SubscribeTracks(infos, this);
    if (result != 0) {
      // No reply will come: the gate is opened by the caller.
      RTC_LOG(LS_ERROR) << kClass << kName
                        << " sub-tracks not sent, result:" << result;
      QosManager::GetInstance().ReportSubscribeTracks(
          tracks_request_ms_, result, {}, event_reason_);
    }
    return result;
  }
  RTC_LOG(LS_INFO) << kClass << kName << " will create sub pc first!";
  pc_request_ms_ = rtc::TimeMillis();
  pc_connected_ = false;
  const int result =
      session_->CreateSubscribePCWithTracks(infos, this, transport_policy());
  if (result == 0) {
    thread_->Post(this, kConnectWait);
  } else {
    RTC_LOG(LS_ERROR) << kClass << kName
                      << " subpc not sent, result:" << result;
    QosManager::GetInstance().ReportSubscriberPC(pc_request_ms_, result, "",
                                                 event_reason_, {});
  }
  return result;
}

std::list<SignalSubscribeManager::UserResult>
SignalSubscribeManager::ApplyServerRecords(
    const std::list<ZVTrackInfo*>& tracks,
    std::list<ZVTrackInfo*>* collected,
    const char* name) {
  std::list<UserResult> results;
  if (!records_)
    return results;
  const std::string own_id = GetUserId();
  for (const ZVRemoteUserInfo& user : records_->GetUserInfoList()) {
    UserResult result;
    result.user_id = user.user_id;
    for (const ZVTrackInfo* server : tracks) {
      if (!server)
        continue;
      RecordPtr record =
          records_->GetTrackRecord(kRemoteRecords, server->track_id);
      if (!record) {
        RTC_LOG(LS_WARNING)
            << kClass << name
            << " No this track's record! track id:" << server->track_id;
        continue;
      }
      ZVTrackInfo* info = record->GetTrackInfo();
      if (info->user_id == own_id || info->user_id != user.user_id)
        continue;
      {
        std::lock_guard<std::mutex> lock(record->shared_fields_mutex());
        // Found by this id: rewriting it would race with the readers of the
        // public track's id for nothing.
        info->connected = server->connected;
        info->rtp_params = server->rtp_params;
      }
      RTC_LOG(LS_INFO) << kClass << name << " track id:" << server->track_id
                       << (server->connected ? " subscribe success!"
                                             : " subscribe failed, will retry");
      if (info->kind == "video") {
        {
          std::lock_guard<std::mutex> lock(record->shared_fields_mutex());
          info->stats.video_profile = server->stats.video_profile;
        }
        if (!info->result_reported) {
          info->result_reported = true;
          if (auto track = records_->GetRemoteVideoTrack(server->track_id))
            result.video.push_back(track);
        }
      } else if (!info->result_reported) {
        info->result_reported = true;
        if (auto track = records_->GetRemoteAudioTrack(server->track_id))
          result.audio.push_back(track);
      }
      collected->push_back(info);
    }
    if (!result.audio.empty() || !result.video.empty())
      results.push_back(std::move(result));
  }
  return results;
}

void SignalSubscribeManager::OnCreateSubscribePCWithTracksResponse(
    const std::string& rpc_id,
    int code,
    const std::string& error,
    const std::string& pc_id,
    const std::list<ZVTrackInfo*>& tracks,
    const std::string& ice_parameters,
    const std::string& ice_candidates,
    const std::string& dtls_parameters) {
  constexpr char kName[] = "OnCreateSubscribePCWithTracksResponse";
  RTC_LOG(LS_INFO) << kClass << kName << " rpc id:" << rpc_id
                   << ", code:" << code << ", error str:" << error
                   << ", pc id:" << pc_id
                   << ", ice parameters str:" << RedactSecrets(ice_parameters)
                   << ", ice candidates str:" << ice_candidates
                   << ", dtls parameters str:" << dtls_parameters;
  {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    pending_results_.clear();
  }
  std::list<ZVTrackInfo*>& owned = const_cast<std::list<ZVTrackInfo*>&>(tracks);
  if (code != 0) {
    RTC_LOG(LS_ERROR) << kClass << kName << " error occured!";
    event0_.Set();
    QosManager::GetInstance().ReportSubscriberPC(pc_request_ms_, code, "",
                                                 event_reason_, {});
    result_pending_ = false;
    pc_connected_ = false;
    event1_.Set();
    ClearTrackInfoList(owned);
    return;
  }
  const std::string ip = FirstCandidateIp(ice_candidates, kName);
  SetPCId(pc_id);
  result_pending_ = false;
  std::list<ZVTrackInfo*> collected;
  std::list<UserResult> results = ApplyServerRecords(tracks, &collected, kName);
  if (!results.empty()) {
    if (pc_connected_ && !leaving_ && client_listener_) {
      PostSubscribed(std::move(results));
    } else {
      result_pending_ = true;
      std::lock_guard<std::recursive_mutex> lock(lock_);
      pending_results_ = std::move(results);
    }
  }
  QosManager::GetInstance().ReportSubscriberPC(pc_request_ms_, 0, ip,
                                               event_reason_, collected);
  const bool had_records = !tracks.empty();
  ClearTrackInfoList(owned);
  SetRemoteParameters(std::string(), ice_parameters, ice_candidates,
                      dtls_parameters);
  if (peer_connection_) {
    const std::string offer =
        had_records ? CreateOffer() : CreateOfferAnswerSdp();
    peer_connection_->OnSetOfferSdp(offer);
    peer_connection_->OnRequestAnswer(false);
  }
}

void SignalSubscribeManager::OnSubscribeTracksResponse(
    const std::string& rpc_id,
    const int& code,
    const std::string& error,
    const std::list<ZVTrackInfo*>& tracks) {
  constexpr char kName[] = "OnSubscribeTracksResponse";
  RTC_LOG(LS_INFO) << kClass << kName << " rpc id:" << rpc_id
                   << ", code:" << code << ", error str:" << error
                   << ", tracks info:" << tracks.size();
  std::list<ZVTrackInfo*>& owned = const_cast<std::list<ZVTrackInfo*>&>(tracks);
  if (code != 0) {
    RTC_LOG(LS_ERROR) << kClass << kName << " error occured!";
    event0_.Set();
    QosManager::GetInstance().ReportSubscribeTracks(tracks_request_ms_, code,
                                                    {}, event_reason_);
    ClearTrackInfoList(owned);
    return;
  }
  std::list<ZVTrackInfo*> collected;
  std::list<UserResult> results = ApplyServerRecords(tracks, &collected, kName);
  if (!results.empty() && client_listener_ && !leaving_)
    PostSubscribed(std::move(results));
  QosManager::GetInstance().ReportSubscribeTracks(tracks_request_ms_, 0,
                                                  collected, event_reason_);
  ClearTrackInfoList(owned);
  if (peer_connection_) {
    // The offer now carries the added tracks; the answer is renewed with it.
    peer_connection_->OnSetOfferSdp(CreateOffer());
    peer_connection_->OnRequestAnswer(false);
  }
  event0_.Set();
}

void SignalSubscribeManager::OnUnSubscribeTracksResponse(
    const std::string& rpc_id,
    const std::list<std::string>& track_ids) {
  RTC_LOG(LS_INFO) << kClass << "OnUnSubscribeTracksResponse rpc id:" << rpc_id
                   << ", unsub tracks list:" << track_ids.size();
  QosManager::GetInstance().ReportUnSubscribeTracks(unsubscribe_request_ms_, 0,
                                                    track_ids, 0);
  if (peer_connection_) {
    peer_connection_->OnSetOfferSdp(CreateOffer());
    peer_connection_->OnRequestAnswer(false);
  }
  event0_.Set();
}

void SignalSubscribeManager::OnCloseSubscribePCResponse(
    const std::string& rpc_id,
    const std::string& pc_id) {
  RTC_LOG(LS_INFO) << kClass << "OnCloseSubscribePCResponse rpc id:" << rpc_id
                   << ", pc id:" << pc_id;
  result_pending_ = false;
  pc_connected_ = false;
  event0_.Set();
  event1_.Set();
}

void SignalSubscribeManager::OnSubscribePCConnectedResponse(
    const std::string& pc_id) {
  RTC_LOG(LS_INFO) << kClass
                   << "OnSubscribePCConnectedResponse pc id:" << pc_id;
  SetPCId(pc_id);
  event0_.Set();
  pc_connected_ = true;
  event1_.Set();
}

void SignalSubscribeManager::OnSubscribePCDisConnectedResponse(
    const std::string& pc_id) {
  RTC_LOG(LS_INFO) << kClass
                   << "OnSubscribePCDisConnectedResponse pc id:" << pc_id;
  result_pending_ = false;
  pc_connected_ = false;
  HandleAutoReconnect(7);
}

void SignalSubscribeManager::OnSubscribePCRestartNotify(
    const std::string& pc_id) {
  RTC_LOG(LS_INFO) << kClass << "OnSubscribePCRestartNotify pc id:" << pc_id;
  HandleRestartIce();
}

void SignalSubscribeManager::OnSubscribePCRestartResponse(
    const std::string& rpc_id,
    int code,
    const std::string& error,
    const std::string& pc_id,
    const std::string& ice_parameters,
    const std::string& ice_candidates) {
  constexpr char kName[] = "OnSubscribePCRestartResponse";
  RTC_LOG(LS_INFO) << kClass << kName << " pc id:" << pc_id;
  restarting_ice_ = false;
  if (code != 0) {
    RTC_LOG(LS_ERROR) << kClass << kName << " error occured!";
    return;
  }
  if (pc_id != GetPCId()) {
    RTC_LOG(LS_WARNING) << kClass << kName << " not local pc id:" << GetPCId();
    return;
  }
  if (!peer_connection_)
    return;
  SetIceParameters(ice_parameters, ice_candidates);
  const std::string offer = CreateOffer();
  const bool ok = peer_connection_->OnSetOfferSdp(offer);
  RTC_LOG(LS_INFO) << kClass << kName << " SetAnswerSdp result:" << ok
                   << "\n Answer sdp:" << RedactSecrets(offer);
  peer_connection_->OnRequestAnswer(true);
}

void SignalSubscribeManager::OnSubscribeProfileResponse(
    const std::string& track_id,
    int code,
    bool status,
    int profile) {
  QosManager::GetInstance().ReportSubscribeProfileResponse(
      track_id, profile_request_ms_, code, status, ProfileName(profile));
}

void SignalSubscribeManager::OnSubscribeProfileChangedNotify(
    const std::string& track_id,
    int profile) {
  RecordPtr record =
      records_ ? records_->GetTrackRecord(kRemoteRecords, track_id) : nullptr;
  if (record && record->GetTrackInfo()->info_changed_listener &&
      callback_queue_) {
    std::weak_ptr<SignalManager> weak = weak_from_this();
    const int stamp = stamp_;
    IUserTrackRecordCallback* records = records_;
    callback_queue_->PostTask([weak, stamp, records, track_id, profile] {
      std::shared_ptr<SignalManager> self = weak.lock();
      if (!self || self->stamp() != stamp)
        return;
      RecordPtr current = records->GetTrackRecord(kRemoteRecords, track_id);
      if (!current)
        return;
      const ZVTrackInfo* info = current->GetTrackInfo();
      if (ZVTrackInfoChangedListener* listener = info->info_changed_listener)
        listener->OnVideoProfileChanged(info->user_id, track_id,
                                        static_cast<ZVTrackProfile>(profile));
    });
  }
  QosManager::GetInstance().ReportSubscribeProfileChangedNotify(
      track_id, ProfileName(profile));
}

void SignalSubscribeManager::UnSubscribeTracksInternal(
    const std::list<std::string>& track_ids) {
  RTC_LOG(LS_INFO) << kClass
                   << "UnSubscribeTracksInternal size:" << track_ids.size();
  std::list<std::string> kept;
  for (const std::string& id : track_ids) {
    RecordPtr record =
        records_ ? records_->GetTrackRecord(kRemoteRecords, id) : nullptr;
    if (!record)
      continue;
    if (record->GetTrackInfo()->destroyed)
      DelRemoteTrack(record);
    kept.push_back(id);
  }
  // Nothing to send means no reply will open the gate: it stays open.
  if (kept.empty())
    return event0_.Set();
  if (!session_ || !session_->IsConnected()) {
    RTC_LOG(LS_WARNING) << kClass
                        << "UnSubscribeTracksInternal network not "
                           "connect!";
    return event0_.Set();
  }
  if (leaving_) {
    RTC_LOG(LS_INFO) << kClass << "UnSubscribeTracksInternal is closing";
    return event0_.Set();
  }
  event0_.Reset();
  unsubscribe_request_ms_ = rtc::TimeMillis();
  if (session_->UnSubscribeTracks(kept, this) != 0)
    event0_.Set();
}

void SignalSubscribeManager::DelRemoteTrack(const RecordPtr& track) {
  ZVTrackInfo* info = track->GetTrackInfo();
  RTC_LOG(LS_INFO) << kClass << "DelRemoteTrack track id:" << info->track_id;
  if (!peer_connection_)
    return;
  {
    std::lock_guard<std::mutex> lock(track->shared_fields_mutex());
    info->connected = false;
  }
  peer_connection_->OnRemoveRemoteTrack(info->track_id);
}

void SignalSubscribeManager::DelAllRemoteTracks() {
  RTC_LOG(LS_INFO) << kClass << "DelAllRemoteTracks";
  if (records_) {
    for (const auto& entry : records_->GetTrackRecords(kRemoteRecords)) {
      if (!entry.second)
        continue;
      entry.second->GetTrackInfo()->destroyed = true;
      DelRemoteTrack(entry.second);
    }
  }
  ForgetConnection();
}

void SignalSubscribeManager::ClosePC() {
  {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    pending_results_.clear();
  }
  client_listener_ = nullptr;
  CloseServerSide();
}

void SignalSubscribeManager::HandleRestartIce() {
  RestartIce();
}

void SignalSubscribeManager::HandleAutoReconnect(int reason) {
  RTC_LOG(LS_INFO) << kClass << "HandleAutoReconnect reason:" << reason;
  if (!records_ || records_->IsTrackRecordsEmpty(kRemoteRecords)) {
    RTC_LOG(LS_INFO) << kClass << "HandleAutoReconnect tracks_map_ empty!";
    return;
  }
  event0_.Set();
  event1_.Set();
  auto task = std::make_unique<SubscribeTask>();
  for (const auto& entry : records_->GetTrackRecords(kRemoteRecords)) {
    if (!entry.second || entry.second->GetTrackInfo()->state != 3)
      continue;
    {
      std::lock_guard<std::mutex> lock(entry.second->shared_fields_mutex());
      entry.second->GetTrackInfo()->connected = false;
    }
    task->tracks.push_back(entry.second);
  }
  restarting_ice_ = false;
  event_reason_ = reason;
  thread_->Post(this, kRebuildTask, task.release());
}

bool SignalSubscribeManager::HasRemoteTrack(const std::string& track_id) {
  return records_ && records_->GetTrackRecord(kRemoteRecords, track_id);
}

void SignalSubscribeManager::ConnectWait() {
  WaitForConnected(kGateWaitMs);
  if (!result_pending_.exchange(false))
    return;
  if (!pc_connected_ || !client_listener_ || leaving_)
    return;  // kept until the next reply or ClosePC
  std::list<UserResult> results;
  {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    results.swap(pending_results_);
  }
  PostSubscribed(std::move(results));
}

void SignalSubscribeManager::PostSubscribed(std::list<UserResult> results) {
  if (results.empty() || !callback_queue_)
    return;
  std::weak_ptr<SignalManager> weak = weak_from_this();
  const int stamp = stamp_;
  callback_queue_->PostTask([weak, stamp, results = std::move(results)] {
    std::shared_ptr<SignalManager> self = weak.lock();
    if (!self || self->stamp() != stamp)
      return;
    auto* manager = static_cast<SignalSubscribeManager*>(self.get());
    for (const UserResult& result : results) {
      ZVClientEventListener* listener = manager->client_listener_;
      if (!listener || manager->leaving_)
        return;
      std::list<ZVRemoteAudioTrack*> audio;
      std::list<ZVRemoteVideoTrack*> video;
      for (const auto& track : result.audio)
        audio.push_back(track.get());
      for (const auto& track : result.video)
        video.push_back(track.get());
      listener->OnSubscribed(result.user_id, audio, video);
    }
  });
}

void SignalSubscribeManager::StatisticsTick() {
  RequestStatsAndRepost(kStatisticsTick);
}

void SignalSubscribeManager::StatisticsReportTick() {
  if (!leaving_ && records_) {
    for (const auto& entry : records_->GetTrackRecords(kRemoteRecords)) {
      if (!entry.second)
        continue;
      std::lock_guard<std::mutex> lock(entry.second->shared_fields_mutex());
      QosManager::GetInstance().ReportMediaStatistics(
          *entry.second->GetTrackInfo());
    }
  }
  thread_->PostDelayed(kReportPeriodMs, this, kStatisticsReportTick);
}

}  // namespace zelvo
