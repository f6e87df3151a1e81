/*
 * Runs publish and unpublish requests for local tracks on one worker thread, so that one
 * offer/answer exchange normally ends before the next begins. Publish, UnPublish and
 * HandleAutoReconnect turn tracks into shared records and post a task; RunTask waits at the gate
 * event0_, the request methods close it, and a session reply or an error path opens it again. A
 * new connection is complete after two events, the create reply and the connected notice, which
 * may come in either order; pc_connected_ and result_pending_ join them, and ConnectWait bounds
 * the wait. Outcomes go through PostPublishResult to the callback queue, where DeliverResult
 * empties the listener slot before calling the listener.
 */
#include "src/signal/signal_publish_manager.h"

#include <json/json.h>

#include <mutex>
#include <utility>
#include <vector>

#include "rtc_base/logging.h"
#include "rtc_base/time_utils.h"
#include "src/common/common_helpers.h"
#include "src/common/json_parse.h"
#include "src/common/log_redaction.h"
#include "src/common/signal_callback.h"
#include "src/common/user_track_record_callback.h"
#include "src/common/zv_track_internal.h"
#include "src/qos/qos_manager.h"
#include "src/signal/signal_error_codes.h"
#include "src/signal/statistics_from_message.h"
#include "zvrtc/zv_listeners.h"

