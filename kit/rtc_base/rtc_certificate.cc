/*
 * Makes the certificate and key that one peer uses for DTLS. Generate creates a P-256 key, has
 * MakeSelfSigned build and sign a certificate around it, and hands both to an RTCCertificate. The
 * object owns the two OpenSSL pointers from then on and computes its fingerprint once, at
 * construction.
 */
#include "rtc_base/rtc_certificate.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include "rtc_base/logging.h"
#include "rtc_base/ref_counted_object.h"

namespace rtc {
namespace {

constexpr long kValiditySeconds = 30L * 24 * 60 * 60;
// Backdated a day so that a peer with a slow clock accepts it.
constexpr long kBackdateSeconds = 24L * 60 * 60;

// Each step runs only while ok still holds, so the first failure skips the rest and the single
// check at the end frees the certificate. The key stays the caller's in either case.
X509* MakeSelfSigned(EVP_PKEY* key) {
  X509* x509 = X509_new();
  if (!x509)
    return nullptr;
  // X.509 counts versions from zero, so 2 means version 3.
  bool ok = X509_set_version(x509, 2) == 1;
  uint64_t serial = 0;
  ok = ok && RAND_bytes(reinterpret_cast<unsigned char*>(&serial),
                        sizeof(serial)) == 1;
  // Clearing the top bit keeps the serial a positive number that fits eight bytes in DER.
  ok = ok && ASN1_INTEGER_set_uint64(X509_get_serialNumber(x509),
                                     serial & 0x7FFFFFFFFFFFFFFFull) == 1;
  ok = ok && X509_gmtime_adj(X509_getm_notBefore(x509), -kBackdateSeconds);
  ok = ok && X509_gmtime_adj(X509_getm_notAfter(x509), kValiditySeconds);
  ok = ok && X509_set_pubkey(x509, key) == 1;
  X509_NAME* name = X509_get_subject_name(x509);
  ok = ok &&
       X509_NAME_add_entry_by_txt(
           name, "CN", MBSTRING_ASC,
           reinterpret_cast<const unsigned char*>("WebRTC"), -1, -1, 0) == 1;
  // Issuer equal to subject is what makes the certificate self-signed.
  ok = ok && X509_set_issuer_name(x509, name) == 1;
  // Signing comes last because the signature covers every field set above; X509_sign returns the
  // signature's length, hence the test for more than zero.
  ok = ok && X509_sign(x509, key, EVP_sha256()) > 0;
  if (!ok) {
    X509_free(x509);
    return nullptr;
  }
  return x509;
}

}  // namespace

scoped_refptr<RTCCertificate> RTCCertificate::Generate() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (!key) {
    RTC_LOG(LS_ERROR) << "Failed to generate the ECDSA key";
    return nullptr;
  }
  X509* x509 = MakeSelfSigned(key);
  if (!x509) {
    RTC_LOG(LS_ERROR) << "Failed to make the DTLS certificate";
    // No RTCCertificate exists yet to own the key, so it is freed here.
    EVP_PKEY_free(key);
    return nullptr;
  }
  return new RefCountedObject<RTCCertificate>(x509, key);
}

// Returns an empty string for a null certificate or a failed digest. A SHA-256 digest has 32
// bytes, which gives 64 hex digits and 31 colons, 95 characters in all.
std::string RTCCertificate::FingerprintOf(X509* certificate) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!certificate ||
      X509_digest(certificate, EVP_sha256(), digest, &length) != 1) {
    return std::string();
  }
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    if (i > 0)
      text += ':';
    // High half first: the byte 0x3A becomes "3A".
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 0x0F];
  }
  return text;
}

RTCCertificate::RTCCertificate(X509* x509, EVP_PKEY* key)
    : x509_(x509), key_(key), fingerprint_(FingerprintOf(x509)) {}

RTCCertificate::~RTCCertificate() {
  X509_free(x509_);
  EVP_PKEY_free(key_);
}

}  // namespace rtc
