/*
 * Moves packets over ICE through a libnice agent, or, when the config asks for lite, forwards the
 * work to an IceLiteResponder. Start builds the agent on a private GLib context and runs that
 * context on a loop thread, where received packets and the TCP fallback timer are handled.
 * SetRemoteParameters gives the agent the far end's credentials and candidates, and from then on
 * the agent's component states are translated into the transport states that the owner sees.
 * mutex_ guards what the caller and the agent's callbacks share, while send_mutex_ keeps the agent
 * alive during a send. Stop undoes all this in a fixed order.
 */
#include "p2p/base/ice_transport.h"

#include <agent.h>
#include <glib.h>
#include <interfaces.h>

#include <chrono>
#include <utility>

#include "p2p/base/ice_lite_responder.h"
#include "rtc_base/logging.h"
#include "rtc_base/time_utils.h"

namespace cricket {

// Before C++17 a static constexpr member needs this definition once it is odr-used, for example
// bound to a reference parameter.
constexpr int IceTransport::kTcpFallbackMs;

namespace {

// libnice numbers components from 1, and Start adds a stream with a single component.
constexpr guint kComponentId = 1;
// Host candidates are known right away; this only bounds a broken agent.
constexpr auto kGatheringTimeout = std::chrono::seconds(5);
// A far end heard from this recently is there, whatever its consent
// answers did: the agent sends one check every few seconds and never
// repeats it, so a lossy path loses two in a row now and then.
constexpr int64_t kLiveFarEndMs = 2000;

// Whatever is not "tcp" counts as UDP, and a TCP candidate with an empty or unknown tcptype is
// taken as passive.
NiceCandidateTransport TransportOf(const IceCandidateAddress& candidate) {
  if (candidate.protocol != "tcp")
    return NICE_CANDIDATE_TRANSPORT_UDP;
  if (candidate.tcptype == "active")
    return NICE_CANDIDATE_TRANSPORT_TCP_ACTIVE;
  if (candidate.tcptype == "so")
    return NICE_CANDIDATE_TRANSPORT_TCP_SO;
  return NICE_CANDIDATE_TRANSPORT_TCP_PASSIVE;
}

// An unknown or empty type becomes a host candidate instead of an error.
NiceCandidateType TypeOf(const std::string& type) {
  if (type == "srflx")
    return NICE_CANDIDATE_TYPE_SERVER_REFLEXIVE;
  if (type == "prflx")
    return NICE_CANDIDATE_TYPE_PEER_REFLEXIVE;
  if (type == "relay")
    return NICE_CANDIDATE_TYPE_RELAYED;
  return NICE_CANDIDATE_TYPE_HOST;
}

const char* TypeName(NiceCandidateType type) {
  switch (type) {
    case NICE_CANDIDATE_TYPE_SERVER_REFLEXIVE:
      return "srflx";
    case NICE_CANDIDATE_TYPE_PEER_REFLEXIVE:
      return "prflx";
    case NICE_CANDIDATE_TYPE_RELAYED:
      return "relay";
    default:
      return "host";
  }
}

// Copies everything into the result, so the candidate may be freed right after, as
// local_candidates does. tcptype keeps its default for UDP.
IceCandidateAddress FromNice(const NiceCandidate* candidate) {
  IceCandidateAddress out;
  out.foundation = candidate->foundation;
  char address[NICE_ADDRESS_STRING_LEN];
  nice_address_to_string(&candidate->addr, address);
  out.address = address;
  out.port = static_cast<int>(nice_address_get_port(&candidate->addr));
  out.priority = candidate->priority;
  out.type = TypeName(candidate->type);
  switch (candidate->transport) {
    case NICE_CANDIDATE_TRANSPORT_UDP:
      out.protocol = "udp";
      break;
    case NICE_CANDIDATE_TRANSPORT_TCP_ACTIVE:
      out.protocol = "tcp";
      out.tcptype = "active";
      break;
    case NICE_CANDIDATE_TRANSPORT_TCP_PASSIVE:
      out.protocol = "tcp";
      out.tcptype = "passive";
      break;
    case NICE_CANDIDATE_TRANSPORT_TCP_SO:
      out.protocol = "tcp";
      out.tcptype = "so";
      break;
  }
  return out;
}

}  // namespace

// lite_ is set here or never; the other methods test it to choose between the responder and the
// agent.
IceTransport::IceTransport(const IceConfig& config)
    : config_(config),
      lite_(config.lite ? std::make_unique<IceLiteResponder>(config) : nullptr),
      role_(config.role) {}

IceTransport::~IceTransport() {
  Stop();
}

// The responder gets a copy before the move empties the argument. Set the callback before Start,
// since OnReceive reads it on the loop thread without a lock.
void IceTransport::SetPacketCallback(PacketCallback callback) {
  if (lite_)
    lite_->SetPacketCallback(callback);
  packet_callback_ = std::move(callback);
}

void IceTransport::SetStateCallback(StateCallback callback) {
  if (lite_)
    lite_->SetStateCallback(callback);
  state_callback_ = std::move(callback);
}

// Blocks until gathering is done or has timed out. A second call while the agent exists returns
// false and leaves the running one alone.
bool IceTransport::Start() {
  if (lite_)
    return lite_->Start();
  if (agent_)
    return false;
  // A context of our own keeps the agent's sources off the default main context, so they run on
  // the loop thread.
  context_ = g_main_context_new();
  // A full agent keeps asking for consent (RFC 7675), so that a far end
  // that went away is noticed; a lite agent only answers.
  const NiceAgentOption options = config_.lite
                                      ? NICE_AGENT_OPTION_LITE_MODE
                                      : NICE_AGENT_OPTION_CONSENT_FRESHNESS;
  agent_ = nice_agent_new_full(context_, NICE_COMPATIBILITY_RFC5245, options);
  if (!agent_) {
    RTC_LOG(LS_ERROR) << "IceTransport: cannot create the ICE agent";
    // Released by hand, so that both agent_ and context_ are null again and Stop has nothing to
    // do.
    g_main_context_unref(context_);
    context_ = nullptr;
    return false;
  }
  g_object_set(G_OBJECT(agent_), "controlling-mode",
               role_.load() == IceRole::kControlling, "ice-udp",
               config_.enable_udp, "ice-tcp", config_.enable_tcp, "upnp", FALSE,
               "keepalive-conncheck", TRUE, nullptr);
  // Connected before gathering begins: a "done" signal emitted earlier would be lost, and the wait
  // below would run to its timeout.
  g_signal_connect(G_OBJECT(agent_), "candidate-gathering-done",
                   G_CALLBACK(&IceTransport::OnGatheringDone), this);
  g_signal_connect(G_OBJECT(agent_), "component-state-changed",
                   G_CALLBACK(&IceTransport::OnComponentStateChanged), this);

  // Stream id 0 means failure. The addresses have to be in place before gathering, which makes the
  // host candidates from them.
  stream_id_ = nice_agent_add_stream(agent_, 1);
  if (stream_id_ == 0 || !AddLocalAddresses()) {
    Stop();
    return false;
  }
  nice_agent_attach_recv(agent_, stream_id_, kComponentId, context_,
                         &IceTransport::OnReceive, this);
  {
    // Sends are let through only now that the agent and its stream exist.
    std::lock_guard<std::mutex> lock(send_mutex_);
    sending_allowed_ = true;
  }

  loop_thread_ = rtc::Thread::Create();
  loop_thread_->SetName("IceLoop", nullptr);
  loop_thread_->Start();
  // RunLoop holds this thread until Stop, so another task posted to it would not get to run.
  loop_thread_->PostTask([this] { RunLoop(); });

  if (!nice_agent_gather_candidates(agent_, stream_id_)) {
    RTC_LOG(LS_ERROR) << "IceTransport: gathering failed";
    Stop();
    return false;
  }
  // Locked only after gathering was requested, because OnGatheringDone takes the same mutex and
  // may run inside that request. The predicate covers a signal that came before the wait.
  std::unique_lock<std::mutex> lock(mutex_);
  if (!gathering_cv_.wait_for(lock, kGatheringTimeout,
                              [this] { return gathering_done_; })) {
    // Not an error: Start still succeeds, with whatever candidates the agent has by then.
    RTC_LOG(LS_WARNING) << "IceTransport: gathering did not finish";
  }
  return true;
}

// Addresses from the config replace the interface scan, which runs only when there are none and
// includes loopback. One usable address is enough for success; bad ones are skipped.
bool IceTransport::AddLocalAddresses() {
  std::vector<std::string> addresses = config_.local_addresses;
  if (addresses.empty()) {
    GList* ips = nice_interfaces_get_local_ips(TRUE);
    for (GList* item = ips; item; item = item->next) {
      const char* ip = static_cast<const char*>(item->data);
      // IPv4 only: the far ends we speak to are IPv4.
      if (strchr(ip, ':') == nullptr)
        addresses.push_back(ip);
    }
    g_list_free_full(ips, g_free);
  }
  bool added = false;
  for (const std::string& ip : addresses) {
    NiceAddress address;
    nice_address_init(&address);
    if (!nice_address_set_from_string(&address, ip.c_str())) {
      RTC_LOG(LS_WARNING) << "IceTransport: bad local address " << ip;
      continue;
    }
    // With |= the call is made for each address; a short-circuiting || would stop adding after the
    // first success.
    added |= nice_agent_add_local_address(agent_, &address) != FALSE;
  }
  if (!added)
    RTC_LOG(LS_ERROR) << "IceTransport: no local address to gather on";
  return added;
}

// Each iteration blocks until a source is ready or the context is woken, then tests stopping_
// again. The context is the thread default meanwhile, so GLib code running here attaches its
// sources to it.
void IceTransport::RunLoop() {
  g_main_context_push_thread_default(context_);
  while (!stopping_.load())
    g_main_context_iteration(context_, TRUE);
  g_main_context_pop_thread_default(context_);
}

// Also cleans up after a Start that failed halfway, hence the tests for what exists; a repeated
// call returns early. It waits for the loop thread to end, so it must not be called from a
// callback running on that thread.
void IceTransport::Stop() {
  if (lite_) {
    lite_->Stop();
    return;
  }
  if (!agent_ && !context_)
    return;
  {
    // Waits for a send in progress on another thread; none starts after.
    std::lock_guard<std::mutex> lock(send_mutex_);
    sending_allowed_ = false;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Done while context_ still exists, as the timer source is attached to it.
    CancelTcpFallbackLocked();
    held_tcp_candidates_.clear();
  }
  if (agent_) {
    // Detach first so that no packet is delivered while we tear down.
    if (stream_id_ != 0) {
      nice_agent_attach_recv(agent_, stream_id_, kComponentId, context_,
                             nullptr, nullptr);
    }
    // Both signal handlers were connected with this as their data, so one call removes both.
    g_signal_handlers_disconnect_by_data(G_OBJECT(agent_), this);
  }
  if (loop_thread_) {
    // The flag is set before the wakeup. The other way round, the loop could wake, still read
    // false and block again with nobody left to wake it.
    stopping_.store(true);
    g_main_context_wakeup(context_);
    loop_thread_->Stop();
    loop_thread_.reset();
  }
  if (agent_) {
    // Released after the loop thread has ended, so no callback there can still be using the agent.
    g_object_unref(agent_);
    agent_ = nullptr;
  }
  // Sources the agent left behind are released with the context.
  while (g_main_context_iteration(context_, FALSE)) {
  }
  g_main_context_unref(context_);
  context_ = nullptr;
  // Stored directly, so the state callback does not hear of kClosed. A transport still in kNew
  // stays there.
  if (state_.load() != IceTransportState::kNew)
    state_.store(IceTransportState::kClosed);
}

// The result is empty before Start, after Stop or when the agent has no credentials to give. The
// agent's strings are ours to free once copied.
IceParameters IceTransport::local_parameters() const {
  if (lite_)
    return lite_->local_parameters();
  IceParameters parameters;
  if (!agent_)
    return parameters;
  gchar* ufrag = nullptr;
  gchar* pwd = nullptr;
  if (nice_agent_get_local_credentials(agent_, stream_id_, &ufrag, &pwd)) {
    parameters.ufrag = ufrag;
    parameters.pwd = pwd;
  }
  g_free(ufrag);
  g_free(pwd);
  return parameters;
}

std::vector<IceCandidateAddress> IceTransport::local_candidates() const {
  if (lite_)
    return lite_->local_candidates();
  std::vector<IceCandidateAddress> out;
  if (!agent_)
    return out;
  // The list and the candidates in it belong to the caller, so both are freed below.
  GSList* candidates =
      nice_agent_get_local_candidates(agent_, stream_id_, kComponentId);
  for (GSList* item = candidates; item; item = item->next)
    out.push_back(FromNice(static_cast<NiceCandidate*>(item->data)));
  g_slist_free_full(candidates,
                    reinterpret_cast<GDestroyNotify>(&nice_candidate_free));
  return out;
}

// UDP goes first. Given two UDP candidates and one passive TCP, with both protocols enabled, the
// two are added now and the TCP one is held for kTcpFallbackMs. Given TCP alone, it is added at
// once. An empty candidate list still succeeds, because adding none yields 0.
bool IceTransport::SetRemoteParameters(
    const IceParameters& parameters,
    const std::vector<IceCandidateAddress>& candidates) {
  if (lite_) {
    lite_->OnRemoteParametersSet();
    return true;
  }
  if (!agent_ || parameters.ufrag.empty() || parameters.pwd.empty())
    return false;
  // Credentials go in before the candidates, so that the checks on them can use the far end's
  // password.
  if (!nice_agent_set_remote_credentials(agent_, stream_id_,
                                         parameters.ufrag.c_str(),
                                         parameters.pwd.c_str())) {
    return false;
  }
  std::vector<IceCandidateAddress> udp, tcp;
  for (const IceCandidateAddress& candidate : candidates) {
    if (candidate.protocol == "udp" && config_.enable_udp)
      udp.push_back(candidate);
    // An active TCP candidate, or one without a port, cannot be connected
    // to.
    if (candidate.protocol == "tcp" && config_.enable_tcp &&
        candidate.port > 0 && candidate.tcptype != "active") {
      tcp.push_back(candidate);
    }
  }
  const bool hold_tcp = !udp.empty() && !tcp.empty();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set before any candidate is added, because HandleComponentState ignores the connecting
    // states until it is true.
    remote_set_ = true;
    // New parameters replace the old ones, so candidates still held from an earlier call must not
    // be added later.
    CancelTcpFallbackLocked();
    held_tcp_candidates_.clear();
    if (hold_tcp) {
      held_tcp_candidates_ = tcp;
      // We keep our own reference to the source besides the one the context takes on attaching.
      // The timer may fire at once on the loop thread, but AddHeldTcpCandidates then waits for
      // mutex_ and finds the pointer set.
      tcp_fallback_source_ = g_timeout_source_new(kTcpFallbackMs);
      g_source_set_callback(tcp_fallback_source_, &IceTransport::OnTcpFallback,
                            this, nullptr);
      g_source_attach(tcp_fallback_source_, context_);
    }
  }
  if (!hold_tcp)
    udp.insert(udp.end(), tcp.begin(), tcp.end());
  // Called without mutex_, since adding candidates can make the agent report a state, and
  // HandleComponentState takes that mutex.
  const int added = AddRemoteCandidates(udp);
  // Only the first parameters move the state on; later ones leave a connected transport as it is.
  if (state_.load() == IceTransportState::kNew)
    SetState(IceTransportState::kChecking);
  return added >= 0;
}

