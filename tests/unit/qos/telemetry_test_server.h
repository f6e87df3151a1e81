#ifndef TESTS_UNIT_QOS_TELEMETRY_TEST_SERVER_H_
#define TESTS_UNIT_QOS_TELEMETRY_TEST_SERVER_H_

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class SSLServer;
}

namespace zelvo {
namespace test {

class TlsTestCerts;

// A loopback HTTPS server standing in for the telemetry endpoint. It records
// every POST to "/v1/rtcevent" with its headers and its body un-gzipped, and
// answers with the status that the test chooses per request.
class TelemetryTestServer {
 public:
  struct Request {
    std::string content_type;
    std::string content_encoding;
    size_t wire_length = 0;  // The body's length on the wire.
    std::string body;        // Un-gzipped.
  };
  // Status for the request with index `n` (0 for the first).
  using StatusPolicy = std::function<int(size_t n, const std::string& body)>;

  // Serves with `certs`' server certificate on 127.0.0.1, on a free port.
  explicit TelemetryTestServer(const TlsTestCerts& certs);
  ~TelemetryTestServer();

  int port() const { return port_; }
  void SetStatusPolicy(StatusPolicy policy);

  // Waits up to `timeout_ms` until `count` requests have arrived.
  bool WaitForRequests(size_t count, int timeout_ms);
  std::vector<Request> requests() const;

 private:
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Request> requests_;
  StatusPolicy policy_;
};

}  // namespace test
}  // namespace zelvo

#endif  // TESTS_UNIT_QOS_TELEMETRY_TEST_SERVER_H_
