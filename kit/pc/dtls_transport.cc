/*
 * Runs one DTLS 1.2 association, checks the peer's certificate and derives the SRTP keys. OpenSSL
 * reads from a memory BIO filled by HandleDtlsPacket and writes through a BIO that only queues.
 * Methods ending in Locked need mutex_ held; the datagrams and state changes they collect are
 * taken out as an Outbox and delivered after unlocking. A timer on its own queue drives handshake
 * resends. The state becomes kConnected only when handshake, key export and certificate check have
 * all succeeded, whether the fingerprint comes before or after the handshake ends.
 */
#include "pc/dtls_transport.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <utility>

#include "pc/srtp_session.h"
#include "rtc_base/logging.h"

namespace cricket {
namespace {

constexpr int kDtlsMtu = 1200;
constexpr char kSrtpProfiles[] = "SRTP_AEAD_AES_128_GCM:SRTP_AES128_CM_SHA1_80";
constexpr char kSrtpExporterLabel[] = "EXTRACTOR-dtls_srtp";

// Stores "ab:cd" and "AB:CD" alike, because MaybeVerifyPeerLocked compares fingerprints as plain
// strings.
std::string NormalizeFingerprint(const std::string& text) {
  std::string out;
  for (char c : text)
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Handshake resends start at 100 ms and double up to 2 s: a first flight
// lost to a far end that was not quite ready costs little, and a real loss
// still backs off.
constexpr unsigned int kInitialRetransmitUs = 100000;
constexpr unsigned int kMaxRetransmitUs = 2000000;

// Gives 100, 200, 400, 800, 1600 and then 2000 ms. The test against half the limit comes before
// the doubling, so 1600 ms goes to the limit and not to 3200.
unsigned int NextRetransmitTimeout(SSL*, unsigned int previous_us) {
  if (previous_us == 0)
    return kInitialRetransmitUs;
  return previous_us >= kMaxRetransmitUs / 2 ? kMaxRetransmitUs
                                             : previous_us * 2;
}

int AcceptAnyCertificate(int, X509_STORE_CTX*) {
  // The certificate is self-signed; it is checked against the announced
  // fingerprint once the handshake is done.
  return 1;
}

// Takes the oldest queued error and clears the rest of this thread's queue, since leftovers would
// mislead a later SSL_get_error.
std::string LastSslError() {
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0)
    return "no error text";
  char text[256];
  ERR_error_string_n(code, text, sizeof(text));
  return text;
}

}  // namespace

// The datagram BIO: every write OpenSSL makes is one record flight piece and
// goes out as one datagram.
struct DtlsBioMethods {
  static BIO_METHOD* Get() {
    static BIO_METHOD* method = [] {
      BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK,
                                   "zv_dtls_datagram");
      BIO_meth_set_write(m, &Write);
      BIO_meth_set_ctrl(m, &Ctrl);
      BIO_meth_set_create(m, &Create);
      return m;
    }();
    return method;
  }
  static int Create(BIO* bio) {
    BIO_set_init(bio, 1);
    return 1;
  }
  static int Write(BIO* bio, const char* data, int size) {
    auto* transport = static_cast<DtlsTransport*>(BIO_get_data(bio));
    if (!transport || size <= 0)
      return -1;
    // Sent once the transport's lock is released; a lost datagram is
    // retransmitted by the handshake timer.
    transport->QueueDatagramLocked(reinterpret_cast<const uint8_t*>(data),
                                   static_cast<size_t>(size));
    return size;
  }
  static long Ctrl(BIO*, int command, long, void*) {
    switch (command) {
      case BIO_CTRL_FLUSH:
        // A flush has nothing to do here, but an answer of 0 would make OpenSSL treat it as failed
        // and stop the handshake.
        return 1;
      case BIO_CTRL_DGRAM_QUERY_MTU:
        return kDtlsMtu;
      default:
        return 0;
    }
  }
};

DtlsTransport::DtlsTransport(
    rtc::scoped_refptr<rtc::RTCCertificate> certificate)
    : certificate_(std::move(certificate)),
      timer_queue_(std::make_unique<rtc::TaskQueue>("DtlsTimer")) {}

