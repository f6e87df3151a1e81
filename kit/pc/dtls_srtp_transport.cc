/*
 * Carries RTP and RTCP over one ICE path, protected with keys from a DTLS handshake on that same
 * path. Datagrams from ICE enter at OnIcePacket: DTLS goes to the handshake, while media is
 * unprotected and handed to a callback. The handshake starts once, either in MaybeStartDtls when
 * the remote description and a usable path are both there, or in HoldIfDtlsNotStarted on an early
 * ClientHello. SetUpSrtp then installs the keys and raises srtp_active_, which opens both media
 * directions.
 */
#include "pc/dtls_srtp_transport.h"

#include <string.h>

#include <utility>

#include "rtc_base/logging.h"
#include "rtc_base/time_utils.h"

namespace webrtc {
namespace {

// Room for the largest packet plus the SRTP tag and SRTCP index.
constexpr size_t kMaxPacketSize = 2048;
// Space kept free in the send buffer for what SRTP appends: a plain packet may have at most 2048 -
// 32 = 2016 bytes.
constexpr size_t kMaxSrtpOverhead = 32;

// A first byte of 128..191 is RTP version 2 in the top two bits.
bool IsRtpOrRtcp(const uint8_t* data, size_t size) {
  return size >= 8 && data[0] >= 128 && data[0] <= 191;
}

}  // namespace

DtlsSrtpTransport::DtlsSrtpTransport(
    const cricket::IceConfig& ice_config,
    rtc::scoped_refptr<rtc::RTCCertificate> certificate)
    : certificate_(certificate),
      ice_(std::make_unique<cricket::IceTransport>(ice_config)),
      dtls_(std::make_unique<cricket::DtlsTransport>(certificate)) {
  ice_->SetPacketCallback(
      [this](const uint8_t* data, size_t size) { OnIcePacket(data, size); });
  ice_->SetStateCallback(
      [this](cricket::IceTransportState state) { OnIceState(state); });
  dtls_->SetSendCallback([this](const uint8_t* data, size_t size) {
    return ice_->SendPacket(data, size);
  });
  dtls_->SetStateCallback(
      [this](cricket::DtlsTransportState state) { OnDtlsState(state); });
}

DtlsSrtpTransport::~DtlsSrtpTransport() {
  Stop();
}

void DtlsSrtpTransport::SetRtpPacketCallback(PacketCallback callback) {
  rtp_callback_ = std::move(callback);
}

void DtlsSrtpTransport::SetRtcpPacketCallback(PacketCallback callback) {
  rtcp_callback_ = std::move(callback);
}

void DtlsSrtpTransport::SetStateCallback(StateCallback callback) {
  state_callback_ = std::move(callback);
}

bool DtlsSrtpTransport::Start() {
  return ice_->Start();
}

void DtlsSrtpTransport::Stop() {
  // Turned off first, so that new sends and received media stop at the flag while the layers below
  // go down.
  srtp_active_.store(false);
  // ICE is still running here, so the closing alert of a connected association can go out.
  dtls_->Close();
  // After this no ICE callback runs, so nothing reaches ours.
  ice_->Stop();
}

cricket::IceParameters DtlsSrtpTransport::local_ice_parameters() const {
  return ice_->local_parameters();
}

std::vector<cricket::IceCandidateAddress> DtlsSrtpTransport::local_candidates()
    const {
  return ice_->local_candidates();
}

bool DtlsSrtpTransport::SetRemoteParameters(
    const cricket::IceParameters& ice,
    const std::vector<cricket::IceCandidateAddress>& candidates,
    const std::string& fingerprint_algorithm,
    const std::string& fingerprint,
    cricket::SslRole role) {
  return SetRemote(ice, candidates, role, [&] {
    return dtls_->SetRemoteFingerprint(fingerprint_algorithm, fingerprint);
  });
}

bool DtlsSrtpTransport::SetRemoteParametersWithoutFingerprint(
    const cricket::IceParameters& ice,
    const std::vector<cricket::IceCandidateAddress>& candidates,
    cricket::SslRole role) {
  return SetRemote(ice, candidates, role, [this] {
    dtls_->AcceptUnannouncedCertificate();
    return true;
  });
}

// Only the first caller runs the peer check. remote_arriving_ marks it as under way, so that a
// second thread does not run it too and HoldIfDtlsNotStarted keeps packets instead of choosing a
// role. A refused check leaves remote_set_ false, and a later call may try again.
bool DtlsSrtpTransport::SetRemote(
    const cricket::IceParameters& ice,
    const std::vector<cricket::IceCandidateAddress>& candidates,
    cricket::SslRole role,
    const std::function<bool()>& set_up_peer_check) {
  bool first = false;
  {
    std::lock_guard<std::mutex> lock(dtls_start_mutex_);
    if (!remote_set_ && !remote_arriving_) {
      // An early ClientHello has made us the server already, and a running handshake cannot change
      // sides.
      if (dtls_started_ && role != cricket::SslRole::kServer) {
        RTC_LOG(LS_ERROR) << "DtlsSrtpTransport: the far end began the DTLS "
                             "handshake as client, but its description "
                             "makes it the server";
        return false;
      }
      remote_arriving_ = true;
      first = true;
    }
  }
  if (first) {
    // Outside the lock: a handshake that is done already completes here
    // and reports its state.
    const bool accepted = set_up_peer_check();
    std::lock_guard<std::mutex> lock(dtls_start_mutex_);
    remote_arriving_ = false;
    if (!accepted)
      return false;
    if (!dtls_started_)
      role_ = role;
    remote_set_ = true;
  }
  if (!ice_->SetRemoteParameters(ice, candidates))
    return false;
  // The path may have been writable before the description came; then no further ICE state change
  // need follow to start the handshake.
  MaybeStartDtls(false);
  return true;
}

bool DtlsSrtpTransport::RestartIce() {
  return ice_->Restart();
}

// Called for new remote parameters, ICE state changes and arriving DTLS packets. Whichever brings
// the last missing condition starts the handshake; dtls_started_, set under the lock, makes that
// happen once.
void DtlsSrtpTransport::MaybeStartDtls(bool path_proven) {
  std::vector<std::vector<uint8_t>> early;
  {
    std::lock_guard<std::mutex> lock(dtls_start_mutex_);
    if (dtls_started_ || !remote_set_ || !(path_proven || ice_->writable()))
      return;
    dtls_started_ = true;
    early.swap(early_dtls_packets_);
  }
  // Outside the lock, since starting sends datagrams and reports states through callbacks. The
  // held packets follow Start because DtlsTransport drops packets as long as it has no SSL object.
  dtls_->Start(role_);
  for (const std::vector<uint8_t>& packet : early)
    dtls_->HandleDtlsPacket(packet.data(), packet.size());
}

// Decides what happens to a DTLS packet that finds no handshake running. With no remote
// description set or being applied, a ClientHello starts us as server. Any other packet is kept,
// up to kMaxEarlyDtlsPackets; one beyond that is dropped, though the result is still true.
bool DtlsSrtpTransport::HoldIfDtlsNotStarted(const uint8_t* data, size_t size) {
  std::vector<std::vector<uint8_t>> early;
  {
    std::lock_guard<std::mutex> lock(dtls_start_mutex_);
    if (dtls_started_)
      return false;
    if (remote_set_ || remote_arriving_ || !IsClientHello(data, size)) {
      // Checks can succeed before our side has the far end's description:
      // what it sends is kept for the handshake instead of waiting for a
      // resend.
      if (early_dtls_packets_.size() < kMaxEarlyDtlsPackets)
        early_dtls_packets_.emplace_back(data, data + size);
      return true;
    }
    // The far end is the DTLS client and its answer is still on the way:
    // the handshake runs now, and its certificate is checked against the
    // fingerprint when the answer comes.
    dtls_started_ = true;
    role_ = cricket::SslRole::kServer;
    early.swap(early_dtls_packets_);
  }
  dtls_->Start(cricket::SslRole::kServer);
  for (const std::vector<uint8_t>& packet : early)
    dtls_->HandleDtlsPacket(packet.data(), packet.size());
  // The hello itself was not queued: the caller passes it on, after the earlier packets.
  return false;
}

bool DtlsSrtpTransport::IsClientHello(const uint8_t* data, size_t size) {
  // A handshake record (RFC 6347 4.1) whose first message is a ClientHello.
  constexpr size_t kRecordHeaderSize = 13;
  constexpr uint8_t kHandshake = 22;
  constexpr uint8_t kClientHello = 1;
  // The message type follows the record header, so a match needs at least 14 bytes, with 22 at
  // index 0 and 1 at index 13.
  return size > kRecordHeaderSize && data[0] == kHandshake &&
         data[kRecordHeaderSize] == kClientHello;
}

void DtlsSrtpTransport::OnIceState(cricket::IceTransportState state) {
  MaybeStartDtls(false);
  ReportState();
}

void DtlsSrtpTransport::OnDtlsState(cricket::DtlsTransportState state) {
  // SRTP is set up before the report, so a listener told of kConnected can send at once if the
  // set-up worked.
  if (state == cricket::DtlsTransportState::kConnected && !SetUpSrtp()) {
    RTC_LOG(LS_ERROR) << "DtlsSrtpTransport: SRTP set-up failed";
  }
  ReportState();
}

bool DtlsSrtpTransport::SetUpSrtp() {
  cricket::SrtpKeys keys;
  if (!dtls_->GetSrtpKeys(&keys))
    return false;
  bool ok;
  {
    std::lock_guard<std::mutex> lock(send_mutex_);
    ok = send_session_.SetSend(keys.crypto_suite, keys.send_key.data(),
                               keys.send_key.size());
  }
  {
    std::lock_guard<std::mutex> lock(recv_mutex_);
    ok = ok && recv_session_.SetRecv(keys.crypto_suite, keys.recv_key.data(),
                                     keys.recv_key.size());
  }
  // Raised only after both sessions have their keys: the media paths test this flag and then use
  // the sessions.
  srtp_active_.store(ok);
  return ok;
}

void DtlsSrtpTransport::ReportState() {
  if (state_callback_)
    state_callback_(ice_->state(), dtls_->state());
}

// A sender report has 200 here. In RTP this byte is the marker bit and payload type: type 96 gives
// 96 or, with the marker, 224, both outside the range. Types 64..95 with the marker would be taken
// for RTCP.
bool DtlsSrtpTransport::IsRtcpPacket(const uint8_t* data, size_t size) {
  return size >= 2 && data[1] >= 192 && data[1] <= 223;
}

void DtlsSrtpTransport::OnIcePacket(const uint8_t* data, size_t size) {
  if (cricket::DtlsTransport::IsDtlsPacket(data, size)) {
    // The far end's hello can beat our own view of the pair as writable.
    MaybeStartDtls(true);
    if (HoldIfDtlsNotStarted(data, size))
      return;
    if (!dtls_->HandleDtlsPacket(data, size)) {
      std::lock_guard<std::mutex> lock(counters_mutex_);
      ++counters_.dropped.malformed_dtls;
    }
    return;
  }
  // The size limit also guards the copy into the fixed buffer below.
  if (!IsRtpOrRtcp(data, size) || size > kMaxPacketSize) {
    std::lock_guard<std::mutex> lock(counters_mutex_);
    ++counters_.dropped.not_demuxable;
    return;
  }
  if (!srtp_active_.load()) {
    std::lock_guard<std::mutex> lock(counters_mutex_);
    ++counters_.dropped.before_srtp;
    return;
  }
  const bool rtcp = IsRtcpPacket(data, size);
  uint8_t buffer[kMaxPacketSize];
  memcpy(buffer, data, size);
  int length = 0;
  bool ok;
  {
    std::lock_guard<std::mutex> lock(recv_mutex_);
    ok = rtcp ? recv_session_.UnprotectRtcp(buffer, static_cast<int>(size),
                                            &length)
              : recv_session_.UnprotectRtp(buffer, static_cast<int>(size),
                                           &length);
  }
  {
    std::lock_guard<std::mutex> lock(counters_mutex_);
    if (!ok) {
      ++counters_.dropped.unprotect_failed;
      return;
    }
    ++(rtcp ? counters_.rtcp_packets_received : counters_.rtp_packets_received);
    // Counts the protected size as it came from ICE; bytes_sent counts the same way.
    counters_.bytes_received += size;
  }
  const PacketCallback& callback = rtcp ? rtcp_callback_ : rtp_callback_;
  if (callback) {
    // Called with no lock held. The view points into the stack buffer, so a callback that needs
    // the packet later must copy it.
    callback(rtc::ArrayView<const uint8_t>(buffer, static_cast<size_t>(length)),
             rtc::TimeMicros());
  }
}

bool DtlsSrtpTransport::SendRtpPacket(rtc::ArrayView<const uint8_t> packet) {
  return SendProtected(packet, false);
}

bool DtlsSrtpTransport::SendRtcpPacket(rtc::ArrayView<const uint8_t> packet) {
  return SendProtected(packet, true);
}

bool DtlsSrtpTransport::SendProtected(rtc::ArrayView<const uint8_t> packet,
                                      bool rtcp) {
  if (!srtp_active_.load() || packet.empty() ||
      packet.size() + kMaxSrtpOverhead > kMaxPacketSize) {
    return false;
  }
  uint8_t buffer[kMaxPacketSize];
  memcpy(buffer, packet.data(), packet.size());
  int length = 0;
  bool ok;
  {
    std::lock_guard<std::mutex> lock(send_mutex_);
    ok =
        rtcp
            ? send_session_.ProtectRtcp(buffer, static_cast<int>(packet.size()),
                                        sizeof(buffer), &length)
            : send_session_.ProtectRtp(buffer, static_cast<int>(packet.size()),
                                       sizeof(buffer), &length);
  }
  // Anything but the full length, the -1 of an unusable path included, is a failure and leaves the
  // counters alone.
  if (!ok || ice_->SendPacket(buffer, static_cast<size_t>(length)) != length)
    return false;
  std::lock_guard<std::mutex> lock(counters_mutex_);
  ++(rtcp ? counters_.rtcp_packets_sent : counters_.rtp_packets_sent);
  counters_.bytes_sent += static_cast<uint64_t>(length);
  return true;
}

TransportCounters DtlsSrtpTransport::counters() const {
  std::lock_guard<std::mutex> lock(counters_mutex_);
  TransportCounters copy = counters_;
  return copy;
}

}  // namespace webrtc