// Returns the agent's count, which is negative on error, or 0 when no candidate was usable. A bad
// candidate is skipped without spoiling the rest.
int IceTransport::AddRemoteCandidates(
    const std::vector<IceCandidateAddress>& candidates) {
  GSList* list = nullptr;
  for (const IceCandidateAddress& candidate : candidates) {
    NiceCandidate* nice = nice_candidate_new(TypeOf(candidate.type));
    nice->transport = TransportOf(candidate);
    nice->stream_id = stream_id_;
    nice->component_id = kComponentId;
    nice->priority = candidate.priority;
    // Copies at most the size of the fixed array, terminator included, so a longer foundation is
    // cut.
    g_strlcpy(nice->foundation, candidate.foundation.c_str(),
              NICE_CANDIDATE_MAX_FOUNDATION);
    // Ports 1 to 65535 pass. The test comes before the cast below, which would turn a negative
    // port into a huge one.
    if (!nice_address_set_from_string(&nice->addr, candidate.address.c_str()) ||
        candidate.port <= 0 || candidate.port > 65535) {
      RTC_LOG(LS_WARNING) << "IceTransport: skipping remote candidate "
                          << candidate.address << ":" << candidate.port;
      // Not yet in the list, so the cleanup at the end would miss it.
      nice_candidate_free(nice);
      continue;
    }
    nice_address_set_port(&nice->addr, static_cast<guint>(candidate.port));
    list = g_slist_append(list, nice);
  }
  int added = 0;
  if (list)
    added = nice_agent_set_remote_candidates(agent_, stream_id_, kComponentId,
                                             list);
  // The agent does not take over the list, so it is freed whatever the outcome.
  g_slist_free_full(list,
                    reinterpret_cast<GDestroyNotify>(&nice_candidate_free));
  return added;
}

