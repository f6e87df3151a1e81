#ifndef PC_DTLS_TRANSPORT_H_
#define PC_DTLS_TRANSPORT_H_

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "api/scoped_refptr.h"
#include "rtc_base/rtc_certificate.h"
#include "rtc_base/task_queue.h"

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;
typedef struct bio_st BIO;

namespace cricket {

enum class DtlsTransportState {
  kNew,
  kConnecting,
  kConnected,
  kClosed,
  kFailed
};

enum class SslRole { kClient, kServer };

// Keys for SRTP that the handshake exported (RFC 5764): the profile and, for
// each direction, the master key followed by the master salt.
struct SrtpKeys {
  int crypto_suite = 0;
  std::vector<uint8_t> send_key;
  std::vector<uint8_t> recv_key;
};

// DTLS 1.2 over a datagram path, on OpenSSL. The owner feeds every received
// DTLS record in and sends what the transport hands to its send callback.
// The far end's certificate must match the fingerprint its description
// announced; nothing else about it is checked, as it is self-signed. The
// handshake may run before the fingerprint is known (a far end's hello can
// beat its description): it is then checked when it arrives, and the
// transport is connected only after that. Calls may come from any thread
// (they are serialised inside); datagrams are sent and callbacks run on the
// thread that caused them or on the "DtlsTimer" queue, outside the lock.
class DtlsTransport {
 public:
  using SendCallback = std::function<int(const uint8_t* data, size_t size)>;
  using StateCallback = std::function<void(DtlsTransportState state)>;

  explicit DtlsTransport(rtc::scoped_refptr<rtc::RTCCertificate> certificate);
  ~DtlsTransport();
  DtlsTransport(const DtlsTransport&) = delete;
  DtlsTransport& operator=(const DtlsTransport&) = delete;

  // Before Start.
  void SetSendCallback(SendCallback callback);
  void SetStateCallback(StateCallback callback);
  // Only "sha-256" is accepted; hex pairs in either case. Once the
  // handshake is done, checks the far end's certificate against it.
  bool SetRemoteFingerprint(const std::string& algorithm,
                            const std::string& fingerprint);
  // For a far end whose fingerprint no description ever announces (a media
  // server's subscribing connection, whose client sends no answer): its
  // certificate is still required, but any one is taken. Before Start.
  void AcceptUnannouncedCertificate();

  // Begins the handshake in the given role (the client sends first).
  bool Start(SslRole role);
  // Sends close_notify when connected, then stops retransmitting.
  void Close();

  // A datagram whose first byte is 20..63. Returns false when it was dropped
  // (broken framing, or no association to feed).
  bool HandleDtlsPacket(const uint8_t* data, size_t size);

  DtlsTransportState state() const { return state_.load(); }
  bool GetSrtpKeys(SrtpKeys* keys) const;
  // Of the connected association: the cipher suite's standard name
  // ("TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256") and the SRTP profile's
  // ("AEAD_AES_128_GCM"); empty before.
  std::string cipher_suite_name() const;
  std::string srtp_profile_name() const;
  const rtc::scoped_refptr<rtc::RTCCertificate>& certificate() const {
    return certificate_;
  }
  uint64_t dropped_packets() const { return dropped_packets_.load(); }

  // By the first byte (RFC 7983).
  static bool IsDtlsPacket(const uint8_t* data, size_t size);
  // Whole records only: each 13-byte header's length fits the datagram.
  static bool HasValidRecordFraming(const uint8_t* data, size_t size);

 private:
  friend struct DtlsBioMethods;

  // What a call leaves to do once the lock is released: datagrams to send,
  // then states to report.
  struct Outbox {
    std::vector<std::vector<uint8_t>> datagrams;
    std::vector<DtlsTransportState> states;
  };

  bool SetUpSsl();
  void ContinueHandshakeLocked();
  void ReadApplicationDataLocked(bool* accepted);
  void ScheduleTimeoutLocked();
  void OnTimer(uint64_t generation);
  void FinishHandshakeLocked();
  // Connected once the handshake is done and the fingerprint matches.
  void MaybeVerifyPeerLocked();
  bool ExportSrtpKeysLocked();
  void FailLocked(const char* reason);
  void SetStateLocked(DtlsTransportState state);
  Outbox TakeOutboxLocked();
  void Deliver(Outbox outbox);
  // From the BIO, inside OpenSSL calls made under the lock: queued.
  void QueueDatagramLocked(const uint8_t* data, size_t size);

  const rtc::scoped_refptr<rtc::RTCCertificate> certificate_;
  SendCallback send_callback_;
  StateCallback state_callback_;

  mutable std::mutex mutex_;
  std::vector<DtlsTransportState> pending_states_;
  std::vector<std::vector<uint8_t>> pending_datagrams_;
  bool handshake_done_ = false;
  std::string peer_fingerprint_;
  std::string cipher_suite_name_;
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
  BIO* incoming_ = nullptr;  // Owned by ssl_.
  std::string remote_fingerprint_;
  bool accept_unannounced_ = false;
  SrtpKeys srtp_keys_;
  uint64_t timer_generation_ = 0;
  std::atomic<DtlsTransportState> state_{DtlsTransportState::kNew};
  std::atomic<uint64_t> dropped_packets_{0};
  // Last member: destroyed first, so that no timer runs on a dying object.
  std::unique_ptr<rtc::TaskQueue> timer_queue_;
};

}  // namespace cricket

#endif  // PC_DTLS_TRANSPORT_H_
