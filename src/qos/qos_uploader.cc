#include "src/qos/qos_uploader.h"

#include <httplib.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <cstdlib>
#include <utility>

#include "rtc_base/logging.h"

namespace zelvo {

namespace {

constexpr time_t kConnectTimeoutSeconds = 3;

// Splits host[:port]; a port that is not a number in 1..65535 leaves the
// default.
void SplitEndpoint(const std::string& endpoint, std::string* host, int* port) {
  std::string port_text;
  if (!endpoint.empty() && endpoint[0] == '[') {
    size_t close = endpoint.find(']');
    *host = endpoint.substr(
        1, close == std::string::npos ? std::string::npos : close - 1);
    if (close != std::string::npos && close + 1 < endpoint.size() &&
        endpoint[close + 1] == ':')
      port_text = endpoint.substr(close + 2);
  } else {
    size_t colon = endpoint.rfind(':');
    *host = endpoint.substr(0, colon);
    if (colon != std::string::npos)
      port_text = endpoint.substr(colon + 1);
  }
  if (port_text.empty())
    return;
  char* end = nullptr;
  long value = std::strtol(port_text.c_str(), &end, 10);
  if (*end == '\0' && value > 0 && value <= 65535)
    *port = static_cast<int>(value);
  else
    RTC_LOG(LS_WARNING) << "zelvo::QosUploader::QosUploader bad port in "
                        << endpoint;
}

// The system's roots, plus the extra CA file when one is set.
X509_STORE* MakeTrustStore(const std::string& ca_file) {
  X509_STORE* store = X509_STORE_new();
  if (!store)
    return nullptr;
  X509_STORE_set_default_paths(store);
  if (!ca_file.empty() && X509_STORE_load_file(store, ca_file.c_str()) != 1) {
    RTC_LOG(LS_WARNING) << "zelvo::QosUploader::Post cannot load CA file "
                        << ca_file;
  }
  return store;
}

}  // namespace

QosUploader::QosUploader(const std::string& endpoint, std::string ca_file)
    : ca_file_(std::move(ca_file)) {
  SplitEndpoint(endpoint, &host_, &port_);
}

QosUploader::~QosUploader() {
  X509_STORE_free(trust_store_);
}

QosUploadResult QosUploader::Post(const std::string& report) const {
  std::call_once(trust_store_once_,
                 [this] { trust_store_ = MakeTrustStore(ca_file_); });
  QosUploadResult result;
  httplib::SSLClient client(host_, port_);
  client.set_connection_timeout(kConnectTimeoutSeconds, 0);
  client.enable_server_certificate_verification(true);
  // The client takes one reference.
  if (trust_store_ && X509_STORE_up_ref(trust_store_) == 1)
    client.set_ca_cert_store(trust_store_);
  client.set_compress(true);
  httplib::Result response = client.Post(kPath, report, kContentType);
  if (!response) {
    result.error = httplib::to_string(response.error());
    long verify = client.get_openssl_verify_result();
    if (verify != X509_V_OK)
      result.error += std::string(": ") + X509_verify_cert_error_string(verify);
    return result;
  }
  result.responded = true;
  result.status = response->status;
  result.body = response->body;
  return result;
}

}  // namespace zelvo