DtlsTransport::~DtlsTransport() {
  // Stops the timer before the SSL objects go.
  timer_queue_.reset();
  if (ssl_)
    SSL_free(ssl_);
  if (ctx_)
    SSL_CTX_free(ctx_);
}

void DtlsTransport::SetSendCallback(SendCallback callback) {
  send_callback_ = std::move(callback);
}

void DtlsTransport::SetStateCallback(StateCallback callback) {
  state_callback_ = std::move(callback);
}

bool DtlsTransport::SetRemoteFingerprint(const std::string& algorithm,
                                         const std::string& fingerprint) {
  std::string lower_algorithm = algorithm;
  std::transform(lower_algorithm.begin(), lower_algorithm.end(),
                 lower_algorithm.begin(), ::tolower);
  // A SHA-256 digest is 32 bytes: 64 hex digits and 31 colons make 95 characters.
  if (lower_algorithm != "sha-256" || fingerprint.size() != 95) {
    RTC_LOG(LS_WARNING) << "DtlsTransport: unsupported fingerprint "
                        << algorithm;
    return false;
  }
  Outbox outbox;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    remote_fingerprint_ = NormalizeFingerprint(fingerprint);
    MaybeVerifyPeerLocked();
    outbox = TakeOutboxLocked();
  }
  Deliver(std::move(outbox));
  return true;
}

void DtlsTransport::AcceptUnannouncedCertificate() {
  Outbox outbox;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    accept_unannounced_ = true;
    MaybeVerifyPeerLocked();
    outbox = TakeOutboxLocked();
  }
  Deliver(std::move(outbox));
}

bool DtlsTransport::SetUpSsl() {
  if (!certificate_)
    return false;
  ctx_ = SSL_CTX_new(DTLS_method());
  if (!ctx_)
    return false;
  SSL_CTX_set_min_proto_version(ctx_, DTLS1_2_VERSION);
  SSL_CTX_set_max_proto_version(ctx_, DTLS1_2_VERSION);
  // The SRTP call reports success with 0, the other two with 1.
  if (SSL_CTX_use_certificate(ctx_, certificate_->x509()) != 1 ||
      SSL_CTX_use_PrivateKey(ctx_, certificate_->key()) != 1 ||
      SSL_CTX_set_tlsext_use_srtp(ctx_, kSrtpProfiles) != 0) {
    return false;
  }
  // As server we must ask for a certificate and insist on it, or there would be nothing to take a
  // fingerprint of.
  SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT,
                     &AcceptAnyCertificate);
  SSL_CTX_set_cipher_list(ctx_,
                          "ECDHE-ECDSA-AES128-GCM-SHA256:"
                          "ECDHE-ECDSA-AES256-GCM-SHA384:"
                          "ECDHE-ECDSA-CHACHA20-POLY1305:"
                          "ECDHE-RSA-AES128-GCM-SHA256:"
                          "ECDHE-ECDSA-AES128-SHA:ECDHE-RSA-AES128-SHA");
  ssl_ = SSL_new(ctx_);
  if (!ssl_)
    return false;
  incoming_ = BIO_new(BIO_s_mem());
  BIO* outgoing = BIO_new(DtlsBioMethods::Get());
  if (!incoming_ || !outgoing) {
    BIO_free(incoming_);
    BIO_free(outgoing);
    incoming_ = nullptr;
    return false;
  }
  // An empty BIO then reads as "try again later", not as end of stream, and the handshake waits
  // for the next datagram.
  BIO_set_mem_eof_return(incoming_, -1);
  BIO_set_data(outgoing, this);
  // From here the SSL object owns both BIOs and SSL_free releases them; incoming_ is kept only to
  // write into.
  SSL_set_bio(ssl_, incoming_, outgoing);
  SSL_set_options(ssl_, SSL_OP_NO_QUERY_MTU);
  DTLS_set_link_mtu(ssl_, kDtlsMtu);
  DTLS_set_timer_cb(ssl_, &NextRetransmitTimeout);
  return true;
}

