/*
 * These tests send reports over real TLS connections to a loopback server and check what arrives.
 * The fixture joins a throw-away certificate, the server and a scratch directory, and OnlineConfig
 * points a manager at them. Tests set the server's status policy before they create the manager,
 * then report, wait for requests and inspect the recorded bodies. The last two tests drive
 * QosUploader directly, without a manager or its queue.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "src/qos/qos_json.h"
#include "src/qos/qos_manager.h"
#include "src/qos/qos_uploader.h"
#include "tests/fixtures/tls_test_certs.h"
#include "tests/unit/qos/qos_test_util.h"
#include "tests/unit/qos/telemetry_test_server.h"

namespace zelvo {
namespace test {
namespace {

constexpr int kWaitMs = 10000;

// True once the manager's upload queue has drained.
bool WaitForEmptyQueue(const QosManager& manager) {
  // Polls every 10 ms, so the queue is checked up to 1000 times before the wait counts as failed.
  // Polling is needed because the server records a request before its answer reaches the manager,
  // so an arrived request doesn't yet mean an empty queue.
  for (int waited = 0; waited < kWaitMs; waited += 10) {
    if (manager.QueuedReportsForTesting().empty())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class QosUploadTest : public ::testing::Test {
 protected:
  QosUploadTest()
      : certs_(TlsTestCerts::Create({"localhost", "127.0.0.1"})),
        server_(*certs_),
        ca_file_(certs_->WriteCaFile(dir_.path())) {}

  QosManager::Config OnlineConfig() const {
    QosManager::Config config;
    config.endpoint = "127.0.0.1:" + std::to_string(server_.port());
    config.ca_file = ca_file_;
    config.cache_file = dir_.File("zv_rtc_qos.log");
    // Short enough that several retries fit easily within kWaitMs.
    config.retry_pause_ms = 50;
    return config;
  }

  // Members are initialised in declaration order: the server needs certs_, and ca_file_ needs both
  // dir_ and certs_, so keep these ahead of their users.
  TempDir dir_;
  std::unique_ptr<TlsTestCerts> certs_;
  TelemetryTestServer server_;
  std::string ca_file_;
};

TEST_F(QosUploadTest, PostsGzipCompressedReportWithTokensIntact) {
  QosManager manager(OnlineConfig());
  const std::string user_data(4000, 'u');
  manager.ReportJoinRoom("room-token-secret", user_data, 0, 1, 0);

  ASSERT_TRUE(server_.WaitForRequests(1, kWaitMs));
  TelemetryTestServer::Request request = server_.requests()[0];
  EXPECT_EQ(request.content_type, "application/x-gzip");
  EXPECT_EQ(request.content_encoding, "gzip");
  // The body holds the 4000 repeated characters, so the limit is at least 400 bytes; only a
  // compressed body can stay below it.
  EXPECT_LT(request.wire_length, request.body.size() / 10);
  Json::Value report = ParseOrDie(request.body);
  ASSERT_EQ(report["items"].size(), 1u);
  EXPECT_EQ(report["items"][0]["room_token"].asString(), "room-token-secret");
  EXPECT_EQ(report["items"][0]["user_data"].asString(), user_data);
  EXPECT_EQ(request.body.back(), '\n');
}

TEST_F(QosUploadTest, RefusedReportIsRetriedBeforeLaterReports) {
  // Requests 0 and 1 get 500 and later ones 200. Report 1 is thus sent three times before report 2
  // goes out, which makes four requests in all.
  server_.SetStatusPolicy(
      [](size_t n, const std::string&) { return n < 2 ? 500 : 200; });
  QosManager manager(OnlineConfig());
  manager.ReportLeaveRoom(1);
  manager.ReportLeaveRoom(2);

  ASSERT_TRUE(server_.WaitForRequests(4, kWaitMs));
  std::vector<std::string> reasons;
  for (const auto& request : server_.requests())
    reasons.push_back(
        ParseOrDie(request.body)["items"][0]["leave_reason_code"].asString());
  EXPECT_EQ(reasons, (std::vector<std::string>{"1", "1", "1", "2"}));
  EXPECT_TRUE(WaitForEmptyQueue(manager));
}

TEST_F(QosUploadTest, ReportRefusedTooOftenNoLongerBlocksTheQueue) {
  // The status depends on the body rather than the index, so report 7 is refused however often it
  // is sent, while report 8 is accepted at once.
  server_.SetStatusPolicy([](size_t, const std::string& body) {
    return body.find("\"leave_reason_code\":\"7\"") != std::string::npos ? 400
                                                                         : 200;
  });
  QosManager::Config config = OnlineConfig();
  config.max_refusals = 3;
  QosManager manager(config);
  // Has to exist before the reports are made, or the message about the dropped one could be
  // missed.
  LogCapture log("dropped a report");
  manager.ReportLeaveRoom(7);
  manager.ReportLeaveRoom(8);

  ASSERT_TRUE(server_.WaitForRequests(4, kWaitMs));
  std::vector<TelemetryTestServer::Request> requests = server_.requests();
  // Requests 0 to 2 are the three refused attempts at report 7, so index 3 must be the first
  // attempt at report 8.
  EXPECT_EQ(ParseOrDie(requests[3].body)["items"][0]["leave_reason_code"], "8");
  EXPECT_TRUE(WaitForEmptyQueue(manager));
  EXPECT_EQ(log.lines().size(), 1u);
}

TEST(QosUploaderTlsTest, VerifiesChainAndHostName) {
  // Each case changes one condition. The second keeps the CA trusted but issues the certificate
  // for another host than the one dialled; the third has the right address but an unknown issuer.
  const struct {
    const char* name;
    std::vector<std::string> cert_hosts;
    bool trust_test_ca;
    bool delivered;
    const char* error;  // Part of the failure's description.
  } cases[] = {
      {"trusted, matching address", {"127.0.0.1"}, true, true, ""},
      {"trusted, other host name",
       {"localhost"},
       true,
       false,
       "SSLServerVerification"},
      {"untrusted CA",
       {"127.0.0.1"},
       false,
       false,
       "unable to get local issuer certificate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::unique_ptr<TlsTestCerts> certs = TlsTestCerts::Create(c.cert_hosts);
    ASSERT_TRUE(certs);
    TelemetryTestServer server(*certs);
    QosUploader uploader(
        "127.0.0.1:" + std::to_string(server.port()),
        c.trust_test_ca ? certs->WriteCaFile(dir.path()) : std::string());
    QosUploadResult result = uploader.Post("{\"items\":null}\n");
    EXPECT_EQ(result.responded, c.delivered) << result.error;
    EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
    // A failed handshake must end before any HTTP request is sent, so the server has recorded
    // nothing.
    EXPECT_EQ(server.requests().size(), c.delivered ? 1u : 0u);
  }
}

// Covers the port's fallback to 443, both when it is absent and when it isn't a number, and the
// removal of brackets around an IPv6 address, whose own colons must not be taken for the port
// separator.
TEST(QosUploaderTest, ParsesEndpoint) {
  const struct {
    const char* endpoint;
    const char* host;
    int port;
  } cases[] = {
      {"qos.example.test", "qos.example.test", 443},
      {"127.0.0.1:8443", "127.0.0.1", 8443},
      {"[::1]:9443", "::1", 9443},
      {"[::1]", "::1", 443},
      {"host:notaport", "host", 443},
  };
  for (const auto& c : cases) {
    QosUploader uploader(c.endpoint, "");
    EXPECT_EQ(uploader.host(), c.host) << c.endpoint;
    EXPECT_EQ(uploader.port(), c.port) << c.endpoint;
  }
}

}  // namespace
}  // namespace test
}  // namespace zelvo
