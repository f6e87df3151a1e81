/*
 * Creates or reloads a certificate authority with a P-256 key and issues TLS server certificates
 * signed by it, handing everything out as PEM text. Create and Load both end in a filled Keys
 * object, from which the constructor renders the CA's PEM strings. Create and
 * IssueServerCertificate share one path: NewCertificate builds an unsigned certificate,
 * AddExtension completes it, and X509_sign comes last because the signature covers all that went
 * before. OpenSSL failures come back as null, false or an empty string, not as exceptions.
 */
#include "tools/localroom/certificate_authority.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

namespace zelvo {
namespace localroom {

namespace {

// A long, so that the product with a day count is computed as the long X509_gmtime_adj takes: 3650
// days come to 315,360,000 seconds.
constexpr long kSecondsPerDay = 24 * 60 * 60;
constexpr int kCaDays = 3650;

// OpenSSL objects must go back through their own free functions. With these deleters in
// unique_ptr, each early return below releases whatever was built so far.
struct PkeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct X509Deleter {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct BioDeleter {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyDeleter>;
using X509Ptr = std::unique_ptr<X509, X509Deleter>;
using BioPtr = std::unique_ptr<BIO, BioDeleter>;

// Copies the bytes out, because the BIO owns the buffer and frees it with itself. The length is
// needed as the data has no terminating zero.
std::string BioText(BIO* bio) {
  char* data = nullptr;
  long length = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<size_t>(length));
}

// The null cipher and password arguments write the key unencrypted, so Load can read it back
// without a passphrase. Returns an empty string on failure.
std::string KeyPem(EVP_PKEY* key) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0,
                                       nullptr, nullptr) != 1) {
    return std::string();
  }
  return BioText(bio.get());
}

std::string CertPem(X509* cert) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1)
    return std::string();
  return BioText(bio.get());
}

bool RandomSerial(X509* cert) {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof(bytes)) != 1)
    return false;
  // The bytes are read most significant first, so this clears the top bit of the whole number: a
  // first byte of 0xFF becomes 0x7F, and the serial stays below 2^127.
  bytes[0] &= 0x7F;  // Positive.
  BIGNUM* number = BN_bin2bn(bytes, sizeof(bytes), nullptr);
  if (!number)
    return false;
  ASN1_INTEGER* serial = BN_to_ASN1_INTEGER(number, nullptr);
  BN_free(number);
  if (!serial)
    return false;
  // The certificate takes a copy of the serial, so ours is freed whether or not the call
  // succeeded.
  int ok = X509_set_serialNumber(cert, serial);
  ASN1_INTEGER_free(serial);
  return ok == 1;
}

// Builds an extension from OpenSSL's configuration-file syntax and appends it. The context
// supplies the certificates some values depend on: "hash" digests the public key of cert, and
// "keyid:always" copies the key identifier of issuer. The subject key must therefore be set before
// this is called.
bool AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension =
      X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (!extension)
    return false;
  int ok = X509_add_ext(cert, extension, -1);
  X509_EXTENSION_free(extension);
  return ok == 1;
}

// Fills in what CA and server certificates have in common: version, serial, validity, public key
// and subject name. The issuer, extensions and signature are left to the caller.
X509Ptr NewCertificate(EVP_PKEY* subject_key,
                       const std::string& common_name,
                       int days) {
  X509Ptr cert(X509_new());
  // Version numbers count from zero, so 2 means X.509 v3, which extensions require. Validity
  // starts an hour ago to tolerate a client whose clock runs slow, and ends the given days from
  // now, so 30 days gives a span of 30 days and one hour.
  if (!cert || X509_set_version(cert.get(), 2) != 1 ||
      !RandomSerial(cert.get()) ||
      !X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60 * 60) ||
      !X509_gmtime_adj(X509_getm_notAfter(cert.get()), days * kSecondsPerDay) ||
      X509_set_pubkey(cert.get(), subject_key) != 1) {
    return nullptr;
  }
  // This points into the certificate, so the entry added below changes it in place and the name
  // must not be freed here.
  X509_NAME* name = X509_get_subject_name(cert.get());
  if (X509_NAME_add_entry_by_txt(
          name, "CN", MBSTRING_UTF8,
          reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1,
          0) != 1) {
    return nullptr;
  }
  return cert;
}

// Only the parse result matters; the buffer is scratch space, sized for IPv6 so that either family
// fits.
bool IsIpAddress(const std::string& name) {
  unsigned char buffer[sizeof(in6_addr)];
  return inet_pton(AF_INET, name.c_str(), buffer) == 1 ||
         inet_pton(AF_INET6, name.c_str(), buffer) == 1;
}

}  // namespace

// The key and the certificate that carries its public half. Server certificates take their issuer
// name from the certificate and their signature from the key, so the two must match.
struct CertificateAuthority::Keys {
  PkeyPtr key;
  X509Ptr certificate;
};

CertificateAuthority::CertificateAuthority(std::unique_ptr<Keys> keys)
    : keys_(std::move(keys)) {
  // Reads through keys_ because the keys argument was emptied by the move.
  certificate_pem_ = CertPem(keys_->certificate.get());
  private_key_pem_ = KeyPem(keys_->key.get());
}

