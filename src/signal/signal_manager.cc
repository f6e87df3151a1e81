/*
 * Holds the state and steps that the publishing and subscribing sides of signalling share, with
 * `publisher_` choosing the session or peer-connection call where the two differ. Server
 * parameters come in through the setters, are kept as strings under `lock_`, and are turned into a
 * remote SDP by CreateOffer or CreateOfferAnswerSdp. Atomic flags for leaving, restarting and
 * connected are read without the lock and steer ICE recovery and the connect wait. The code here
 * makes its calls into the session and the peer connection without holding `lock_` itself.
 * StartThread and StopThread bound the life of the manager's own thread.
 */
#include "src/signal/signal_manager.h"

#include <vector>

#include <json/json.h>

#include "rtc_base/logging.h"
#include "rtc_base/time_utils.h"
#include "src/common/field_trial_switches.h"
#include "src/common/json_parse.h"
#include "src/common/signal_callback.h"
#include "src/common/user_track_record_callback.h"
#include "src/common/zv_track_internal.h"
#include "src/qos/qos_manager.h"
#include "src/signal/sdp_synthesis.h"

namespace zelvo {

namespace {

// One xorshift64* draw from a state seeded with the microsecond clock.
int DrawStamp() {
  uint64_t state = static_cast<uint64_t>(rtc::TimeMicros());
  // Zero is a fixed point of the shifts and xors below, so a zero state would give a zero output.
  if (state == 0)
    state = 0x9E3779B97F4A7C15ull;
  state ^= state >> 12;
  state ^= state << 25;
  state ^= state >> 27;
  uint64_t output = state * 0x2545F4914F6CDD1Dull;
  // Only the low 32 bits are kept, so the stamp may be negative; compare it for equality, not for
  // order.
  return static_cast<int>(static_cast<uint32_t>(output));
}

}  // namespace

// The session, peer connection and records are plain pointers that this class does not delete, so
// they must outlive their use here. Both events start unsignalled and reset themselves when a wait
// is released, so one Set lets one wait through.
SignalManager::SignalManager(ISignalInterface* session,
                             ISignalCallback* peer_connection,
                             IUserTrackRecordCallback* records,
                             std::shared_ptr<rtc::TaskQueue> callback_queue,
                             bool publisher)
    : thread_(rtc::Thread::Create()),
      event0_(false, false),
      event1_(false, false),
      session_(session),
      peer_connection_(peer_connection),
      records_(records),
      callback_queue_(std::move(callback_queue)),
      publisher_(publisher),
      stamp_(DrawStamp()) {}

// Resetting the queue drops only this manager's share of it. The thread is destroyed explicitly
// because it is declared first and would otherwise go last, after the strings, the mutex and the
// events that its messages may use.
SignalManager::~SignalManager() {
  callback_queue_.reset();
  thread_.reset();
}

void SignalManager::SetTransportPolicy(int policy) {
  static const char* const kPolicies[] = {"forceUdp", "forceTcp", "preferUdp"};
  RTC_LOG(LS_INFO) << "zelvo::SignalManager::SetTransportPolicy  new policy:"
                   << policy;
  // An unknown policy is logged but leaves the former one in place. The bounds match the table, so
  // 1 selects "forceTcp" while 3 or -1 changes nothing.
  if (policy < 0 || policy > 2)
    return;
  std::lock_guard<std::recursive_mutex> lock(lock_);
  transport_policy_ = kPolicies[policy];
}

std::string SignalManager::transport_policy() {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return transport_policy_;
}

void SignalManager::SetClientEventListener(ZVClientEventListener* listener) {
  client_listener_ = listener;
}

void SignalManager::SetNetworkQualityListener(
    ZVNetworkQualityListener* listener) {
  // The exchange hands each replaced pointer to exactly one caller, even when two threads set
  // listeners at once. A null or unchanged old listener leaves nothing to wait for.
  ZVNetworkQualityListener* const old = quality_listener_.exchange(listener);
  // The quality ticks run on this manager's thread and read the listener as
  // they run: one that read the old listener returns before an empty call
  // made now (at once on that thread itself).
  if (old && old != listener)
    thread_->Invoke<void>([] {});
}

void SignalManager::SetUserId(const std::string& user_id) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  user_id_ = user_id;
}

std::string SignalManager::GetUserId() {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return user_id_;
}

void SignalManager::SetPCId(const std::string& pc_id) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  RTC_LOG(LS_INFO) << "zelvo::SignalManager::SetPCId  old pc id:" << pc_id_
                   << ", new pc id:" << pc_id;
  pc_id_ = pc_id;
}

std::string SignalManager::GetPCId() {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return pc_id_;
}

bool SignalManager::HasPCId() {
  return !GetPCId().empty();
}

bool SignalManager::IsRestartingIce() {
  return restarting_ice_;
}

