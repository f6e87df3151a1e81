/*
 * Runs the WebSocket transport against a local TLS server and checks the events it reports. The
 * fixture issues certificates from two throwaway authorities, only one of which the transport is
 * told to trust, and each test picks the certificate the server presents. Events arrive through a
 * recording listener that keeps the full history under a lock, so tests wait for an event that
 * comes last and then compare the whole order. Covered are connecting, text in both directions,
 * closing from either side, failed attempts, reuse of a transport and attempts in parallel.
 */
#include "src/signal/websocket.h"

#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/unit/signal/wss_test_server.h"
#include "tools/localroom/certificate_authority.h"

namespace zelvo {
namespace {

using localroom::CertificateAuthority;
using test::WssTestServer;

// An upper bound only: the waits return as soon as their condition holds, so a generous value
// costs time only when a test fails.
constexpr int kWaitMs = 5000;

// The last connect and handshake reports. Several fields start at -1, so a reported 0 can be told
// apart from a report that never came; the failure test relies on this for handshake_ms.
struct ConnectReport {
  int dns_resolve_ms = 0;
  bool dns_resolved = false;
  std::string address;
  std::string node_info;
  int connect_ms = -1;
  bool connect_ok = false;
  int result_code = -1;
  std::string message;
  int handshake_ms = -1;
  bool handshake_ok = false;
};

// Stores the transport's callbacks as short texts such as connected or disconnected:75. The mutex
// guards all three stores, because the test reads and waits while callbacks may come in from
// another thread.
class RecordingListener : public NetInterface::NetListener {
 public:
  void OnConnected() override { Add("connected"); }
  void OnDisconnected(const std::string& reason, int code) override {
    Add("disconnected:" + std::to_string(code));
  }
  void OnRecvData(const char* data, int length) override {
    std::lock_guard<std::mutex> lock(lock_);
    // Copies the bytes by length, so the listener keeps nothing that points into the caller's
    // buffer.
    received_.emplace_back(data, length);
    events_.push_back("recv");
    changed_.notify_all();
  }
  void OnConnectInfo(int dns_resolve_ms,
                     bool dns_resolved,
                     std::string address,
                     const char* node_info,
                     int connect_ms,
                     bool connect_ok,
                     int result_code,
                     const std::string& message) override {
    {
      // The report is filled in before the event is added, so a test woken by the event sees a
      // complete report. The inner scope releases the lock first because Add takes the same mutex,
      // which is not recursive and would deadlock.
      std::lock_guard<std::mutex> lock(lock_);
      report_.dns_resolve_ms = dns_resolve_ms;
      report_.dns_resolved = dns_resolved;
      report_.address = address;
      report_.node_info = node_info;
      report_.connect_ms = connect_ms;
      report_.connect_ok = connect_ok;
      report_.result_code = result_code;
      report_.message = message;
    }
    Add("connect_info:" + std::to_string(result_code));
  }
  void OnHandshakeInfo(int handshake_ms, bool handshake_ok) override {
    {
      std::lock_guard<std::mutex> lock(lock_);
      report_.handshake_ms = handshake_ms;
      report_.handshake_ok = handshake_ok;
    }
    Add("handshake_info");
  }

  // Searches the whole history, so an event that came before the call counts, and a second
  // occurrence of the same event cannot be told from the first. A timeout of 0 only checks what
  // has already been recorded.
  bool WaitFor(const std::string& event, int timeout_ms = kWaitMs) {
    std::unique_lock<std::mutex> lock(lock_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
      for (const auto& e : events_) {
        if (e == event)
          return true;
      }
      return false;
    });
  }
  bool WaitForReceived(size_t count) {
    std::unique_lock<std::mutex> lock(lock_);
    return changed_.wait_for(lock, std::chrono::milliseconds(kWaitMs),
                             [&] { return received_.size() >= count; });
  }
  // Returns a copy made under the lock, so the caller can go through it while new events are being
  // added.
  std::vector<std::string> events() {
    std::lock_guard<std::mutex> lock(lock_);
    return events_;
  }
  std::vector<std::string> received() {
    std::lock_guard<std::mutex> lock(lock_);
    return received_;
  }
  ConnectReport report() {
    std::lock_guard<std::mutex> lock(lock_);
    return report_;
  }

