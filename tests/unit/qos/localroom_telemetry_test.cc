// The local room server's telemetry endpoint, fed by the real uploader.

#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "src/qos/qos_manager.h"
#include "tests/fixtures/tls_test_certs.h"
#include "tests/unit/qos/qos_test_util.h"
#include "tools/localroom/telemetry/telemetry_endpoint.h"

namespace zelvo {
namespace test {
namespace {

using localroom::TelemetryEndpoint;

// Polls every 10 ms, up to 1000 times, so it gives up after about ten seconds of sleeping; time
// spent in `done` comes on top. A condition that already holds returns without sleeping.
bool WaitFor(const std::function<bool()>& done) {
  for (int waited = 0; waited < 10000; waited += 10) {
    if (done())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(LocalroomTelemetryTest, StoresUploadsAndRefusesOnRequest) {
  std::unique_ptr<TlsTestCerts> certs = TlsTestCerts::Create({"127.0.0.1"});
  ASSERT_TRUE(certs);
  TelemetryEndpoint endpoint;
  httplib::SSLServer server(certs->server_cert(), certs->server_key());
  endpoint.Register(&server);
  // Binding comes before the serving thread starts, so the chosen port is known when the
  // uploader's endpoint is built from it.
  int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });

  TempDir dir;
  QosManager::Config config;
  config.endpoint = "127.0.0.1:" + std::to_string(port);
  // The uploader needs this file to verify the server's certificate, which is created for this
  // test.
  config.ca_file = certs->WriteCaFile(dir.path());
  config.cache_file = dir.File("zv_rtc_qos.log");
  // A short pause lets several retries fit into the limit of WaitFor.
  config.retry_pause_ms = 50;
  {
    // The inner scope destroys the manager while the server still runs and the directory with its
    // cache file still exists.
    QosManager manager(config);
    manager.ReportLeaveRoom(1);
    EXPECT_TRUE(WaitFor([&] { return endpoint.items().size() == 1; }));

    endpoint.SetRefusalStatus(503);
    manager.ReportLeaveRoom(2);
    // Waiting for two refusals shows that the uploader tried again after the first 503. Clearing
    // the status then lets the same event through.
    EXPECT_TRUE(WaitFor([&] { return endpoint.refused_count() >= 2; }));
    endpoint.SetRefusalStatus(0);
    EXPECT_TRUE(WaitFor([&] { return endpoint.items().size() == 2; }));
  }
  std::vector<Json::Value> items = endpoint.items();
  ASSERT_EQ(items.size(), 2u);
  // The second item is the event that was refused at first, so it was kept across the failures.
  // Its reason code arrives as text, not as a number.
  EXPECT_EQ(items[1]["event_name"].asString(), "LeaveRoom");
  EXPECT_EQ(items[1]["leave_reason_code"].asString(), "2");

  // Stopping the server makes listen_after_bind return; join would otherwise block, and destroying
  // a thread that is still joinable ends the process.
  server.stop();
  serving.join();
}

TEST(LocalroomTelemetryTest, ChecksWhatArrives) {
  // Bodies are plain text even in the gzip rows, so HandleUpload gets content that is already
  // unpacked and judges the encoding by its argument. A wrong content type gives 415, the other
  // refusals 400.
  const struct {
    const char* name;
    const char* content_type;
    const char* encoding;
    const char* body;
    int status;
  } cases[] = {
      {"report", "application/x-gzip", "gzip", "{\"items\":[{}]}\n", 200},
      {"empty report", "application/x-gzip", "gzip", "{\"items\":null}", 200},
      {"plain json", "application/json", "gzip", "{\"items\":[]}", 415},
      {"not compressed", "application/x-gzip", "", "{\"items\":[]}", 400},
      {"not json", "application/x-gzip", "gzip", "{\"items\":[", 400},
      {"items not a list", "application/x-gzip", "gzip", "{\"items\":3}", 400},
      {"not an object", "application/x-gzip", "gzip", "[1]", 400},
  };
  TelemetryEndpoint endpoint;
  size_t accepted = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(endpoint.HandleUpload(c.content_type, c.encoding, c.body),
              c.status);
    if (c.status == 200)
      ++accepted;
  }
  // Two of the seven rows are accepted, so five must be counted as refused.
  EXPECT_EQ(endpoint.reports().size(), accepted);
  EXPECT_EQ(endpoint.refused_count(), std::size(cases) - accepted);
}

}  // namespace
}  // namespace test
}  // namespace zelvo