// Unlike SetRemoteParameters, this stores an empty string too, and an empty string also turns the
// switches off. The test is a plain text search, not a JSON lookup. The lock covers only the
// stored string and is released before the switches change.
void SignalManager::UpdateRtpCaps(const std::string& rtpcaps) {
  {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    rtpcaps_ = rtpcaps;
  }
  if (rtpcaps.find("sendRsFecPayloadType") != std::string::npos)
    return;
  // Off process-wide until the engine start-up switches them on again.
  FieldTrialSwitches::Set(FieldTrialSwitches::kRsFec, false);
  FieldTrialSwitches::Set(FieldTrialSwitches::kRsFecAdvertised, false);
  RTC_LOG(LS_INFO) << "zelvo::SignalManager::UpdateRtpCaps disable fec for "
                      "server reason.";
}

void SignalManager::SetRemoteParameters(const std::string& rtpcaps,
                                        const std::string& ice_parameters,
                                        const std::string& ice_candidates,
                                        const std::string& dtls_parameters) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  // Empty capabilities mean "keep what is stored", whereas the ICE and DTLS values are overwritten
  // even when empty. All four change under one lock, so an SDP built at the same time sees either
  // the old set or the new one, not a mixture.
  if (!rtpcaps.empty())
    rtpcaps_ = rtpcaps;
  ice_parameters_ = ice_parameters;
  ice_candidates_ = ice_candidates;
  dtls_parameters_ = dtls_parameters;
}

std::string SignalManager::NextRpcId() {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  // The counter is raised before use, so the first id is "1". Raising and reading under one lock
  // keeps two threads from getting the same id.
  return std::to_string(++rpc_counter_);
}

void SignalManager::SetRtpParameters(const std::string& rtp_parameters) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  rtp_parameters_ = rtp_parameters;
}

void SignalManager::SetIceParameters(const std::string& ice_parameters,
                                     const std::string& ice_candidates) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  ice_parameters_ = ice_parameters;
  ice_candidates_ = ice_candidates;
}

int SignalManager::GetIceConnectionState() {
  return ice_state_;
}

bool SignalManager::StartThread(const std::string& name) {
  // The name is set first because rtc::Thread expects SetName before the thread runs.
  thread_->SetName(name, this);
  return thread_->Start();
}

void SignalManager::StopThread() {
  // Stop joins the thread, so call this from a different one.
  thread_->Stop();
  // With the thread stopped no request names this manager again; the
  // session's thread may still be answering an earlier one into it.
  if (session_)
    session_->DetachSideListener(this);
}

const char* SignalManager::IceStateName(int state) {
  static const char* const kNames[] = {"New",       "Checking", "Connected",
                                       "Completed", "Failed",   "Disconnected",
                                       "Closed",    "Max"};
  // Values outside 0 to 7 give an empty string rather than null, so the result can be streamed
  // straight into a log.
  return state >= 0 && state <= 7 ? kNames[state] : "";
}

void SignalManager::PrepareConnectionForSdp() {
  // Outside `lock_`: these calls wait for the kit's signalling thread.
  if (!peer_connection_)
    return;
  if (publisher_) {
    // The answer is set against an offer of our own.
    if (!peer_connection_->HasLocalSdp())
      peer_connection_->OnRequestOffer(false, false);
  } else {
    peer_connection_->CreatePeerConnection(false);
  }
}

// Readying the connection comes first because it may wait on another thread, which could itself
// need `lock_`. The stored RTP parameters are dropped once the SDP is made, so values from an
// earlier negotiation do not stay behind.
std::string SignalManager::CreateOfferAnswerSdp() {
  PrepareConnectionForSdp();
  std::lock_guard<std::recursive_mutex> lock(lock_);
  SdpSynthesisInput input{publisher_, rtpcaps_, ice_parameters_,
                          ice_candidates_, dtls_parameters_};
  std::string sdp = SdpSynthesis::CreateOfferAnswerSdp(input);
  rtp_parameters_.clear();
  return sdp;
}

// Builds the offer from the remote track records, skipping null entries. With no usable track,
// including when `records_` is null, it falls back to CreateOfferAnswerSdp, which does its own
// connection set-up and clearing.
std::string SignalManager::CreateOffer() {
  std::vector<RemoteTrackSdpRecord> tracks;
  if (records_) {
    for (const auto& entry : records_->GetTrackRecords(kRemoteRecords)) {
      if (!entry.second)
        continue;
      const ZVTrackInfo* info = entry.second->GetTrackInfo();
      tracks.push_back({info->track_id, info->kind, info->rtp_params});
    }
  }
  if (tracks.empty()) {
    RTC_LOG(LS_INFO) << "zelvo::SignalManager::CreateOffer  remote tracks is "
                        "empty!";
    return CreateOfferAnswerSdp();
  }
  // As in PrepareConnectionForSdp, this happens before `lock_` is taken.
  if (peer_connection_)
    peer_connection_->CreatePeerConnection(false);
  std::lock_guard<std::recursive_mutex> lock(lock_);
  SdpSynthesisInput input{publisher_, rtpcaps_, ice_parameters_,
                          ice_candidates_, dtls_parameters_};
  std::string sdp = SdpSynthesis::CreateOffer(input, tracks);
  rtp_parameters_.clear();
  return sdp;
}