 private:
  void Add(const std::string& event) {
    std::lock_guard<std::mutex> lock(lock_);
    events_.push_back(event);
    changed_.notify_all();
  }

  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
  std::vector<std::string> received_;
  ConnectReport report_;
};

// Binds to port 0 so that the system picks a free port, reads the number back and closes the
// socket. Nothing listens on that port afterwards, so a connection attempt is refused.
int UnusedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  socklen_t length = sizeof(address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// The trusted CA goes into the transport's settings before the first
// transport reads them; a second CA stands for an unknown issuer.
class CWebSocketTest : public ::testing::Test {
 protected:
  // Runs once per test suite, and the derived failure suite counts as one of its own, with its own
  // directory and authorities. It finishes before a fixture object, and with it transport_, is
  // constructed.
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/zvrtc-wss-XXXXXX";
    dir_ = new std::string(mkdtemp(pattern));
    auto trusted = CertificateAuthority::Create("zvrtc test CA");
    auto unknown = CertificateAuthority::Create("unknown CA");
    ASSERT_TRUE(trusted && unknown);
    CertificateAuthority::Issued good, stranger;
    ASSERT_TRUE(
        trusted->IssueServerCertificate({"localhost", "127.0.0.1"}, 1, &good));
    ASSERT_TRUE(unknown->IssueServerCertificate({"localhost"}, 1, &stranger));
    ASSERT_TRUE(CertificateAuthority::WriteFile(*dir_ + "/ca.pem",
                                                trusted->certificate_pem()));
    ASSERT_TRUE(CertificateAuthority::WriteFile(*dir_ + "/good.pem",
                                                good.certificate_pem));
    ASSERT_TRUE(CertificateAuthority::WriteFile(*dir_ + "/good.key",
                                                good.private_key_pem));
    ASSERT_TRUE(CertificateAuthority::WriteFile(*dir_ + "/stranger.pem",
                                                stranger.certificate_pem));
    ASSERT_TRUE(CertificateAuthority::WriteFile(*dir_ + "/stranger.key",
                                                stranger.private_key_pem));
    // The last argument makes setenv overwrite, so a later suite replaces the path set by an
    // earlier one.
    setenv("ZVRTC_CA_FILE", (*dir_ + "/ca.pem").c_str(), 1);
  }
  static void TearDownTestSuite() {
    // rmdir removes only an empty directory, so a file added in SetUpTestSuite has to be listed
    // here too.
    for (const char* name :
         {"ca.pem", "good.pem", "good.key", "stranger.pem", "stranger.key"}) {
      unlink((*dir_ + "/" + name).c_str());
    }
    rmdir(dir_->c_str());
    delete dir_;
  }

  std::unique_ptr<WssTestServer> StartServer(const std::string& name) {
    auto server = std::make_unique<WssTestServer>(*dir_ + "/" + name + ".pem",
                                                  *dir_ + "/" + name + ".key");
    EXPECT_TRUE(server->started());
    return server;
  }

  // An empty address leaves the url as the only source for the target. The 12 is an arbitrary
  // number that the first test expects to find again in the connect report.
  void Connect(const std::string& url, const std::string& address) {
    NetConnectParams params;
    params.url = url;
    params.address = address;
    params.dns_resolve_ms = 12;
    // The listener is set before Connect, so that no early event is lost.
    transport_.SetListener(&listener_);
    transport_.Connect(params);
  }

  static std::string* dir_;
  // Declared before transport_, so it is destroyed after it and stays valid while the transport
  // shuts down.
  RecordingListener listener_;
  CWebSocket transport_;
};

std::string* CWebSocketTest::dir_ = nullptr;

// The socket goes to the address, while the certificate check and the Host header use the name
// from the url. Both appear in the report's node_info, as localhost/127.0.0.1.
TEST_F(CWebSocketTest, ConnectsByAddressCheckingTheUrlHost) {
  auto server = StartServer("good");
  std::string url =
      "wss://localhost:" + std::to_string(server->port()) + "/room/abc";
  Connect(url, "127.0.0.1");
  // This is the last of the three events of a successful attempt, so the exact comparison below
  // cannot run too early.
  ASSERT_TRUE(listener_.WaitFor("connect_info:0"));
  EXPECT_TRUE(transport_.IsConnected());
  EXPECT_EQ((std::vector<std::string>{"connected", "handshake_info",
                                      "connect_info:0"}),
            listener_.events());

  ConnectReport report = listener_.report();
  EXPECT_TRUE(report.connect_ok);
  EXPECT_GE(report.connect_ms, 0);
  EXPECT_TRUE(report.handshake_ok);
  EXPECT_GE(report.handshake_ms, 0);
  EXPECT_EQ(12, report.dns_resolve_ms);
  EXPECT_TRUE(report.dns_resolved);
  EXPECT_EQ("127.0.0.1", report.address);
  EXPECT_EQ("localhost/127.0.0.1", report.node_info);
  EXPECT_EQ("", report.message);

  // The server notes the request once its side is established, which may
  // come after the client's.
  ASSERT_TRUE(server->WaitForConnections(1, kWaitMs));
  WssTestServer::Request request = server->last_request();
  EXPECT_EQ("/room/abc", request.path);
  // The Host header may carry a port. Without a colon, find returns npos and substr keeps the
  // whole string.
  EXPECT_EQ("localhost", request.host.substr(0, request.host.find(':')));
  EXPECT_EQ("lws-mirror-protocol", request.protocol);
  transport_.Disconnect();
}

TEST_F(CWebSocketTest, CarriesTextFramesBothWays) {
  auto server = StartServer("good");
  Connect("wss://localhost:" + std::to_string(server->port()) + "/x", "");
  // Queued while connecting, written after the handshake.
  EXPECT_EQ(0, transport_.SendData("auth={\"token\":\"secret\"}\n"));
  ASSERT_TRUE(listener_.WaitFor("connected"));
  const std::string large(1 << 20, 'L');
  EXPECT_EQ(0, transport_.SendData("ping={}"));
  EXPECT_EQ(0, transport_.SendData(large));
  std::vector<std::string> at_server = server->WaitForMessages(3, kWaitMs);
  ASSERT_EQ(3u, at_server.size());
  EXPECT_EQ("auth={\"token\":\"secret\"}\n", at_server[0]);
  EXPECT_EQ("ping={}", at_server[1]);
  EXPECT_EQ(large, at_server[2]);

  // Each message reaches the listener whole: one larger than the receive
  // buffer, and one sent in three fragments.
  const std::string big(3 * CWebSocket::kReceiveBufferBytes + 7, 'B');
  server->Send({"pong={}"});
  server->Send({big});
  server->Send({"on-messages={\"a\":", "1,\"b\":", "2}"});
  ASSERT_TRUE(listener_.WaitForReceived(3));
  std::vector<std::string> received = listener_.received();
  ASSERT_EQ(3u, received.size());
  EXPECT_EQ("pong={}", received[0]);
  EXPECT_EQ(big, received[1]);
  EXPECT_EQ("on-messages={\"a\":1,\"b\":2}", received[2]);
}

TEST_F(CWebSocketTest, ReportsServerClose) {
  auto server = StartServer("good");
  Connect("wss://localhost:" + std::to_string(server->port()) + "/x", "");
  ASSERT_TRUE(listener_.WaitFor("connected"));
  server->Close();
  // 75 is the code for losing a connection that had been established, here closed by the server
  // and in the reconnect test by the client. An attempt that never came up ends with 1.
  ASSERT_TRUE(listener_.WaitFor("disconnected:75"));
  EXPECT_FALSE(transport_.IsConnected());
  EXPECT_EQ(-1, transport_.SendData("late"));
  // The attempt was reported once, at the handshake.
  int reports = 0;
  for (const auto& e : listener_.events())
    reports += e.rfind("connect_info", 0) == 0 ? 1 : 0;
  EXPECT_EQ(1, reports);
}

// Failures that end the attempt with a report and a disconnect of code 1,
// and never a connected event.
struct FailureCase {
  const char* name;
  const char* server;  // Certificate the server presents; null: no server.
  const char* scheme_host;
  const char* address;
  // Separates the two layers: with a wrong name or an unknown issuer TCP connects and only the TLS
  // handshake fails, so connect_ok is true while handshake_ok is false.
  bool tcp_connects;
};

class CWebSocketFailureTest
    : public CWebSocketTest,
      public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CWebSocketFailureTest, ReportsFailedAttempt) {
  const FailureCase& c = GetParam();
  std::unique_ptr<WssTestServer> server;
  // Used as it is when the row has no server, and replaced by the server's port otherwise.
  int port = UnusedPort();
  if (c.server) {
    server = StartServer(c.server);
    port = server->port();
  }
  Connect(std::string(c.scheme_host) + ":" + std::to_string(port) + "/x",
          c.address);
  // The disconnect comes last in a failed attempt, so after this wait the list of events is
  // complete.
  ASSERT_TRUE(listener_.WaitFor("disconnected:1"));
  EXPECT_EQ((std::vector<std::string>{"handshake_info", "connect_info:1",
                                      "disconnected:1"}),
            listener_.events());
  ConnectReport report = listener_.report();
  EXPECT_FALSE(report.handshake_ok);
  EXPECT_EQ(0, report.handshake_ms);
  EXPECT_EQ(c.tcp_connects, report.connect_ok);
  EXPECT_FALSE(transport_.IsConnected());
  EXPECT_EQ(-1, transport_.SendData("x"));
  if (server) {
    // The client gave up during or before the handshake, so the server must not count a
    // connection. As this waits for something not to happen, a passing case spends the full 200
    // ms.
    EXPECT_FALSE(server->WaitForConnections(1, 200));
  }
}