namespace zelvo {
namespace {

constexpr char kClass[] = "zelvo::SignalPublishManager::";

// kTask and kRebuildTask carry a PublishTask; the others are posted here without data. Clear also
// selects queued messages by these numbers, so they must stay distinct.
enum MessageId : uint32_t {
  kTask = 0,
  kStatisticsTick = 1,
  kQualityTick = 2,
  kRebuildTask = 3,
  kConnectWait = 4,
};

// Bounds both waits on the worker thread: RunTask at the gate and ConnectWait for the connection.
// One request that gets no answer can therefore hold up later messages twice, up to 5000 ms in
// ConnectWait and, with the gate still closed, up to 5000 ms in the next RunTask.
constexpr int kGateWaitMs = 5000;
constexpr int kStatisticsPeriodMs = 1000;
constexpr int kQualityPeriodMs = 3000;
// These are signal-level codes: DeliverResult maps them with SignalErrorToSdkError before the
// application sees them. Inside PublishSignal, kInvalidPc is also the mark that no offer could be
// made.
constexpr int kSessionRefused = 10053;
constexpr int kNotConnected = 21002;
constexpr int kInvalidPc = 21005;
constexpr int kPublishTimeout = 21008;

// The pointers are borrowed from the records, so the result must not be used after `tracks` has
// released them.
std::list<ZVTrackInfo*> InfosOf(
    const std::list<std::shared_ptr<ZVTrackInternal>>& tracks) {
  std::list<ZVTrackInfo*> infos;
  for (const auto& track : tracks)
    infos.push_back(track->GetTrackInfo());
  return infos;
}

// Takes a non-const reference, so a temporary list cannot be passed: the pointers lead into the
// caller's own elements and are valid as long as those are.
std::list<ZVTrackInfo*> PointersTo(std::list<ZVTrackInfo>& copies) {
  std::list<ZVTrackInfo*> infos;
  for (ZVTrackInfo& copy : copies)
    infos.push_back(&copy);
  return infos;
}

}  // namespace

struct SignalPublishManager::PublishTask : public rtc::MessageData {
  int action = 0;  // 0 publish, 1 unpublish
  // Shared pointers, because the task can wait in the queue after the application has let go of
  // its tracks.
  RecordList tracks;
  std::list<std::string> track_ids;
};

SignalPublishManager::SignalPublishManager(
    ISignalInterface* session,
    ISignalCallback* peer_connection,
    IUserTrackRecordCallback* records,
    std::shared_ptr<rtc::TaskQueue> callback_queue)
    : SignalManager(session,
                    peer_connection,
                    records,
                    std::move(callback_queue),
                    true) {
  // The thread has to exist before the ticks are posted to it. Both events start out set, so the
  // first task passes the gate at once instead of waiting out kGateWaitMs.
  StartThread("signal-publish");
  event0_.Set();
  event1_.Set();
  thread_->PostDelayed(kStatisticsPeriodMs, this, kStatisticsTick);
  thread_->PostDelayed(kQualityPeriodMs, this, kQualityTick);
}

SignalPublishManager::~SignalPublishManager() {
  RTC_LOG(LS_INFO) << kClass << "~SignalPublishManager";
  // The flag is raised before the events are set, so a handler woken by them finds leaving_ true
  // and gives up. Without the two Set calls, StopThread could be held up by a handler still
  // sitting in its wait. The thread is stopped here, while OnMessage of this class can still be
  // called.
  leaving_ = true;
  event0_.Set();
  event1_.Set();
  StopThread();
  ForgetConnection();
}

// Turns the caller's raw pointers into shared ones. A track counts as stored if the record under
// its local id is the very same object; another object that has taken over the id does not match,
// so the result can be shorter than the input or empty.
SignalPublishManager::RecordList SignalPublishManager::StoredRecords(
    const std::list<ZVTrackInternal*>& tracks) {
  RecordList stored;
  if (!records_)
    return stored;
  for (ZVTrackInternal* track : tracks) {
    if (!track)
      continue;
    RecordPtr record = records_->GetTrackRecord(
        kLocalRecords, track->GetTrackInfo()->local_id);
    if (record.get() == track)
      stored.push_back(record);
  }
  return stored;
}

// The listener is stored before the task is posted, so an error raised early on the worker thread
// already finds it. An empty `tracks` returns before that and leaves the earlier listener in
// place. If tracks were given but none is stored, the task is posted all the same and answers with
// an error.
void SignalPublishManager::Publish(const std::list<ZVTrackInternal*>& tracks,
                                   int reason,
                                   ZVPublishResultCallback* callback) {
  RTC_LOG(LS_INFO) << kClass << "Publish tracks size:" << tracks.size();
  if (tracks.empty())
    return;
  event_reason_ = reason;
  {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    result_listener_ = callback;
  }
  auto task = std::make_unique<PublishTask>();
  task->action = 0;
  task->tracks = StoredRecords(tracks);
  thread_->Post(this, kTask, task.release());
}

// Leaves result_listener_ alone: an unpublish has no callback of its own, and a publish still
// waiting for its result keeps its listener.
void SignalPublishManager::UnPublish(const std::list<ZVTrackInternal*>& tracks,
                                     int reason) {
  RTC_LOG(LS_INFO) << kClass << "UnPublish tracks size:" << tracks.size();
  if (tracks.empty()) {
    RTC_LOG(LS_INFO) << kClass
                     << "UnPublish there is no track that can be unpublished";
    return;
  }
  event_reason_ = reason;
  auto task = std::make_unique<PublishTask>();
  task->action = 1;
  task->tracks = StoredRecords(tracks);
  thread_->Post(this, kTask, task.release());
}

void SignalPublishManager::SetAudienceMode(bool audience) {
  RTC_LOG(LS_INFO) << kClass << "SetAudienceMode audience:" << audience;
  if (audience) {
    // Once this is set, the next QualityTick does not post itself again, which ends the
    // three-second cycle.
    audience_ = true;
    // The server side goes too, so the server does not keep a publishing
    // connection that nobody sends on.
    const std::string pc_id = GetPCId();
    if (session_ && !pc_id.empty())
      session_->ClosePublishPC(pc_id, this);
    ForgetConnection();
    return;
  }
  audience_ = false;
  // A queued tick is removed before a new one is posted, because each tick posts its successor:
  // calling SetAudienceMode(false) twice without this would leave two cycles running side by side.
  thread_->Clear(this, kQualityTick);
  thread_->PostDelayed(kQualityPeriodMs, this, kQualityTick);
}

void SignalPublishManager::OnMessage(rtc::Message* msg) {
  switch (msg->message_id) {
    case kTask:
      // The cast relies on kTask and kRebuildTask being posted with a PublishTask and nothing
      // else; RunTask copes with null.
      RunTask(static_cast<PublishTask*>(msg->pdata));
      break;
    case kRebuildTask:
      // The old connection is dropped here, between tasks on the worker thread, rather than in
      // HandleAutoReconnect, which can run on another thread while a publish is in progress.
      ForgetConnection();
      RunTask(static_cast<PublishTask*>(msg->pdata));
      break;
    case kStatisticsTick:
      StatisticsTick();
      break;
    case kQualityTick:
      QualityTick();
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

void SignalPublishManager::RunTask(PublishTask* task) {
  event0_.Wait(kGateWaitMs);  // on time-out the task runs anyway
  if (!task)
    return;
  // Unpublishing skips the login check below: the local sources must go even without a session,
  // and UnPublishTracksInternal tests the connection itself before it asks the server.
  if (task->action == 1) {
    UnPublishTracksInternal(task->tracks);
    return;
  }
  if (!session_ || !session_->IsAuthed()) {
    RTC_LOG(LS_WARNING) << kClass
                        << "RunTask Room not login, exit Publish work thread;";
    PostPublishResult(
        kNotConnected,
        "Can't publish tracks when connection state is not connected");
    event0_.Set();
    return;
  }
  PublishTracksInternal(task->tracks, event_reason_);
}

void SignalPublishManager::PublishTracksInternal(const RecordList& tracks,
                                                 int reason) {
  RTC_LOG(LS_INFO) << kClass << "PublishTracksInternal track info size :"
                   << tracks.size();
  event_reason_ = reason;
  if (tracks.empty()) {
    // Nothing the caller handed in is stored any more: the request still
    // gets its answer.
    PostPublishResult(kInvalidPc, "No track can be published");
    event0_.Set();
    return;
  }
  // The gate closes before the request leaves. Closing it after sending could wipe out the Set of
  // a quick reply and make the next task wait for the full time-out.
  event0_.Reset();
  const std::string user_id = GetUserId();
  RecordList kept;
  for (const RecordPtr& track : tracks) {
    if (!peer_connection_)
      break;
    peer_connection_->CreatePeerConnection(false);
    ZVTrackInfo* info = track->GetTrackInfo();
    info->user_id = user_id;
    info->side = kLocalRecords;
    // A track that cannot be added is dropped and the rest go on: with three tracks and one
    // failure, the request names two. The error below is posted when none is left, which is also
    // the outcome when peer_connection_ is null.
    if (peer_connection_->OnCreateSourceTrack(info->local_id) == 0)
      kept.push_back(track);
  }
  if (kept.empty()) {
    RTC_LOG(LS_WARNING) << kClass
                        << "PublishTracksInternal no track could be added";
    PostPublishResult(kInvalidPc, "No track can be published");
    event0_.Set();
    return;
  }
  // On 0 the gate stays closed until a session reply or HandleAutoReconnect opens it. On any other
  // value no request is under way and PublishSignal has already posted the error, so opening the
  // gate is what remains.
  if (PublishSignal(kept) != 0)
    event0_.Set();
}

// Sends the tracks over the existing connection if there is a connection id, otherwise asks for a
// new connection that carries them from the start. Returns 0 when the session took the request;
// each path that returns something else has posted its result first, so the caller must not post
// another.
int SignalPublishManager::PublishSignal(const RecordList& tracks) {
  RTC_LOG(LS_INFO) << kClass
                   << "PublishSignal pub track info size :" << tracks.size();
  if (!peer_connection_) {
    RTC_LOG(LS_ERROR) << kClass
                      << "PublishSignal signal_callback_interface_ is null";
    PostPublishResult(kInvalidPc, "Invalid pub pc");
    return kInvalidPc;
  }
  if (!session_ || !session_->IsConnected()) {
    RTC_LOG(LS_WARNING) << kClass << "PublishSignal network not connect";
    PostPublishResult(kNotConnected, "Invalid signal state : not connected");
    return kNotConnected;
  }
  if (leaving_) {
    RTC_LOG(LS_WARNING) << kClass << "PublishSignal is closing";
    PostPublishResult(kNotConnected, "Invalid signal state : closed");
    return kNotConnected;
  }
  // One video track with the flag is enough to ask for a multi-stream offer; the flag on a track
  // of another kind is ignored.
  bool multi_stream = false;
  for (const RecordPtr& track : tracks) {
    const ZVTrackInfo* info = track->GetTrackInfo();
    if (IsVideoKind(info->kind) && info->multi_stream)
      multi_stream = true;
  }
  const std::list<ZVTrackInfo*> infos = InfosOf(tracks);
  int result;
  const bool new_connection = !HasPCId();
  if (!new_connection) {
    RTC_LOG(LS_INFO) << kClass << "PublishSignal will pub tracks first!";
    tracks_request_ms_ = rtc::TimeMillis();
    const std::string offer =
        peer_connection_->OnRequestOffer(false, multi_stream);
    result = offer.empty() ? kInvalidPc
                           : session_->PublishTracks(offer, infos, this);
  } else {
    RTC_LOG(LS_INFO) << kClass << "PublishSignal will create pub pc first!";
    // The time is taken before the offer is made, so the reported duration includes making it. It
    // is atomic because the reply that reads it arrives on the session's thread.
    pc_request_ms_ = rtc::TimeMillis();
    // Reset before the request, so that the state of an earlier connection cannot make ConnectWait
    // or the create reply take the new one for connected.
    pc_connected_ = false;
    const std::string offer =
        peer_connection_->OnRequestOffer(false, multi_stream);
    result = offer.empty() ? kInvalidPc
                           : session_->CreatePublishPCWithTracks(
                                 offer, infos, this, transport_policy());
    // Posted rather than called, so the current task can finish first. The wait then runs on this
    // same thread, and tasks queued behind it start after it ends.
    if (result == 0)
      thread_->Post(this, kConnectWait);
  }
  if (result == 0) {
    for (const RecordPtr& track : tracks)
      peer_connection_->OnUpdateSourceTrackParameters(
          track->GetTrackInfo()->local_id);
    return 0;
  }
  if (result == kInvalidPc) {
    RTC_LOG(LS_ERROR) << kClass << "PublishSignal no local offer was made";
    PostPublishResult(kInvalidPc, "Invalid pub pc");
    return kInvalidPc;
  }
  if (result == kSessionRefused) {
    PostPublishResult(kSessionRefused, "Invalid parameters");
    return kSessionRefused;
  }
  PostPublishResult(kNotConnected, "Invalid signal state");
  // The caller needs a non-zero value here, and negative ones are folded into one code: -1 becomes
  // 21002, while 7 is returned as 7. The listener's result is based on 21002 in both cases.
  return result < 0 ? kNotConnected : result;
}

std::list<ZVTrackInfo> SignalPublishManager::ApplyServerRecords(
    const std::list<ZVTrackInfo*>& tracks,
    const char* name,
    const char* failed_text,
    bool* first_confirmation) {
  std::list<ZVTrackInfo> collected;
  for (const ZVTrackInfo* server : tracks) {
    if (!server)
      continue;
    // Server entries are matched by local id, since a track's first reply is what brings its track
    // id. An entry without a record, for instance one removed while the request was under way, is
    // logged and skipped.
    RecordPtr local =
        records_ ? records_->GetTrackRecord(kLocalRecords, server->local_id)
                 : nullptr;
    if (!local) {
      RTC_LOG(LS_WARNING) << kClass << name
                          << " No this track's record! track id:"
                          << server->track_id
                          << ", local id:" << server->local_id;
      continue;
    }
    ApplyServerId(local, *server);
    ZVTrackInfo* info = local->GetTrackInfo();
    // The flag stays on the record, so a rebuild that publishes the same track again does not
    // count as a first confirmation and causes no second OnPublished.
    if (!info->result_reported) {
      info->result_reported = true;
      *first_confirmation = true;
    }
    RTC_LOG(LS_INFO) << kClass << name << " track id:" << server->track_id
                     << (server->connected ? " publish success!" : failed_text);
    // Taken after ApplyServerId has returned: that method locks this same mutex, and a std::mutex
    // cannot be locked twice by one thread.
    std::lock_guard<std::mutex> lock(local->shared_fields_mutex());
    collected.push_back(*info);
  }
  return collected;
}

// Lock order is mute_signal_mutex first, then shared_fields_mutex; the second is released before
// the session is called. Other code that needs both must keep this order or risk a deadlock.
void SignalPublishManager::ApplyServerId(const RecordPtr& local,
                                         const ZVTrackInfo& server) {
  // Held until the mute below has gone out: a mute change that comes
  // meanwhile waits, then goes out after it with the new id.
  std::lock_guard<std::mutex> signal(local->mute_signal_mutex());
  bool send_mute;
  {
    std::lock_guard<std::mutex> lock(local->shared_fields_mutex());
    ZVTrackInfo* info = local->GetTrackInfo();
    const bool new_id = info->track_id != server.track_id;
    info->track_id = server.track_id;
    info->connected = server.connected;
    // A mute goes out once per id. A muted record with an empty id that gets "t1" and connected
    // sends it; a repeated reply with "t1" finds the id unchanged and does not.
    send_mute = new_id && server.connected && info->muted;
  }
  if (send_mute)
    SendMutedOnPublish(local, server.track_id);
}

void SignalPublishManager::SendMutedOnPublish(const RecordPtr& record,
                                              const std::string& track_id) {
  // The publish request names no mute state: a track muted before the
  // server knew it is muted by name now that it has one.
  if (!session_)
    return;
  RTC_LOG(LS_INFO) << kClass << "track id:" << track_id
                   << " was muted before it was published";
  const int64_t start = rtc::TimeMillis();
  // The lambda holds the record by shared pointer, so its track info is still there for the report
  // if the track is removed before the reply comes.
  session_->MuteTracks(
      {track_id}, true,
      [record, start](ISignalInterface::SignalEvent, const std::string&) {
        QosManager::GetInstance().ReportMuteTracks(start, 0,
                                                   *record->GetTrackInfo());
      });
}

void SignalPublishManager::SetServerAnswer(const char* name) {
  if (!peer_connection_)
    return;
  const std::string answer = CreateOfferAnswerSdp();
  const bool ok = peer_connection_->OnSetAnswerSdp(answer);
  RTC_LOG(LS_INFO) << kClass << name << " SetAnswerSdp resualt:" << ok
                   << "\n Answer sdp:" << RedactSecrets(answer);
}

void SignalPublishManager::OnCreatePublishPCWithTracksResponse(
    const std::string& rpc_id,
    int code,
    const std::string& error,
    const std::string& pc_id,
    const std::string& ice_parameters,
    const std::string& ice_candidates,
    const std::string& dtls_parameters,
    const std::list<ZVTrackInfo*>& tracks) {
  constexpr char kName[] = "OnCreatePublishPCWithTracksResponse";
  // The ICE parameters pass through RedactSecrets because they include the password of the ICE
  // session; keep that when changing this log line.
  RTC_LOG(LS_INFO) << kClass << kName << " rpc id:" << rpc_id
                   << ", code:" << code << ", error str:" << error
                   << ", pc id:" << pc_id
                   << ", ice parameter:" << RedactSecrets(ice_parameters)
                   << ", ice candidates:" << ice_candidates
                   << ", dtls parameters:" << dtls_parameters
                   << ", tracks size:" << tracks.size();
  const std::string ip =
      code == 0 ? FirstCandidateIp(ice_candidates, kName) : std::string();
  if (code != 0) {
    RTC_LOG(LS_ERROR) << kClass << kName << " error occurred!";
    // The error is posted before event1_ wakes ConnectWait, which finds pc_connected_ false and
    // may post a time-out of its own. The callback queue keeps the order, so the error reaches the
    // listener and the time-out finds the slot empty.
    PostPublishResult(code, error);
    event0_.Set();
    pc_connected_ = false;
    result_pending_ = false;
    event1_.Set();
    QosManager::GetInstance().ReportPublisherPC(pc_request_ms_, code, ip, {},
                                                event_reason_);
    ClearTrackInfoList(const_cast<std::list<ZVTrackInfo*>&>(tracks));
    return;
  }
  SetPCId(pc_id);
  result_pending_ = false;
  bool first_confirmation = false;
  std::list<ZVTrackInfo> collected = ApplyServerRecords(
      tracks, kName, " publish failed, will retry", &first_confirmation);
  if (first_confirmation)
    result_pending_ = true;
  ClearTrackInfoList(const_cast<std::list<ZVTrackInfo*>&>(tracks));
  // Has to come before SetServerAnswer, which builds the answer from these parameters.
  SetRemoteParameters(std::string(), ice_parameters, ice_candidates,
                      dtls_parameters);
  // Success needs both the reply and the connection. If the connected notice came first, the
  // result is posted here; otherwise result_pending_ stays true for OnPublishPCConnectedResponse
  // or ConnectWait. The atomic exchange lets just one of the three post it, even when they run at
  // the same moment.
  if (pc_connected_ && result_pending_.exchange(false))
    PostPublishResult(0, error);
  QosManager::GetInstance().ReportPublisherPC(
      pc_request_ms_, 0, ip, PointersTo(collected), event_reason_);
  SetServerAnswer(kName);
}

// Unlike a create reply, this one can report success at once, because the tracks join a connection
// that already has an id; neither result_pending_ nor ConnectWait is involved.
void SignalPublishManager::OnPublishTracksResponse(
    const std::string& rpc_id,
    const int& code,
    const std::string& error,
    const std::list<ZVTrackInfo*>& tracks) {
  constexpr char kName[] = "OnPublishTracksResponse";
  RTC_LOG(LS_INFO) << kClass << kName << " rpc id:" << rpc_id
                   << ", code:" << code << ", error str:" << error
                   << ", tracks size:" << tracks.size();
  if (code != 0) {
    RTC_LOG(LS_ERROR) << kClass << kName << " error occured!";
    PostPublishResult(code, error);
    event0_.Set();
    QosManager::GetInstance().ReportPublishTracks(tracks_request_ms_, code, {},
                                                  event_reason_);
    ClearTrackInfoList(const_cast<std::list<ZVTrackInfo*>&>(tracks));
    return;
  }
  bool first_confirmation = false;
  std::list<ZVTrackInfo> collected = ApplyServerRecords(
      tracks, kName, " publish failed!", &first_confirmation);
  if (!collected.empty()) {
    QosManager::GetInstance().ReportPublishTracks(
        tracks_request_ms_, 0, PointersTo(collected), event_reason_);
  }
  ClearTrackInfoList(const_cast<std::list<ZVTrackInfo*>&>(tracks));
  // The offer that announced the tracks waits for its answer: without it
  // the new senders never start.
  SetServerAnswer(kName);
  if (first_confirmation)
    PostPublishResult(0, error);
  // The gate opens after the answer is set. The next task may make a new offer, and the answer
  // here is built against the last local offer, so opening earlier could pair it with the wrong
  // one.
  event0_.Set();
}

void SignalPublishManager::OnUnPublishTracksResponse(
    const std::string& rpc_id,
    const std::list<std::string>& track_ids) {
  RTC_LOG(LS_INFO) << kClass << "OnUnPublishTracksResponse rpc id:" << rpc_id
                   << ", track size:" << track_ids.size();
  for (const std::string& id : track_ids) {
    if (RecordPtr record =
            records_ ? records_->GetLocalTrackRecordByTrackId(id) : nullptr) {
      std::lock_guard<std::mutex> lock(record->shared_fields_mutex());
      record->GetTrackInfo()->connected = false;
    }
  }
  QosManager::GetInstance().ReportUnPublishTracks(track_ids, 0);
  // Removing tracks also made an offer, which this answers. The connection may have been forgotten
  // since the request went out, and then there is nothing to answer.
  if (HasPCId())
    SetServerAnswer("OnUnPublishTracksResponse");
  event0_.Set();
}

void SignalPublishManager::OnClosePublishPCResponse(const std::string& rpc_id,
                                                    const std::string& pc_id) {
  RTC_LOG(LS_INFO) << kClass << "OnClosePublishPCResponse rpc id:" << rpc_id
                   << ", pc id:" << pc_id;
  // Nothing more will arrive for a closed connection, so both waits are released and a result
  // still pending is dropped rather than reported as success.
  event0_.Set();
  pc_connected_ = false;
  result_pending_ = false;
  event1_.Set();
}

void SignalPublishManager::OnPublishPCConnectedResponse(
    const std::string& pc_id) {
  RTC_LOG(LS_INFO) << kClass << "OnPublishPCConnectedResponse pc id:" << pc_id;
  SetPCId(pc_id);
  // Set before the exchange and before event1_, so that a create reply running alongside, or
  // ConnectWait when it wakes, sees the connection as up.
  pc_connected_ = true;
  // A reply that came after the connect wait gave up is answered here.
  if (result_pending_.exchange(false))
    PostPublishResult(0, std::string());
  event1_.Set();
  event0_.Set();
}

void SignalPublishManager::OnPublishPCDisConnectedResponse(
    const std::string& pc_id) {
  RTC_LOG(LS_INFO) << kClass
                   << "OnPublishPCDisConnectedResponse pc id:" << pc_id;
  pc_connected_ = false;
  result_pending_ = false;
  HandleAutoReconnect(6);
}

void SignalPublishManager::OnPublishPCRestartNotify(const std::string& pc_id) {
  RTC_LOG(LS_INFO) << kClass << "OnPublishPCRestartNotify pc id:" << pc_id;
  HandleRestartIce();
}

void SignalPublishManager::OnPublishPCRestartResponse(
    const std::string& rpc_id,
    int code,
    const std::string& error,
    const std::string& pc_id,
    const std::string& ice_parameters,
    const std::string& ice_candidates) {
  constexpr char kName[] = "OnPublishPCRestartResponse";
  // The restart is over, whatever its answer: another may be asked for.
  restarting_ice_ = false;
  if (code != 0) {
    RTC_LOG(LS_ERROR) << kClass << kName << " error occured!";
    return;
  }
  // A reply for an earlier connection must not change the parameters of the present one.
  if (pc_id != GetPCId()) {
    RTC_LOG(LS_WARNING) << kClass << kName << " Not local pc id:" << GetPCId();
    return;
  }
  if (!peer_connection_)
    return;
  // The answer is made against the last local offer, so a new offer has to exist first, followed
  // by the new ICE parameters.
  peer_connection_->OnRequestOffer(true, false);
  SetIceParameters(ice_parameters, ice_candidates);
  const std::string answer = CreateOfferAnswerSdp();
  const bool ok = peer_connection_->OnSetAnswerSdp(answer);
  RTC_LOG(LS_INFO) << kClass << kName << " SetAnswerSdp result:" << ok
                   << "\n Answer sdp:" << RedactSecrets(answer);
}

// Removes the tracks locally in every case and asks the server if it can be reached. The gate
// stays closed only when that request was accepted; the other ways out open it themselves.
void SignalPublishManager::UnPublishTracksInternal(const RecordList& tracks) {
  RTC_LOG(LS_INFO) << kClass << "UnPublishTracksInternal tracks id list size:"
                   << tracks.size();
  if (tracks.empty()) {
    event0_.Set();
    return;
  }
  event0_.Reset();
  std::list<std::string> track_ids;
  for (const RecordPtr& track : tracks) {
    ZVTrackInfo* info = track->GetTrackInfo();
    RTC_LOG(LS_INFO) << kClass << "UnPublishTracksInternal current track: "
                     << info->local_id
                     << (info->connected ? " is published"
                                         : " is not published");
    {
      std::lock_guard<std::mutex> lock(track->shared_fields_mutex());
      info->connected = false;
      // A track the server has not answered for yet has no id to unpublish by. It is still removed
      // from the peer connection below; if no track has an id, no request is sent.
      if (!info->track_id.empty())
        track_ids.push_back(info->track_id);
    }
    DelLocalTrack(track);
  }
  if (leaving_) {
    RTC_LOG(LS_INFO) << kClass << "UnPublishTracksInternal is closing";
    event0_.Set();
    return;
  }
  // Made after the sources are removed, so that the offer no longer describes them;
  // OnUnPublishTracksResponse sets its answer.
  if (peer_connection_ && HasPCId())
    peer_connection_->OnRequestOffer(false, false);
  if (session_ && session_->IsConnected() && !track_ids.empty() &&
      session_->UnPublishTracks(track_ids, this) == 0) {
    return;  // the reply opens the gate
  }
  RTC_LOG(LS_WARNING) << kClass
                      << "UnPublishTracksInternal network not "
                         "connect";
  event0_.Set();
}

void SignalPublishManager::DelLocalTrack(const RecordPtr& track) {
  const ZVTrackInfo* info = track->GetTrackInfo();
  RTC_LOG(LS_INFO) << kClass
                   << "DelLocalTrack track info local id:" << info->local_id
                   << ", track info id:" << info->track_id
                   << ", kind:" << info->kind;
  if (peer_connection_)
    peer_connection_->OnRemoveSourceTrack(info->local_id);
}

// The sources are taken off one by one while the peer connection is still in use; ForgetConnection
// has to come last.
void SignalPublishManager::DelAllLocalTracks() {
  RTC_LOG(LS_INFO) << kClass << "DelAllLocalTracks";
  if (records_) {
    // A snapshot: removing records does not disturb the walk.
    for (const auto& entry : records_->GetTrackRecords(kLocalRecords)) {
      if (!entry.second)
        continue;
      entry.second->GetTrackInfo()->destroyed = true;
      DelLocalTrack(entry.second);
    }
  }
  ForgetConnection();
}

void SignalPublishManager::ClosePC() {
  {
    // Cleared before the closing starts: a result already on the callback queue then finds no
    // listener, and errors caused by the closing are not reported.
    std::lock_guard<std::recursive_mutex> lock(lock_);
    result_listener_ = nullptr;
  }
  CloseServerSide();
}

void SignalPublishManager::HandleRestartIce() {
  RestartIce();
}

void SignalPublishManager::HandleAutoReconnect(int reason) {
  RTC_LOG(LS_INFO) << kClass << "HandleAutoReconnect reason:" << reason;
  if (!records_ || records_->IsTrackRecordsEmpty(kLocalRecords)) {
    RTC_LOG(LS_INFO) << kClass << "HandleAutoReconnect tracks_map_ empty!";
    return;
  }
  // Releases a task waiting at the gate or in ConnectWait for a connection that is being given up,
  // so the rebuild need not sit out their time-outs.
  event0_.Set();
  event1_.Set();
  auto task = std::make_unique<PublishTask>();
  for (const auto& entry : records_->GetTrackRecords(kLocalRecords)) {
    // Records in another state are not published again. If none qualifies, the task is still
    // posted: the old connection is dropped and the publish step ends in an error result.
    if (!entry.second || entry.second->GetTrackInfo()->state != 1)
      continue;
    ZVTrackInfo* info = entry.second->GetTrackInfo();
    RTC_LOG(LS_INFO) << kClass
                     << "HandleAutoReconnect local id: " << info->local_id;
    {
      std::lock_guard<std::mutex> lock(entry.second->shared_fields_mutex());
      info->connected = false;
      // With the id emptied, the id in the next reply counts as new in ApplyServerId, so a track
      // that is muted has its mute sent again for the new connection.
      info->track_id.clear();
    }
    task->tracks.push_back(entry.second);
  }
  // A restart asked for on the old connection may never be answered, and the flag would otherwise
  // stay set.
  restarting_ice_ = false;
  event_reason_ = reason;
  task->action = 0;
  thread_->Post(this, kRebuildTask, task.release());
}

void SignalPublishManager::ConnectWait() {
  WaitForConnected(kGateWaitMs);
  if (leaving_)
    return;
  // If nothing is pending although the connection is up, the result was either posted already or
  // the create reply has yet to arrive; in the latter case the reply posts it, as it will find
  // pc_connected_ true.
  if (pc_connected_) {
    if (result_pending_.exchange(false))
      PostPublishResult(0, std::string());
    return;
  }
  // Neither the connection nor (maybe) the reply came in time: the request
  // is answered with the time-out; a later success finds no listener.
  RTC_LOG(LS_WARNING) << kClass << "ConnectWait publish pc connected timeout";
  result_pending_ = false;
  PostPublishResult(kPublishTimeout, "publish pc time out");
}

void SignalPublishManager::StatisticsTick() {
  RequestStatsAndRepost(kStatisticsTick);
}

void SignalPublishManager::QualityTick() {
  if (leaving_) {
    if (!audience_)
      thread_->PostDelayed(kQualityPeriodMs, this, kQualityTick);
    return;
  }
  StatisticsFromMessage message;
  bool first = true;
  ZVNetworkQuality quality;
  if (records_) {
    for (const auto& entry : records_->GetTrackRecords(kLocalRecords)) {
      if (!entry.second) {
        RTC_LOG(LS_INFO) << kClass << "QualityTick No valid internal track for "
                         << entry.first;
        continue;
      }
      const ZVTrackInfo* info = entry.second->GetTrackInfo();
      StatisticsFromMessage::TrackQos qos;
      int uplink;
      int downlink;
      {
        // The figures are copied out under the lock, which is released before the listener runs.
        // Application code called with it held would hang if it led back to the same mutex.
        std::lock_guard<std::mutex> lock(entry.second->shared_fields_mutex());
        qos.lostRate = info->stats.send_loss_rate;
        qos.rtt = info->stats.rtt_ms;
        uplink = info->stats.uplink_grade;
        downlink = info->stats.downlink_grade;
      }
      qos.track = info->track_id;
      qos.kind = info->kind;
      // The listener is called at most once per tick, with the grades of the first valid record;
      // with no valid record it is not called at all.
      if (first) {
        first = false;
        quality.uplink_grade = uplink;
        quality.downlink_grade = downlink;
        QosManager::GetInstance().ReportNetworkGrade(uplink);
        if (ZVNetworkQualityListener* listener = quality_listener_)
          listener->OnNetworkQualityNotified(quality);
      }
      message.networkGrade = uplink;
      message.tracks_qos.push_back(qos);
      std::lock_guard<std::mutex> lock(entry.second->shared_fields_mutex());
      QosManager::GetInstance().ReportMediaStatistics(*info);
    }
  }
  // As audience this run is the last of its cycle: no message is sent and no new tick is posted
  // until SetAudienceMode(false) starts the cycle again.
  if (!audience_) {
    if (session_)
      session_->SendQosMessage(message.Serialize());
    thread_->PostDelayed(kQualityPeriodMs, this, kQualityTick);
  }
}

void SignalPublishManager::PostPublishResult(int code,
                                             const std::string& message) {
  // Read here just to skip the job when nobody is listening. The pointer is not handed to the job,
  // because ClosePC may clear the slot before the job runs; DeliverResult reads it afresh.
  ZVPublishResultCallback* listener;
  {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    listener = result_listener_;
  }
  if (leaving_ || !listener || !callback_queue_) {
    RTC_LOG(LS_INFO) << kClass << "PostPublishResult listener "
                     << static_cast<const void*>(listener) << " code: " << code
                     << " message: " << message;
    return;
  }
  std::weak_ptr<SignalManager> weak = weak_from_this();
  // The job is dropped if the manager is gone or its stamp has changed since this moment, so an
  // outdated result is not delivered.
  const int stamp = stamp_;
  callback_queue_->PostTask([weak, stamp, code, message] {
    std::shared_ptr<SignalManager> self = weak.lock();
    if (!self || self->stamp() != stamp)
      return;
    static_cast<SignalPublishManager*>(self.get())
        ->DeliverResult(code, message);
  });
}

// The slot is emptied before the call, so a Publish made from inside the callback can store its
// listener without having it wiped afterwards. The call itself is made without lock_, so a slow
// listener does not block other threads in Publish or ClosePC.
void SignalPublishManager::DeliverResult(int code, const std::string& message) {
  ZVPublishResultCallback* listener;
  {
    // Taken and cleared at once: one Publish gets at most one callback.
    std::lock_guard<std::recursive_mutex> lock(lock_);
    listener = result_listener_;
    result_listener_ = nullptr;
  }
  if (!listener || leaving_)
    return;
  if (code == 0)
    listener->OnPublished();
  else
    listener->OnPublishError(SignalErrorToSdkError(code), message);
}

}  // namespace zelvo
