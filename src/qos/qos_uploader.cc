#include "src/qos/qos_uploader.h"

#include <httplib.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <utility>

#include "rtc_base/logging.h"
#include "src/common/tls_trust_store.h"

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

}  // namespace

QosUploader::QosUploader(const std::string& endpoint, std::string ca_file)
    : ca_file_(std::move(ca_file)) {
  SplitEndpoint(endpoint, &host_, &port_);
}

QosUploader::~QosUploader() = default;

QosUploadResult QosUploader::Post(const std::string& report) const {
  QosUploadResult result;
  httplib::SSLClient client(host_, port_);
  client.set_connection_timeout(kConnectTimeoutSeconds, 0);
  TlsTrustStore::Configure(&client, ca_file_);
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