bool DtlsTransport::Start(SslRole role) {
  Outbox outbox;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ssl_ || state_.load() != DtlsTransportState::kNew)
      return false;
    if (!SetUpSsl()) {
      FailLocked("cannot set up OpenSSL");
    } else {
      if (role == SslRole::kClient)
        SSL_set_connect_state(ssl_);
      else
        SSL_set_accept_state(ssl_);
      SetStateLocked(DtlsTransportState::kConnecting);
      // The client sends the first flight. A server has nothing to do until HandleDtlsPacket
      // brings a hello.
      if (role == SslRole::kClient)
        ContinueHandshakeLocked();
    }
    outbox = TakeOutboxLocked();
  }
  Deliver(std::move(outbox));
  return state_.load() != DtlsTransportState::kFailed;
}

void DtlsTransport::Close() {
  Outbox outbox;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++timer_generation_;
    DtlsTransportState state = state_.load();
    if (state == DtlsTransportState::kClosed)
      return;
    // Queues a close_notify alert, delivered after unlocking. OpenSSL rejects a shutdown in the
    // middle of a handshake, so other states skip it.
    if (state == DtlsTransportState::kConnected && ssl_)
      SSL_shutdown(ssl_);
    SetStateLocked(DtlsTransportState::kClosed);
    outbox = TakeOutboxLocked();
  }
  Deliver(std::move(outbox));
}

bool DtlsTransport::IsDtlsPacket(const uint8_t* data, size_t size) {
  return size > 0 && data[0] >= 20 && data[0] <= 63;
}

// Walks the records of a datagram, which may hold several. The length is big-endian in bytes 11
// and 12: 0x01 0x2C is 300, so the next record starts 313 bytes on. The first check ensures a full
// header, which keeps the later subtraction from wrapping.
bool DtlsTransport::HasValidRecordFraming(const uint8_t* data, size_t size) {
  constexpr size_t kRecordHeaderSize = 13;
  size_t pos = 0;
  while (pos < size) {
    if (size - pos < kRecordHeaderSize || data[pos] < 20 || data[pos] > 63)
      return false;
    const size_t length =
        (static_cast<size_t>(data[pos + 11]) << 8) | data[pos + 12];
    if (size - pos - kRecordHeaderSize < length)
      return false;
    pos += kRecordHeaderSize + length;
  }
  return size > 0;
}

bool DtlsTransport::HandleDtlsPacket(const uint8_t* data, size_t size) {
  if (!HasValidRecordFraming(data, size)) {
    dropped_packets_.fetch_add(1);
    return false;
  }
  Outbox outbox;
  bool accepted = true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    DtlsTransportState state = state_.load();
    if (!ssl_ || (state != DtlsTransportState::kConnecting &&
                  state != DtlsTransportState::kConnected)) {
      dropped_packets_.fetch_add(1);
      return false;
    }
    // A memory BIO is a plain byte stream without datagram boundaries; the framing check above
    // lets only whole records into it.
    BIO_write(incoming_, data, static_cast<int>(size));
    // handshake_done_ decides, not the state: while the fingerprint is awaited the state is still
    // kConnecting, but late records must go to the read path.
    if (!handshake_done_)
      ContinueHandshakeLocked();
    else
      ReadApplicationDataLocked(&accepted);
    outbox = TakeOutboxLocked();
  }
  Deliver(std::move(outbox));
  return accepted;
}

void DtlsTransport::ReadApplicationDataLocked(bool* accepted) {
  // Application data is not used; this reads alerts and late handshake
  // retransmissions (which OpenSSL answers by resending its last flight).
  uint8_t buffer[2048];
  int read = SSL_read(ssl_, buffer, sizeof(buffer));
  if (read > 0)
    return;
  // SSL_ERROR_WANT_READ is the normal outcome, as no application data is expected. Other errors,
  // apart from the peer's close, cost only this packet and leave the state as it is.
  int error = SSL_get_error(ssl_, read);
  if (error == SSL_ERROR_ZERO_RETURN) {
    RTC_LOG(LS_INFO) << "DtlsTransport: remote closed the association";
    ++timer_generation_;
    SetStateLocked(DtlsTransportState::kClosed);
  } else if (error != SSL_ERROR_WANT_READ) {
    dropped_packets_.fetch_add(1);
    *accepted = false;
    ERR_clear_error();
  }
}