// The http_url row has a server listening and still expects no TCP connection, so the scheme has
// to be rejected before anything is dialled. Its neighbours wrong_host_name and untrusted_ca get
// through TCP and fail on the certificate.
const FailureCase kFailureCases[] = {
    {"connection_refused", nullptr, "wss://localhost", "127.0.0.1", false},
    {"wrong_host_name", "good", "wss://wrong.example.test", "127.0.0.1", true},
    {"untrusted_ca", "stranger", "wss://localhost", "127.0.0.1", true},
    {"http_url", "good", "https://localhost", "127.0.0.1", false},
    {"plain_http_url", nullptr, "http://localhost", "", false},
};

INSTANTIATE_TEST_SUITE_P(Failures,
                         CWebSocketFailureTest,
                         ::testing::ValuesIn(kFailureCases),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(CWebSocketTest, ReconnectsAndDisconnectsWithQueuedTexts) {
  auto server = StartServer("good");
  const std::string url =
      "wss://localhost:" + std::to_string(server->port()) + "/x";
  Connect(url, "127.0.0.1");
  ASSERT_TRUE(listener_.WaitFor("connected"));
  // Twenty texts are sent right before the disconnect, so some may still be queued when it
  // happens. The test does not ask whether they arrive, only that the disconnect works and the
  // transport stays usable.
  for (int i = 0; i < 20; ++i)
    transport_.SendData("frame " + std::to_string(i));
  transport_.Disconnect();
  EXPECT_FALSE(transport_.IsConnected());
  EXPECT_EQ(-1, transport_.SendData("after disconnect"));

  // The same transport connects again; the earlier attempt's close arrives
  // as a client close.
  EXPECT_TRUE(listener_.WaitFor("disconnected:75", 0));
  Connect(url, "127.0.0.1");
  // Waits on the server's count because the listener still holds the first attempt's connected
  // event, so waiting for that event would succeed at once.
  ASSERT_TRUE(server->WaitForConnections(2, kWaitMs));
  transport_.SendData("second");
  EXPECT_TRUE(server->WaitForMessage("second", kWaitMs));
}

// Transports connecting at the same time each complete their TLS
// handshake: making one's library context must not disturb the other's.
TEST_F(CWebSocketTest, ParallelAttemptsAllConnect) {
  auto server = StartServer("good");
  NetConnectParams params;
  params.url = "wss://localhost:" + std::to_string(server->port()) + "/x";
  params.address = "127.0.0.1";
  // Repeating the pair gives the two handshakes more chances to overlap in time, and the trace
  // names the round that failed.
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    // The listeners are declared before the transports and so outlive them at the end of each
    // round.
    RecordingListener first_listener, second_listener;
    CWebSocket first, second;
    first.SetListener(&first_listener);
    second.SetListener(&second_listener);
    first.Connect(params);
    second.Connect(params);
    EXPECT_TRUE(first_listener.WaitFor("connected"));
    EXPECT_TRUE(second_listener.WaitFor("connected"));
  }
}

// A transport that was never connected must still answer: sending fails with -1, while
// disconnecting counts as success and returns 0.
TEST(NetInterfaceTest, CreatesAndDestroysTransport) {
  NetInterface* transport = NetInterface::CreateWebSocketInterface();
  ASSERT_NE(nullptr, transport);
  EXPECT_FALSE(transport->IsConnected());
  EXPECT_EQ(-1, transport->SendData("x"));
  EXPECT_EQ(0, transport->Disconnect());
  NetInterface::DestoryWebSocketInterface(transport);
  // Destroying null must be accepted, so callers need no check of their own.
  NetInterface::DestoryWebSocketInterface(nullptr);
}

}  // namespace
}  // namespace zelvo
