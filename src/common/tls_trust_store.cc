#include "src/common/tls_trust_store.h"

#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdlib.h>

#include <map>
#include <mutex>

#include "rtc_base/logging.h"
#include "src/common/settings.h"

namespace zelvo {
namespace {

// A certificate works out its extension data (key identifiers, purposes,
// fingerprint) on first use and keeps it. Doing it here, before the store is
// shared, leaves the threads that verify with it only reading: OpenSSL's lazy
// fill of that data raced between two connections that checked the same
// issuer at once.
void CacheCertificateData(X509_STORE* store) {
  STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(store);
  for (int i = 0; i < sk_X509_OBJECT_num(objects); ++i) {
    X509* certificate = X509_OBJECT_get0_X509(sk_X509_OBJECT_value(objects, i));
    if (certificate)
      X509_check_purpose(certificate, -1, 0);
  }
}

X509_STORE* ReadStore(const std::string& ca_file) {
  X509_STORE* store = X509_STORE_new();
  if (!store)
    return nullptr;
  // The bundle and the hashed folder, as OpenSSL's defaults; the folder
  // lookup is added here once so that later additions of the same folder
  // change nothing while other threads verify.
  X509_STORE_set_default_paths(store);
  if (!ca_file.empty() && X509_STORE_load_file(store, ca_file.c_str()) != 1) {
    RTC_LOG(LS_WARNING) << "zelvo::TlsTrustStore cannot read CA file "
                        << ca_file;
  }
  CacheCertificateData(store);
  return store;
}

}  // namespace

X509_STORE* TlsTrustStore::Get(const std::string& ca_file) {
  static std::mutex* mutex = new std::mutex();
  static auto* stores = new std::map<std::string, X509_STORE*>();
  std::lock_guard<std::mutex> lock(*mutex);
  X509_STORE*& store = (*stores)[ca_file];
  if (!store)
    store = ReadStore(ca_file);
  return store;
}

X509_STORE* TlsTrustStore::GetDefault() {
  return Get(Settings::Get().ca_file);
}

X509_STORE* TlsTrustStore::NewReference(const std::string& ca_file) {
  X509_STORE* store = Get(ca_file);
  if (!store || X509_STORE_up_ref(store) != 1)
    return nullptr;
  return store;
}

bool TlsTrustStore::UseIn(SSL_CTX* ctx, const std::string& ca_file) {
  X509_STORE* store = Get(ca_file);
  if (!store)
    return false;
  SSL_CTX_set1_cert_store(ctx, store);
  return true;
}

const char* TlsTrustStore::SystemRootFolder() {
  // Another folder would be appended to the lookup of a store that other
  // threads are verifying with, and OpenSSL reads that list without a lock.
  const char* from_environment = secure_getenv(X509_get_default_cert_dir_env());
  return from_environment ? from_environment : X509_get_default_cert_dir();
}

}  // namespace zelvo