// Runs once, on the loop thread: the return value makes GLib drop the source.
int IceTransport::OnTcpFallback(void* user_data) {
  static_cast<IceTransport*>(user_data)->AddHeldTcpCandidates();
  return G_SOURCE_REMOVE;
}

void IceTransport::AddHeldTcpCandidates() {
  std::vector<IceCandidateAddress> tcp;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A timer that newer remote parameters replaced has nothing to add.
    if (g_main_current_source() != tcp_fallback_source_)
      return;
    // Gives up only our reference; GLib holds its own while the callback runs.
    g_source_unref(tcp_fallback_source_);
    tcp_fallback_source_ = nullptr;
    // Empties the held list even if the state test below then discards the candidates. Only new
    // remote parameters bring them back.
    tcp.swap(held_tcp_candidates_);
  }
  // A call that UDP carries keeps to it: new pairs would start checks that
  // may take the call over to TCP.
  const IceTransportState state = state_.load();
  if (state == IceTransportState::kConnected ||
      state == IceTransportState::kCompleted) {
    return;
  }
  RTC_LOG(LS_INFO) << "IceTransport: no UDP pair after " << kTcpFallbackMs
                   << " ms, checking the far end's TCP candidates too";
  AddRemoteCandidates(tcp);
}

// Call with mutex_ held. Destroying detaches the source from the context; dropping our reference
// alone would leave it to fire. A callback already waiting for the mutex then finds another
// pointer than its own source and returns.
void IceTransport::CancelTcpFallbackLocked() {
  if (tcp_fallback_source_ == nullptr)
    return;
  g_source_destroy(tcp_fallback_source_);
  g_source_unref(tcp_fallback_source_);
  tcp_fallback_source_ = nullptr;
}

