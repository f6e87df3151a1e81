#ifndef P2P_BASE_ICE_TRANSPORT_H_
#define P2P_BASE_ICE_TRANSPORT_H_

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "rtc_base/thread.h"

// libnice and GLib types, kept out of this header.
struct _NiceAgent;
struct _GMainContext;
struct _GSource;

namespace cricket {

class IceLiteResponder;

// Legacy ICE connection states, in the order the peer connection reports them.
enum class IceTransportState {
  kNew,
  kChecking,
  kConnected,
  kCompleted,
  kFailed,
  kDisconnected,
  kClosed,
};

enum class IceRole { kControlling, kControlled };

struct IceParameters {
  std::string ufrag;
  std::string pwd;
  bool operator==(const IceParameters& o) const {
    return ufrag == o.ufrag && pwd == o.pwd;
  }
};

// A candidate as the ICE agent needs it: where to send checks and how much
// to prefer it. "tcp" candidates without a TCP type are taken as passive.
struct IceCandidateAddress {
  std::string foundation;
  std::string protocol;  // "udp" or "tcp"
  std::string address;   // numeric IPv4 or IPv6
  int port = 0;
  uint32_t priority = 0;
  std::string type = "host";  // host, srflx, prflx, relay
  std::string tcptype;        // active, passive, so, or empty
};

struct IceConfig {
  IceRole role = IceRole::kControlling;
  bool enable_udp = true;
  bool enable_tcp = false;
  // Answer checks without running our own (the server side of ice-lite):
  // the far end's credentials are not needed, its address is learnt from
  // its checks.
  bool lite = false;
  // Addresses to gather host candidates on; empty: every IPv4 interface,
  // loopback included.
  std::vector<std::string> local_addresses;
};

// One ICE component over libnice (RTP and RTCP share it: rtcp-mux). The
// agent runs on its own GLib loop thread, "IceLoop"; packets and state
// changes are reported there. Sending and the setters are thread-safe.
class IceTransport {
 public:
  static constexpr int kTcpFallbackMs = 2000;

  using PacketCallback = std::function<void(const uint8_t* data, size_t size)>;
  using StateCallback = std::function<void(IceTransportState state)>;

  explicit IceTransport(const IceConfig& config);
  ~IceTransport();
  IceTransport(const IceTransport&) = delete;
  IceTransport& operator=(const IceTransport&) = delete;

  // Both before Start.
  void SetPacketCallback(PacketCallback callback);
  void SetStateCallback(StateCallback callback);

  // Creates the agent and gathers the host candidates; returns once they are
  // known (false when nothing could be gathered).
  bool Start();
  // Ends the agent and the loop; no callback runs after it returns.
  void Stop();

  IceParameters local_parameters() const;
  std::vector<IceCandidateAddress> local_candidates() const;

  // Credentials and candidates of the far end; checks start at once.
  // Candidates of a protocol the config excludes are skipped. TCP
  // candidates of a far end that also has UDP ones are held back until UDP
  // had |kTcpFallbackMs| to connect: TCP checks answer sooner than UDP ones
  // that a lossy path lost, and the first pair to answer is the one the
  // agent keeps, while real-time media wants UDP wherever it gets through.
  bool SetRemoteParameters(const IceParameters& parameters,
                           const std::vector<IceCandidateAddress>& candidates);
  // Our side of the role negotiation. The agent takes it only before it
  // starts (libnice keeps its role once gathering has begun).
  void SetRole(IceRole role);
  // Credentials of our own choosing (those the local description carries);
  // ufrag at least 4 and password at least 22 characters.
  bool SetLocalParameters(const IceParameters& parameters);
  // New local credentials; the selected pair keeps carrying media until
  // the far end's new parameters arrive.
  bool Restart();

  // Returns the bytes sent, or -1 when no pair is usable yet.
  int SendPacket(const uint8_t* data, size_t size);

  IceTransportState state() const;
  bool writable() const;
  // The selected pair as "local address:port" / "remote address:port".
  bool GetSelectedPair(IceCandidateAddress* local,
                       IceCandidateAddress* remote) const;

  // Full agent only.
  uint64_t packets_received() const { return packets_received_.load(); }
  uint64_t packets_sent() const { return packets_sent_.load(); }
  // Times the agent's consent checks went unanswered on a path that still
  // carried the far end's packets, and the pair was kept.
  uint64_t consent_renewals() const { return consent_renewals_.load(); }

 private:
  static void OnGatheringDone(_NiceAgent* agent,
                              unsigned stream_id,
                              void* user_data);
  static void OnComponentStateChanged(_NiceAgent* agent,
                                      unsigned stream_id,
                                      unsigned component_id,
                                      unsigned state,
                                      void* user_data);
  static void OnReceive(_NiceAgent* agent,
                        unsigned stream_id,
                        unsigned component_id,
                        unsigned size,
                        char* data,
                        void* user_data);

  static int OnTcpFallback(void* user_data);

  void RunLoop();
  bool AddLocalAddresses();
  // Returns what libnice returns: the number added, or below 0 on error.
  int AddRemoteCandidates(const std::vector<IceCandidateAddress>& candidates);
  // On the loop thread, once the fallback time is up.
  void AddHeldTcpCandidates();
  void CancelTcpFallbackLocked();
  void HandleComponentState(unsigned nice_state);
  // On the loop thread.
  void RememberSelectedPair();
  bool KeepPairOfLiveFarEnd();
  void SetState(IceTransportState state);

  const IceConfig config_;
  // The lite server side, when the config asks for it; everything else
  // below serves the full agent.
  const std::unique_ptr<IceLiteResponder> lite_;
  std::atomic<IceRole> role_;
  PacketCallback packet_callback_;
  StateCallback state_callback_;

  std::unique_ptr<rtc::Thread> loop_thread_;
  std::atomic<bool> stopping_{false};
  _GMainContext* context_ = nullptr;
  _NiceAgent* agent_ = nullptr;
  unsigned stream_id_ = 0;

  // Sending may come from any thread while another one stops the agent.
  std::mutex send_mutex_;
  bool sending_allowed_ = false;

  mutable std::mutex mutex_;
  bool gathering_done_ = false;
  bool remote_set_ = false;
  bool was_connected_ = false;
  std::condition_variable gathering_cv_;
  // The far end's TCP candidates while UDP has its chance, and the timer
  // that ends it.
  std::vector<IceCandidateAddress> held_tcp_candidates_;
  _GSource* tcp_fallback_source_ = nullptr;
  // The foundations of the pair libnice selected last.
  std::string selected_local_foundation_;
  std::string selected_remote_foundation_;

  std::atomic<IceTransportState> state_{IceTransportState::kNew};
  std::atomic<uint64_t> packets_received_{0};
  std::atomic<uint64_t> packets_sent_{0};
  std::atomic<uint64_t> consent_renewals_{0};
  // The pair is being selected again. libnice reports a state change on
  // whichever thread leaves the agent after it happened: the loop, or the
  // owner's setting the far end or restarting, not only the one selecting.
  std::atomic<bool> renewing_pair_{false};
  // rtc::TimeMillis of the last packet from the far end; -1: none yet.
  std::atomic<int64_t> last_received_ms_{-1};
};

}  // namespace cricket

#endif  // P2P_BASE_ICE_TRANSPORT_H_