void DtlsTransport::ContinueHandshakeLocked() {
  int result = SSL_do_handshake(ssl_);
  if (result == 1) {
    FinishHandshakeLocked();
    return;
  }
  int error = SSL_get_error(ssl_, result);
  if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
    // A handshake step can start or change OpenSSL's resend timer, so ours is set again after
    // each.
    ScheduleTimeoutLocked();
    return;
  }
  FailLocked(LastSslError().c_str());
}

void DtlsTransport::ScheduleTimeoutLocked() {
  struct timeval timeout;
  if (DTLSv1_get_timeout(ssl_, &timeout) != 1)
    return;
  // Delayed tasks are not cancelled; raising the number makes older ones harmless. A task that
  // holds 5 returns at once when the counter has gone to 6.
  const uint64_t generation = ++timer_generation_;
  // Rounded up, since firing early would find OpenSSL's timer not yet expired: 1 s and 500100 us
  // give 1000 + 501 = 1501 ms.
  const int64_t delay_ms = std::max<int64_t>(
      1, timeout.tv_sec * 1000 + (timeout.tv_usec + 999) / 1000);
  timer_queue_->PostDelayedTask([this, generation] { OnTimer(generation); },
                                static_cast<uint32_t>(delay_ms));
}

void DtlsTransport::OnTimer(uint64_t generation) {
  Outbox outbox;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (generation != timer_generation_ || handshake_done_ ||
        state_.load() != DtlsTransportState::kConnecting) {
      return;
    }
    // Resends the last flight if its time is up; a negative result also comes when OpenSSL gives
    // up after too many timeouts.
    if (DTLSv1_handle_timeout(ssl_) < 0)
      FailLocked("handshake timed out");
    else
      ScheduleTimeoutLocked();
    outbox = TakeOutboxLocked();
  }
  Deliver(std::move(outbox));
}

void DtlsTransport::FinishHandshakeLocked() {
  ++timer_generation_;
  handshake_done_ = true;
  peer_fingerprint_ =
      rtc::RTCCertificate::FingerprintOf(SSL_get0_peer_certificate(ssl_));
  // The keys are exported before the peer is checked, but GetSrtpKeys holds them back until the
  // state is kConnected.
  if (!ExportSrtpKeysLocked())
    return;
  const SSL_CIPHER* cipher = SSL_get_current_cipher(ssl_);
  const char* name = cipher ? SSL_CIPHER_standard_name(cipher) : nullptr;
  cipher_suite_name_ = name ? name : "";
  if (remote_fingerprint_.empty() && !accept_unannounced_) {
    RTC_LOG(LS_INFO) << "DtlsTransport: handshake done before the remote "
                        "fingerprint is known; waiting for it";
  }
  MaybeVerifyPeerLocked();
}

// Called when the handshake ends and when the owner says how to check the peer; the later of the
// two gets past the first test. Requiring kConnecting makes the verdict final: a fingerprint set
// after connecting does not reopen it.
void DtlsTransport::MaybeVerifyPeerLocked() {
  if (!handshake_done_ ||
      (remote_fingerprint_.empty() && !accept_unannounced_) ||
      state_.load() != DtlsTransportState::kConnecting) {
    return;
  }
  const bool matches = remote_fingerprint_.empty()
                           ? accept_unannounced_
                           : peer_fingerprint_ == remote_fingerprint_;
  if (peer_fingerprint_.empty() || !matches) {
    FailLocked("remote certificate does not match the fingerprint");
    return;
  }
  RTC_LOG(LS_INFO) << "DtlsTransport: handshake done, SRTP profile "
                   << SrtpCryptoSuiteName(srtp_keys_.crypto_suite);
  SetStateLocked(DtlsTransportState::kConnected);
}