// Before Start the role is only remembered and handed to the agent when it is created; afterwards
// it is applied at once.
void IceTransport::SetRole(IceRole role) {
  role_.store(role);
  if (agent_) {
    g_object_set(G_OBJECT(agent_), "controlling-mode",
                 role == IceRole::kControlling, nullptr);
  }
}

// ICE requires at least 4 characters for the ufrag and 22 for the password, so shorter ones are
// refused before they reach the agent.
bool IceTransport::SetLocalParameters(const IceParameters& parameters) {
  if (lite_)
    return lite_->SetLocalParameters(parameters);
  if (!agent_ || parameters.ufrag.size() < 4 || parameters.pwd.size() < 22)
    return false;
  return nice_agent_set_local_credentials(agent_, stream_id_,
                                          parameters.ufrag.c_str(),
                                          parameters.pwd.c_str()) != FALSE;
}

// Gives the stream new local credentials, which the owner has to signal to the far end. The flag
// is cleared before the agent is called, as the restart may report states at once: connecting then
// reads as kChecking and failing as kFailed.
bool IceTransport::Restart() {
  if (lite_)
    return lite_->Restart();
  if (!agent_)
    return false;
  {
    // The checks that follow a restart are checking, not a lost pair.
    std::lock_guard<std::mutex> lock(mutex_);
    was_connected_ = false;
  }
  return nice_agent_restart_stream(agent_, stream_id_) != FALSE;
}

