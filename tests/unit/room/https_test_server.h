#ifndef TESTS_UNIT_ROOM_HTTPS_TEST_SERVER_H_
#define TESTS_UNIT_ROOM_HTTPS_TEST_SERVER_H_

#include <httplib.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/fixtures/tls_test_certs.h"

namespace zelvo {
namespace test {

// A loopback HTTPS server with a certificate of a throw-away CA, whose PEM
// file lives in a temporary folder while the server does.
class HttpsTestServer {
 public:
  explicit HttpsTestServer(const std::vector<std::string>& cert_hosts = {
                               "127.0.0.1"}) {
    certs_ = TlsTestCerts::Create(cert_hosts);
    char dir_template[] = "/tmp/zv-room-test-XXXXXX";
    dir_ = mkdtemp(dir_template);
    ca_file_ = certs_->WriteCaFile(dir_);
    server_ = std::make_unique<httplib::SSLServer>(certs_->server_cert(),
                                                   certs_->server_key());
    port_ = server_->bind_to_any_port("127.0.0.1");
  }
  ~HttpsTestServer() {
    server_->stop();
    if (thread_.joinable())
      thread_.join();
    unlink(ca_file_.c_str());
    rmdir(dir_.c_str());
  }

  httplib::SSLServer& server() { return *server_; }
  void Start() {
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // The socket already listens; requests made before the loop runs wait
    // in its backlog.
  }

  int port() const { return port_; }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  const std::string& ca_file() const { return ca_file_; }

 private:
  std::unique_ptr<TlsTestCerts> certs_;
  std::string dir_;
  std::string ca_file_;
  std::unique_ptr<httplib::SSLServer> server_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace test
}  // namespace zelvo

#endif  // TESTS_UNIT_ROOM_HTTPS_TEST_SERVER_H_
