#ifndef SRC_COMMON_TLS_TRUST_STORE_H_
#define SRC_COMMON_TLS_TRUST_STORE_H_

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <string>

namespace zelvo {

// The certificates every TLS client of the library trusts: the system's roots
// plus an extra CA file. Reading the system bundle costs tens of
// milliseconds, so each store is read once per process and shared by every
// connection (OpenSSL locks a store internally); it lives until the process
// ends. What its certificates compute lazily is computed before the store is
// handed out.
class TlsTrustStore {
 public:
  // The store for `ca_file` (empty: system roots only), read at first use.
  // Null only when OpenSSL cannot allocate one.
  static X509_STORE* Get(const std::string& ca_file);
  // The store of the ZVRTC_CA_FILE setting.
  static X509_STORE* GetDefault();

  // A new reference to Get(ca_file), for APIs that take ownership of the
  // store they are given (cpp-httplib's set_ca_cert_store).
  static X509_STORE* NewReference(const std::string& ca_file);

  // Makes `ctx` verify peers against Get(ca_file) without reading any file.
  static bool UseIn(SSL_CTX* ctx, const std::string& ca_file);

  // Makes a cpp-httplib client verify the chain and the host name against
  // Get(ca_file). cpp-httplib reads the whole system bundle into its store
  // before each connection unless it is given a folder of hashed roots: the
  // system's own folder adds nothing the shared store does not trust already.
  template <typename HttpsClient>
  static void Configure(HttpsClient* client, const std::string& ca_file) {
    client->enable_server_certificate_verification(true);
    client->set_ca_cert_store(NewReference(ca_file));
    client->set_ca_cert_path("", SystemRootFolder());
  }

  // The folder of hashed roots the stores look certificates up in, as
  // OpenSSL's default paths name it: SSL_CERT_DIR when set, else the
  // system's. cpp-httplib adds it to the store before each connection, which
  // changes nothing only while it is the folder the store has already.
  static const char* SystemRootFolder();
};

}  // namespace zelvo

#endif  // SRC_COMMON_TLS_TRUST_STORE_H_