// Returns -1 for an empty packet, before Start and after Stop. Holding send_mutex_ through the
// call keeps agent_ valid, because Stop must take it before tearing down.
int IceTransport::SendPacket(const uint8_t* data, size_t size) {
  if (lite_)
    return lite_->SendPacket(data, size);
  std::lock_guard<std::mutex> lock(send_mutex_);
  if (!sending_allowed_ || size == 0)
    return -1;
  int sent = nice_agent_send(agent_, stream_id_, kComponentId,
                             static_cast<guint>(size),
                             reinterpret_cast<const gchar*>(data));
  if (sent > 0)
    packets_sent_.fetch_add(1);
  return sent;
}

// In lite mode state_ stays at kNew, so the responder has to be asked.
IceTransportState IceTransport::state() const {
  return lite_ ? lite_->state() : state_.load();
}

bool IceTransport::writable() const {
  if (lite_)
    return lite_->writable();
  IceTransportState state = state_.load();
  return state == IceTransportState::kConnected ||
         state == IceTransportState::kCompleted;
}

// The outputs are written only on success. The candidates belong to the agent, so they are copied
// and not freed.
bool IceTransport::GetSelectedPair(IceCandidateAddress* local,
                                   IceCandidateAddress* remote) const {
  if (lite_)
    return lite_->GetSelectedPair(local, remote);
  if (!agent_)
    return false;
  NiceCandidate* local_candidate = nullptr;
  NiceCandidate* remote_candidate = nullptr;
  if (!nice_agent_get_selected_pair(agent_, stream_id_, kComponentId,
                                    &local_candidate, &remote_candidate)) {
    return false;
  }
  *local = FromNice(local_candidate);
  *remote = FromNice(remote_candidate);
  return true;
}

