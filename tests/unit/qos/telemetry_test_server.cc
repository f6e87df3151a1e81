/*
 * Runs an HTTPS server on its own thread and keeps a record of each report posted to it. The
 * handler asks the policy for a status, stores the request and wakes waiting tests before it fills
 * in the response. One mutex guards the policy and the record, which the server's threads share
 * with the test's thread.
 */
#include "tests/unit/qos/telemetry_test_server.h"

#include <httplib.h>

#include <chrono>

#include "tests/fixtures/tls_test_certs.h"

namespace zelvo {
namespace test {

TelemetryTestServer::TelemetryTestServer(const TlsTestCerts& certs)
    : server_(std::make_unique<httplib::SSLServer>(certs.server_cert(),
                                                   certs.server_key())),
      policy_([](size_t, const std::string&) { return 200; }) {
  // The server library un-gzips a body sent with "Content-Encoding: gzip"
  // (and refuses one that does not inflate); Content-Length still tells
  // the size on the wire.
  server_->Post("/v1/rtcevent", [this](const httplib::Request& req,
                                       httplib::Response& res) {
    Request request;
    request.content_type = req.get_header_value("Content-Type");
    request.content_encoding = req.get_header_value("Content-Encoding");
    // The leading zero makes a missing header read as 0 instead of making stoull throw; "0123"
    // still reads as 123.
    request.wire_length = static_cast<size_t>(
        std::stoull("0" + req.get_header_value("Content-Length")));
    request.body = req.body;
    int status;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The size before the push is the request's index, so the first gets 0. The policy runs
      // under the mutex and must not call this server's locking methods, which would deadlock.
      status = policy_(requests_.size(), request.body);
      requests_.push_back(std::move(request));
    }
    arrived_.notify_all();
    res.status = status;
    res.set_content(status == 200 ? "{\"code\":0}" : "refused",
                    status == 200 ? "application/json" : "text/plain");
  });
  port_ = server_->bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // Returning only once the loop runs ensures that the destructor's stop() meets a running server,
  // so join() can finish.
  while (!server_->is_running())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TelemetryTestServer::~TelemetryTestServer() {
  server_->stop();
  thread_.join();
}

void TelemetryTestServer::SetStatusPolicy(StatusPolicy policy) {
  std::lock_guard<std::mutex> lock(mutex_);
  policy_ = std::move(policy);
}

bool TelemetryTestServer::WaitForRequests(size_t count, int timeout_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate also counts requests that came before the call, so an early arrival isn't
  // missed.
  return arrived_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                           [&] { return requests_.size() >= count; });
}

std::vector<TelemetryTestServer::Request> TelemetryTestServer::requests()
    const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

}  // namespace test
}  // namespace zelvo
