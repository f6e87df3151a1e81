#ifndef P2P_BASE_ICE_LITE_RESPONDER_H_
#define P2P_BASE_ICE_LITE_RESPONDER_H_

#include <netinet/in.h>
#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "p2p/base/ice_transport.h"

namespace cricket {

// The server side of ICE-lite (RFC 8445 section 2.5): it sends no checks,
// answers the far end's with its own password, and sends to the address of
// the last check that nominated a pair. It needs nothing of the far end, so
// it serves a far end whose credentials it never learns (a subscriber that
// sends no answer). Host candidates on UDP and, when enabled, passive TCP
// with RFC 4571 framing. One thread, "IceLoop", polls the sockets; packets
// and state changes are reported there. Sending and the setters are
// thread-safe.
class IceLiteResponder {
 public:
  using PacketCallback = IceTransport::PacketCallback;
  using StateCallback = IceTransport::StateCallback;

  // No valid check for this long: the far end is gone (its consent checks
  // come every few seconds).
  static constexpr int kConsentTimeoutMs = 30000;

  explicit IceLiteResponder(const IceConfig& config);
  ~IceLiteResponder();
  IceLiteResponder(const IceLiteResponder&) = delete;
  IceLiteResponder& operator=(const IceLiteResponder&) = delete;

  void SetPacketCallback(PacketCallback callback);
  void SetStateCallback(StateCallback callback);

  // Binds the sockets and starts the loop; false when nothing could be bound.
  bool Start();
  void Stop();

  IceParameters local_parameters() const;
  std::vector<IceCandidateAddress> local_candidates() const;
  bool SetLocalParameters(const IceParameters& parameters);
  // The far end's checks decide everything; this only moves to checking.
  void OnRemoteParametersSet();
  // New local credentials; the selected address keeps carrying media until
  // a check with the new ones arrives.
  bool Restart();

  int SendPacket(const uint8_t* data, size_t size);
  IceTransportState state() const { return state_.load(); }
  bool writable() const;
  bool GetSelectedPair(IceCandidateAddress* local,
                       IceCandidateAddress* remote) const;

 private:
  struct Socket {
    int fd = -1;
    bool tcp = false;
    bool listening = false;
    IceCandidateAddress candidate;  // Listening and UDP sockets.
    sockaddr_storage peer{};        // Accepted TCP connections.
    std::string inbox;              // TCP bytes of an unfinished frame.
  };
  struct Selection {
    int fd = -1;
    bool tcp = false;
    sockaddr_storage address{};
    IceCandidateAddress local;
  };

  bool BindUdp(const std::string& ip, int index);
  bool BindTcp(const std::string& ip, int index);
  void Run();
  void ReadUdp(Socket* socket);
  void AcceptTcp(const Socket& listener);
  // False when the connection is to be closed.
  bool ReadTcp(Socket* socket);
  void HandleDatagram(const Socket& socket,
                      const sockaddr_storage& from,
                      const uint8_t* data,
                      size_t size);
  // True for a STUN message (answered or dropped here).
  bool HandleStun(const Socket& socket,
                  const sockaddr_storage& from,
                  const uint8_t* data,
                  size_t size);
  bool IsSelected(const Socket& socket, const sockaddr_storage& from) const;
  // With send_mutex_ held.
  int SendOn(int fd,
             bool tcp,
             const sockaddr_storage& to,
             const uint8_t* data,
             size_t size);
  void CheckConsent();
  void SetState(IceTransportState state);

  const IceConfig config_;
  PacketCallback packet_callback_;
  StateCallback state_callback_;

  // Sockets belong to the loop thread once it runs.
  std::vector<std::unique_ptr<Socket>> sockets_;
  std::vector<IceCandidateAddress> candidates_;
  int wake_fd_ = -1;
  std::thread thread_;
  std::atomic<bool> stopping_{false};

  mutable std::mutex mutex_;
  IceParameters local_;
  bool has_selection_ = false;
  Selection selection_;
  int64_t last_check_ms_ = 0;
  // Taken before mutex_. A TCP frame is written whole by one sender at a
  // time, and no socket closes while a send uses it.
  std::mutex send_mutex_;
  bool closed_ = false;

  std::atomic<IceTransportState> state_{IceTransportState::kNew};
};

}  // namespace cricket

#endif  // P2P_BASE_ICE_LITE_RESPONDER_H_