void IceTransport::OnGatheringDone(_NiceAgent* agent,
                                   unsigned stream_id,
                                   void* user_data) {
  auto* self = static_cast<IceTransport*>(user_data);
  // Under the mutex, so the flag cannot change between Start's test of it and its going to sleep.
  std::lock_guard<std::mutex> lock(self->mutex_);
  self->gathering_done_ = true;
  self->gathering_cv_.notify_all();
}

void IceTransport::OnComponentStateChanged(_NiceAgent* agent,
                                           unsigned stream_id,
                                           unsigned component_id,
                                           unsigned state,
                                           void* user_data) {
  // The ids need no check: there is one stream with one component.
  static_cast<IceTransport*>(user_data)->HandleComponentState(state);
}

void IceTransport::OnReceive(_NiceAgent* agent,
                             unsigned stream_id,
                             unsigned component_id,
                             unsigned size,
                             char* data,
                             void* user_data) {
  auto* self = static_cast<IceTransport*>(user_data);
  self->packets_received_.fetch_add(1);
  // KeepPairOfLiveFarEnd reads this time to judge whether the far end is still there.
  self->last_received_ms_.store(rtc::TimeMillis());
  if (self->packet_callback_ && size > 0)
    self->packet_callback_(reinterpret_cast<const uint8_t*>(data), size);
}

