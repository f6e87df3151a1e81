// Untrusted datagrams into the receive side of the DTLS-SRTP transport: the
// first-byte split, the record framing check and OpenSSL's handshake in the
// server role. Whatever arrives is dropped or consumed; nothing crashes.
#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "pc/dtls_srtp_transport.h"
#include "pc/dtls_transport.h"
#include "rtc_base/rtc_certificate.h"

namespace {

struct Targets {
  Targets()
      : certificate(rtc::RTCCertificate::Generate()),
        transport(Config(), certificate) {
    Restart();
  }

  static cricket::IceConfig Config() {
    cricket::IceConfig config;
    config.local_addresses = {"127.0.0.1"};
    return config;
  }

  // A handshake that failed takes nothing more: start a fresh one.
  void Restart() {
    dtls = std::make_unique<cricket::DtlsTransport>(certificate);
    dtls->SetSendCallback(
        [](const uint8_t*, size_t size) { return static_cast<int>(size); });
    dtls->SetRemoteFingerprint(certificate->fingerprint_algorithm(),
                               certificate->fingerprint());
    dtls->Start(cricket::SslRole::kServer);
  }

  rtc::scoped_refptr<rtc::RTCCertificate> certificate;
  webrtc::DtlsSrtpTransport transport;
  std::unique_ptr<cricket::DtlsTransport> dtls;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Targets* targets = new Targets();
  // Not started and without keys: every kind is refused and counted.
  targets->transport.OnIcePacket(data, size);
  if (cricket::DtlsTransport::IsDtlsPacket(data, size)) {
    targets->dtls->HandleDtlsPacket(data, size);
    if (targets->dtls->state() == cricket::DtlsTransportState::kFailed)
      targets->Restart();
  }
  return 0;
}