// Defined here, after Keys is complete, because destroying the unique_ptr to it needs the full
// type.
CertificateAuthority::~CertificateAuthority() = default;

std::unique_ptr<CertificateAuthority> CertificateAuthority::Create(
    const std::string& common_name) {
  auto keys = std::make_unique<Keys>();
  keys->key.reset(EVP_EC_gen("P-256"));
  if (!keys->key)
    return nullptr;
  keys->certificate = NewCertificate(keys->key.get(), common_name, kCaDays);
  if (!keys->certificate)
    return nullptr;
  X509* cert = keys->certificate.get();
  // The subject is its own issuer and its own key signs, which makes this a self-signed root. The
  // subject key identifier must be present, since server certificates refer to it. X509_sign
  // returns the signature's size, so 0 is the failure value.
  if (X509_set_issuer_name(cert, X509_get_subject_name(cert)) != 1 ||
      !AddExtension(cert, cert, NID_basic_constraints, "critical,CA:TRUE") ||
      !AddExtension(cert, cert, NID_key_usage,
                    "critical,keyCertSign,cRLSign") ||
      !AddExtension(cert, cert, NID_subject_key_identifier, "hash") ||
      X509_sign(cert, keys->key.get(), EVP_sha256()) == 0) {
    return nullptr;
  }
  return std::unique_ptr<CertificateAuthority>(
      new CertificateAuthority(std::move(keys)));
}

std::unique_ptr<CertificateAuthority> CertificateAuthority::Load(
    const std::string& certificate_pem,
    const std::string& private_key_pem) {
  auto keys = std::make_unique<Keys>();
  BioPtr cert_bio(BIO_new_mem_buf(certificate_pem.data(),
                                  static_cast<int>(certificate_pem.size())));
  BioPtr key_bio(BIO_new_mem_buf(private_key_pem.data(),
                                 static_cast<int>(private_key_pem.size())));
  if (!cert_bio || !key_bio)
    return nullptr;
  keys->certificate.reset(
      PEM_read_bio_X509(cert_bio.get(), nullptr, nullptr, nullptr));
  keys->key.reset(
      PEM_read_bio_PrivateKey(key_bio.get(), nullptr, nullptr, nullptr));
  // Both parts may parse and still not belong together, for example when one file was replaced.
  // Signing with such a key would give certificates that don't verify against the CA certificate.
  if (!keys->certificate || !keys->key ||
      X509_check_private_key(keys->certificate.get(), keys->key.get()) != 1) {
    return nullptr;
  }
  return std::unique_ptr<CertificateAuthority>(
      new CertificateAuthority(std::move(keys)));
}

// Makes a new key pair for each call. The first name becomes the common name and all names go into
// the subject alternative names; an empty list is refused. issued is written only after signing
// has succeeded.
bool CertificateAuthority::IssueServerCertificate(
    const std::vector<std::string>& names,
    int days,
    Issued* issued) const {
  if (names.empty())
    return false;
  PkeyPtr key(EVP_EC_gen("P-256"));
  if (!key)
    return false;
  X509Ptr cert = NewCertificate(key.get(), names.front(), days);
  if (!cert)
    return false;
  std::string alt_names;
  for (const std::string& name : names) {
    if (!alt_names.empty())
      alt_names += ",";
    alt_names += (IsIpAddress(name) ? "IP:" : "DNS:") + name;
  }
  X509* issuer = keys_->certificate.get();
  // The CA's subject becomes the issuer, and the signature below uses the CA's key, not the new
  // one. "keyid:always" fails if the CA certificate has no subject key identifier, so a loaded CA
  // needs one too.
  if (X509_set_issuer_name(cert.get(), X509_get_subject_name(issuer)) != 1 ||
      !AddExtension(cert.get(), issuer, NID_basic_constraints, "CA:FALSE") ||
      !AddExtension(cert.get(), issuer, NID_key_usage,
                    "critical,digitalSignature,keyEncipherment") ||
      !AddExtension(cert.get(), issuer, NID_ext_key_usage, "serverAuth") ||
      !AddExtension(cert.get(), issuer, NID_subject_alt_name, alt_names) ||
      !AddExtension(cert.get(), issuer, NID_authority_key_identifier,
                    "keyid:always") ||
      X509_sign(cert.get(), keys_->key.get(), EVP_sha256()) == 0) {
    return false;
  }
  issued->certificate_pem = CertPem(cert.get());
  issued->private_key_pem = KeyPem(key.get());
  return !issued->certificate_pem.empty() && !issued->private_key_pem.empty();
}

// Replaces the file's contents with text. Mode 0600 applies when open creates the file, limiting
// it to its owner, as private keys are written here too. Empty text gives an empty file and true.
bool CertificateAuthority::WriteFile(const std::string& path,
                                     const std::string& text) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0)
    return false;
  size_t done = 0;
  while (done < text.size()) {
    // write may accept only part of the data. If 600 of 1000 bytes go out, the next pass starts at
    // offset 600 with 400 left.
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) {
      close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // Some file systems report a failed write only on close, so its result counts as well.
  return close(fd) == 0;
}

}  // namespace localroom
}  // namespace zelvo