// Works on copies of the flags and lets go of mutex_ first, because the calls below take it again
// or run the owner's callback. was_connected is the value before this event: a first CONNECTED
// sees false, and a CONNECTING after it sees true and reports kDisconnected.
void IceTransport::HandleComponentState(unsigned nice_state) {
  bool remote_set;
  bool was_connected;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    remote_set = remote_set_;
    was_connected = was_connected_;
    if (nice_state == NICE_COMPONENT_STATE_CONNECTED ||
        nice_state == NICE_COMPONENT_STATE_READY) {
      was_connected_ = true;
    }
  }
  switch (nice_state) {
    case NICE_COMPONENT_STATE_GATHERING:
    // Before remote parameters are set there is nobody to check, so gathering leaves the state at
    // kNew.
    case NICE_COMPONENT_STATE_CONNECTING:
      // Selecting the pair again passes through here on its way back.
      if (remote_set && !renewing_pair_)
        SetState(was_connected ? IceTransportState::kDisconnected
                               : IceTransportState::kChecking);
      break;
    case NICE_COMPONENT_STATE_CONNECTED:
      // The renewed pair has arrived, so later connecting states count again.
      renewing_pair_ = false;
      RememberSelectedPair();
      SetState(IceTransportState::kConnected);
      break;
    case NICE_COMPONENT_STATE_READY:
      renewing_pair_ = false;
      RememberSelectedPair();
      SetState(IceTransportState::kCompleted);
      break;
    case NICE_COMPONENT_STATE_FAILED:
      // When the pair is kept, no state is reported and the owner notices nothing.
      if (was_connected && KeepPairOfLiveFarEnd())
        break;
      // Consent lost on a pair that worked is a disconnection the owner may
      // recover from with a restart; never having connected is a failure.
      SetState(was_connected ? IceTransportState::kDisconnected
                             : IceTransportState::kFailed);
      break;
    case NICE_COMPONENT_STATE_DISCONNECTED:
      // A component that never connected has no connection to lose.
      if (was_connected)
        SetState(IceTransportState::kDisconnected);
      break;
    default:
      break;
  }
}

// Keeps foundations, not pointers: they are what the agent takes to select a pair again, and they
// do not depend on its candidates staying alive. If there is no pair, the previous ones remain.
void IceTransport::RememberSelectedPair() {
  NiceCandidate* local = nullptr;
  NiceCandidate* remote = nullptr;
  if (!nice_agent_get_selected_pair(agent_, stream_id_, kComponentId, &local,
                                    &remote)) {
    return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  selected_local_foundation_ = local->foundation;
  selected_remote_foundation_ = remote->foundation;
}

// Returns true when the failure may be ignored. A last packet 1500 ms ago passes, as does one
// exactly 2000 ms ago; at 2001 ms the far end counts as gone. A negative time means nothing was
// received.
bool IceTransport::KeepPairOfLiveFarEnd() {
  const int64_t last_received_ms = last_received_ms_.load();
  if (last_received_ms < 0 ||
      rtc::TimeMillis() - last_received_ms > kLiveFarEndMs) {
    return false;
  }
  std::string local, remote;
  {
    // Copied out so that the lock is free while the agent selects the pair, since its state
    // reports need the same mutex.
    std::lock_guard<std::mutex> lock(mutex_);
    local = selected_local_foundation_;
    remote = selected_remote_foundation_;
  }
  // Selecting the pair again gives it consent anew; the agent goes on
  // sending its checks on it.
  renewing_pair_ = true;
  // The flag is already up at this point, because the agent may report connecting states during
  // the call itself.
  if (local.empty() || remote.empty() ||
      !nice_agent_set_selected_pair(agent_, stream_id_, kComponentId,
                                    local.c_str(), remote.c_str())) {
    // Left set, it would hide real connecting states until the next connection.
    renewing_pair_ = false;
    return false;
  }
  consent_renewals_.fetch_add(1);
  RTC_LOG(LS_WARNING) << "IceTransport: consent checks went unanswered while "
                         "the far end still sends; the pair stays selected";
  return true;
}

// The exchange reports only changes: kConnected twice in a row gives one callback. The callback
// runs on the calling thread, which for kChecking can be the one in SetRemoteParameters.
void IceTransport::SetState(IceTransportState state) {
  if (state_.exchange(state) == state)
    return;
  if (state_callback_)
    state_callback_(state);
}

}  // namespace cricket
