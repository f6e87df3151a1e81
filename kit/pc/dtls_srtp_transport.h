#ifndef PC_DTLS_SRTP_TRANSPORT_H_
#define PC_DTLS_SRTP_TRANSPORT_H_

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "api/array_view.h"
#include "api/scoped_refptr.h"
#include "p2p/base/ice_transport.h"
#include "pc/dtls_transport.h"
#include "pc/srtp_session.h"
#include "rtc_base/rtc_certificate.h"

namespace webrtc {

// Packets of one kind the transport dropped, by why.
struct TransportDropCounters {
  uint64_t not_demuxable = 0;  // neither DTLS nor RTP/RTCP
  uint64_t malformed_dtls = 0;
  uint64_t before_srtp = 0;       // media before the keys were ready
  uint64_t unprotect_failed = 0;  // bad tag, replay, truncated
};

struct TransportCounters {
  uint64_t rtp_packets_sent = 0;
  uint64_t rtcp_packets_sent = 0;
  uint64_t bytes_sent = 0;
  uint64_t rtp_packets_received = 0;
  uint64_t rtcp_packets_received = 0;
  uint64_t bytes_received = 0;
  TransportDropCounters dropped;
};

// The BUNDLE transport of one peer connection: ICE, then DTLS on it, then
// SRTP and SRTCP keyed by the DTLS handshake, RTP and RTCP on one component
// (rtcp-mux). Received packets are split by their first byte (RFC 7983) and
// unprotected; media reaches the callbacks in the clear on the ICE loop
// thread. Sending is thread-safe.
class DtlsSrtpTransport {
 public:
  using PacketCallback =
      std::function<void(rtc::ArrayView<const uint8_t> packet,
                         int64_t arrival_time_us)>;
  // Called on every change of either state.
  using StateCallback = std::function<void(cricket::IceTransportState ice,
                                           cricket::DtlsTransportState dtls)>;

  DtlsSrtpTransport(const cricket::IceConfig& ice_config,
                    rtc::scoped_refptr<rtc::RTCCertificate> certificate);
  ~DtlsSrtpTransport();
  DtlsSrtpTransport(const DtlsSrtpTransport&) = delete;
  DtlsSrtpTransport& operator=(const DtlsSrtpTransport&) = delete;

  // All three before Start.
  void SetRtpPacketCallback(PacketCallback callback);
  void SetRtcpPacketCallback(PacketCallback callback);
  void SetStateCallback(StateCallback callback);

  // Gathers the local candidates.
  bool Start();
  // Ends DTLS and ICE; no callback runs after it returns.
  void Stop();

  cricket::IceParameters local_ice_parameters() const;
  std::vector<cricket::IceCandidateAddress> local_candidates() const;
  const rtc::scoped_refptr<rtc::RTCCertificate>& certificate() const {
    return certificate_;
  }

  // The far end's ICE credentials and candidates, its fingerprint and our
  // DTLS role. The role and fingerprint are fixed by the first call; later
  // calls (ICE restarts) only renew the ICE side, keeping DTLS and SRTP. A
  // ClientHello that comes first starts the handshake with us as server;
  // the fingerprint is checked when this call brings it, and a role that
  // contradicts the hello fails the call.
  bool SetRemoteParameters(
      const cricket::IceParameters& ice,
      const std::vector<cricket::IceCandidateAddress>& candidates,
      const std::string& fingerprint_algorithm,
      const std::string& fingerprint,
      cricket::SslRole role);
  // As SetRemoteParameters for a far end that announces no fingerprint:
  // its certificate is taken unverified.
  bool SetRemoteParametersWithoutFingerprint(
      const cricket::IceParameters& ice,
      const std::vector<cricket::IceCandidateAddress>& candidates,
      cricket::SslRole role);
  bool RestartIce();
  void SetIceRole(cricket::IceRole role) { ice_->SetRole(role); }
  bool SetLocalIceParameters(const cricket::IceParameters& parameters) {
    return ice_->SetLocalParameters(parameters);
  }

  // Protect and send; false when SRTP is not ready or the path is down.
  bool SendRtpPacket(rtc::ArrayView<const uint8_t> packet);
  bool SendRtcpPacket(rtc::ArrayView<const uint8_t> packet);

  bool srtp_active() const { return srtp_active_.load(); }
  // Of the connected association; empty before.
  std::string dtls_cipher() const { return dtls_->cipher_suite_name(); }
  std::string srtp_cipher() const { return dtls_->srtp_profile_name(); }
  cricket::IceTransportState ice_state() const { return ice_->state(); }
  cricket::DtlsTransportState dtls_state() const { return dtls_->state(); }
  TransportCounters counters() const;
  bool GetSelectedPair(cricket::IceCandidateAddress* local,
                       cricket::IceCandidateAddress* remote) const {
    return ice_->GetSelectedPair(local, remote);
  }

  // RTCP when the payload type byte is 192..223 (RFC 5761).
  static bool IsRtcpPacket(const uint8_t* data, size_t size);

  // Every datagram ICE delivers comes through here; anything that is not
  // DTLS, or SRTP that does not authenticate, is dropped and counted.
  void OnIcePacket(const uint8_t* data, size_t size);

 private:
  // The first call fixes the role and how the far end's certificate is
  // checked (`set_up_peer_check`); every call renews the ICE side.
  bool SetRemote(const cricket::IceParameters& ice,
                 const std::vector<cricket::IceCandidateAddress>& candidates,
                 cricket::SslRole role,
                 const std::function<bool()>& set_up_peer_check);
  void OnIceState(cricket::IceTransportState state);
  void OnDtlsState(cricket::DtlsTransportState state);
  void MaybeStartDtls(bool path_proven);
  // True when the packet was kept for a handshake that has not begun.
  bool HoldIfDtlsNotStarted(const uint8_t* data, size_t size);
  static bool IsClientHello(const uint8_t* data, size_t size);
  bool SetUpSrtp();
  bool SendProtected(rtc::ArrayView<const uint8_t> packet, bool rtcp);
  void ReportState();

  const rtc::scoped_refptr<rtc::RTCCertificate> certificate_;
  const std::unique_ptr<cricket::IceTransport> ice_;
  const std::unique_ptr<cricket::DtlsTransport> dtls_;
  PacketCallback rtp_callback_;
  PacketCallback rtcp_callback_;
  StateCallback state_callback_;

  std::mutex dtls_start_mutex_;
  bool remote_set_ = false;
  // The first remote parameters are being applied.
  bool remote_arriving_ = false;
  bool dtls_started_ = false;
  static constexpr size_t kMaxEarlyDtlsPackets = 8;
  std::vector<std::vector<uint8_t>> early_dtls_packets_;
  cricket::SslRole role_ = cricket::SslRole::kClient;

  // Protect and unprotect each take their session's lock.
  std::mutex send_mutex_;
  cricket::SrtpSession send_session_;
  std::mutex recv_mutex_;
  cricket::SrtpSession recv_session_;
  std::atomic<bool> srtp_active_{false};

  mutable std::mutex counters_mutex_;
  TransportCounters counters_;
};

}  // namespace webrtc

#endif  // PC_DTLS_SRTP_TRANSPORT_H_