const char* SignalManager::LogPrefix() const {
  return publisher_ ? "zelvo::SignalPublishManager::"
                    : "zelvo::SignalSubscribeManager::";
}

std::string SignalManager::FirstCandidateIp(const std::string& candidates,
                                            const char* operation) const {
  Json::Value root;
  // The tests run left to right, so `root[0]` is reached only for a non-empty array. Text that
  // does not parse, an empty array or a first element that is no object is logged and gives an
  // empty result; a missing or non-string "ip" gives the same without a log line.
  if (!ParseJson(candidates, &root) || !root.isArray() || root.empty() ||
      !root[0].isObject()) {
    RTC_LOG(LS_WARNING) << LogPrefix() << operation
                        << " parse json string failed. json string:"
                        << candidates;
    return std::string();
  }
  const Json::Value& ip = root[0]["ip"];
  return ip.isString() ? ip.asString() : std::string();
}

void SignalManager::RestartIce() {
  RTC_LOG(LS_INFO) << LogPrefix() << "HandleRestartIce";
  if (!session_ || !session_->IsConnected()) {
    RTC_LOG(LS_WARNING) << LogPrefix()
                        << "HandleRestartIce network not connect!";
    return;
  }
  // A second restart while one is under way would only have the server
  // answer twice for one connection.
  if (restarting_ice_.exchange(true)) {
    RTC_LOG(LS_INFO) << LogPrefix() << "HandleRestartIce already restarting";
    return;
  }
  const std::string pc_id = GetPCId();
  const int result = publisher_ ? session_->RestartPublisherPC(pc_id, this)
                                : session_->RestartSubscriberPC(pc_id, this);
  // A request that was not accepted gets no reply to end the restart, so the claim is given back
  // here; otherwise later restarts would be turned away.
  if (result != 0)
    restarting_ice_ = false;
}

void SignalManager::CloseServerSide() {
  RTC_LOG(LS_INFO) << LogPrefix() << "ClosePC";
  // The flag must be set before the events, since a woken WaitForConnected looks at it to decide
  // whether to stop. The waits are released even when there is no session or connection id and no
  // close request follows.
  leaving_ = true;
  result_pending_ = false;
  event0_.Set();
  event1_.Set();
  const std::string pc_id = GetPCId();
  if (!session_ || pc_id.empty())
    return;
  if (publisher_)
    session_->ClosePublishPC(pc_id, this);
  else
    session_->CloseSubscribePC(pc_id, this);
}

bool SignalManager::WaitForConnected(int timeout_ms) {
  // A fixed deadline keeps early wake-ups from lengthening the wait. With a timeout of 5000 and a
  // leftover set that wakes it after 10 ms, the next wait is 4990 ms. A zero timeout only checks
  // the flags.
  const int64_t deadline = rtc::TimeMillis() + timeout_ms;
  // The gate only wakes the wait; the flags decide, so a set that came
  // early (or is left from an earlier request) costs one more look.
  while (!pc_connected_ && !leaving_) {
    const int64_t remaining = deadline - rtc::TimeMillis();
    if (remaining <= 0)
      break;
    event1_.Wait(static_cast<int>(remaining));
  }
  return pc_connected_;
}

void SignalManager::ForgetConnection() {
  SetPCId("");
  if (peer_connection_)
    peer_connection_->OnDeletePeerConnection();
}

void SignalManager::RequestStatsAndRepost(uint32_t message_id) {
  constexpr int kStatisticsPeriodMs = 1000;
  if (!leaving_ && peer_connection_)
    peer_connection_->OnRequestStats();
  // The tick is posted again even while leaving, so it is stopping the thread that ends the cycle.
  thread_->PostDelayed(kStatisticsPeriodMs, this, message_id);
}

void SignalManager::OnIceConnectionChangeNotify(int state) {
  // The new state is stored and reported before the leaving check, so states that arrive during
  // shutdown are still recorded but start no recovery.
  const int old_state = ice_state_.exchange(state);
  QosManager::GetInstance().ReportICEConnectionState(
      publisher_, state, IceStateName(state), GetPCId());
  RTC_LOG(LS_INFO) << LogPrefix()
                   << "OnIceConnectionChangeNotify old ice "
                      "state: "
                   << IceStateName(old_state)
                   << " new ice state: " << IceStateName(state);
  if (state == 2 || state == 3)
    restarting_ice_ = false;  // a restart that got no reply is over too
  if (leaving_) {
    RTC_LOG(LS_INFO) << LogPrefix()
                     << "OnIceConnectionChangeNotify is leave room";
    return;
  }
  // While a restart is under way, neither a failure nor a disconnection starts another recovery.
  // For example, if state 5 led to RestartIce, a following 4 is ignored, and a 2 or 3 clears the
  // flag so that a later 4 rebuilds again.
  if (state == 4 && !restarting_ice_)
    HandleAutoReconnect(9);
  else if (state == 5 && !restarting_ice_)
    HandleRestartIce();
}

}  // namespace zelvo
