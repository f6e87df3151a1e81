#ifndef RTC_BASE_RTC_CERTIFICATE_H_
#define RTC_BASE_RTC_CERTIFICATE_H_

#include <stdint.h>

#include <string>

#include "api/scoped_refptr.h"
#include "rtc_base/ref_count.h"

// OpenSSL types, kept out of this header.
typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace rtc {

// A self-signed ECDSA P-256 certificate with its key, made for one peer
// connection's DTLS and announced by its SHA-256 fingerprint.
class RTCCertificate : public RefCountInterface {
 public:
  // Null when OpenSSL cannot make a key or certificate.
  static scoped_refptr<RTCCertificate> Generate();

  X509* x509() const { return x509_; }
  EVP_PKEY* key() const { return key_; }
  // "sha-256" and the digest as upper-case hex pairs joined by ':'.
  const std::string& fingerprint_algorithm() const { return algorithm_; }
  const std::string& fingerprint() const { return fingerprint_; }

  // The SHA-256 fingerprint of any certificate, in the same form.
  static std::string FingerprintOf(X509* certificate);

 protected:
  RTCCertificate(X509* x509, EVP_PKEY* key);
  ~RTCCertificate() override;

 private:
  X509* const x509_;
  EVP_PKEY* const key_;
  const std::string algorithm_ = "sha-256";
  const std::string fingerprint_;
};

}  // namespace rtc

#endif  // RTC_BASE_RTC_CERTIFICATE_H_