bool DtlsTransport::ExportSrtpKeysLocked() {
  SRTP_PROTECTION_PROFILE* profile = SSL_get_selected_srtp_profile(ssl_);
  int key_length = 0;
  int salt_length = 0;
  if (!profile || !GetSrtpKeyAndSaltLengths(static_cast<int>(profile->id),
                                            &key_length, &salt_length)) {
    FailLocked("no SRTP profile negotiated");
    return false;
  }
  // With a 16-byte key and a 14-byte salt this is 60 bytes: keys at 0 and 16, salts at 32 and 46.
  std::vector<uint8_t> material(2 * (key_length + salt_length));
  // The label is fixed by RFC 5764 and must be the same at both ends; its terminating zero is left
  // out.
  if (SSL_export_keying_material(
          ssl_, material.data(), material.size(), kSrtpExporterLabel,
          sizeof(kSrtpExporterLabel) - 1, nullptr, 0, 0) != 1) {
    FailLocked("cannot export the SRTP keys");
    return false;
  }
  // RFC 5764 4.2: client key, server key, client salt, server salt.
  const uint8_t* client_key = material.data();
  const uint8_t* server_key = client_key + key_length;
  const uint8_t* client_salt = server_key + key_length;
  const uint8_t* server_salt = client_salt + salt_length;
  std::vector<uint8_t> client(client_key, client_key + key_length);
  client.insert(client.end(), client_salt, client_salt + salt_length);
  std::vector<uint8_t> server(server_key, server_key + key_length);
  server.insert(server.end(), server_salt, server_salt + salt_length);
  // Each end sends with the key of its own DTLS role, so our send key is the far end's receive
  // key.
  const bool is_client = SSL_is_server(ssl_) == 0;
  srtp_keys_.crypto_suite = static_cast<int>(profile->id);
  srtp_keys_.send_key = is_client ? client : server;
  srtp_keys_.recv_key = is_client ? server : client;
  return true;
}

void DtlsTransport::FailLocked(const char* reason) {
  RTC_LOG(LS_ERROR) << "DtlsTransport: " << reason;
  ++timer_generation_;
  SetStateLocked(DtlsTransportState::kFailed);
}

void DtlsTransport::SetStateLocked(DtlsTransportState state) {
  // Setting the same state again reports nothing. state_ changes at once; the callback hears of it
  // in Deliver.
  if (state_.exchange(state) != state)
    pending_states_.push_back(state);
}

DtlsTransport::Outbox DtlsTransport::TakeOutboxLocked() {
  Outbox outbox;
  outbox.datagrams.swap(pending_datagrams_);
  outbox.states.swap(pending_states_);
  return outbox;
}

// Must run without mutex_: a state callback may call GetSrtpKeys, which takes that lock. Datagrams
// go first, so that the last handshake flight is handed over before the listener learns of
// kConnected and starts sending media.
void DtlsTransport::Deliver(Outbox outbox) {
  for (const std::vector<uint8_t>& datagram : outbox.datagrams) {
    if (send_callback_)
      send_callback_(datagram.data(), datagram.size());
  }
  if (!state_callback_)
    return;
  for (DtlsTransportState state : outbox.states)
    state_callback_(state);
}

bool DtlsTransport::GetSrtpKeys(SrtpKeys* keys) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (state_.load() != DtlsTransportState::kConnected)
    return false;
  *keys = srtp_keys_;
  return true;
}

std::string DtlsTransport::cipher_suite_name() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return state_.load() == DtlsTransportState::kConnected ? cipher_suite_name_
                                                         : std::string();
}

std::string DtlsTransport::srtp_profile_name() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return state_.load() == DtlsTransportState::kConnected
             ? SrtpCryptoSuiteName(srtp_keys_.crypto_suite)
             : std::string();
}

void DtlsTransport::QueueDatagramLocked(const uint8_t* data, size_t size) {
  // Copied, since OpenSSL lends the bytes only for the length of the write.
  pending_datagrams_.emplace_back(data, data + size);
}

}  // namespace cricket
