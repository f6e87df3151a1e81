// The signalling session against the local room server's signalling server,
// over WSS on loopback.
#include <json/json.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "rtc_base/fake_clock.h"
#include "src/common/json_parse.h"
#include "src/signal/json_fields.h"
#include "src/signal/signal_error_codes.h"
#include "src/signal/signal_node.h"
#include "src/signal/signal_session.h"
#include "tests/unit/signal/recording_signal_listener.h"
#include "tools/localroom/certificate_authority.h"
#include "tools/localroom/signal_server.h"
#include "zvrtc/zv_tracks.h"

namespace zelvo {
namespace {

using localroom::CertificateAuthority;
using localroom::SignalServer;
using test::RecordingSignalListener;

// Limit for things expected to happen. Checks that something does not happen pass their own limits
// of 100 to 500 ms instead, so that a passing test does not sit through five seconds.
constexpr int kWaitMs = 5000;
// Compared with the thread name recorded for a listener call. It tells calls made by the session
// itself from those the tests expect on "WSSWorkThread", such as the connect info.
constexpr char kSessionThread[] = "SignalSessionChecker";

// A TCP port that accepts connections and never answers: attempts to it
// stay connecting until the transport's network timeout.
class SilentListener {
 public:
  // There is no accept() call: the kernel completes TCP handshakes from the listen backlog by
  // itself. A client therefore sees its connect succeed and then waits for a TLS reply that nobody
  // writes.
  SilentListener() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    // Zeroing the address leaves sin_port at 0, which makes bind() choose a free port, so test
    // programs running side by side do not compete for a fixed one.
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(fd_, 8);
    // bind() chose the port, so it has to be read back from the socket. It comes in network byte
    // order, hence the ntohs() below.
    socklen_t length = sizeof(address);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  // Closing the socket also ends the connections still waiting in its backlog, so a test that
  // needs attempts to hang must keep this object alive as long as they run.
  ~SilentListener() { close(fd_); }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Gives a port on which nothing listens, so a connect to it on loopback is refused quickly. That
// is the fast failure, in contrast to the hanging one of a SilentListener that is still alive.
int UnusedPort() {
  SilentListener listener;
  return listener.port();  // Closed again when `listener` goes.
}

// The request id differs from message to message, so it has to go before a message can be compared
// with a fixed expectation. The parse check is not fatal: on bad JSON the test is marked failed
// and the function still returns a value.
Json::Value WithoutRpcId(const std::string& json) {
  Json::Value value;
  EXPECT_TRUE(ParseJson(json, &value)) << json;
  // JsonCpp allows removeMember() only on an object or null, so an array or a plain value is
  // passed through unchanged and then fails the caller's comparison.
  if (value.isObject())
    value.removeMember("rpcid");
  return value;
}

// One CA for the whole program: the transport reads its settings, and so
// the CA file, once.
class TlsEnvironment : public ::testing::Environment {
 public:
  // Static so that fixtures can build file paths without the environment object. The path is
  // filled in by SetUp(), so it must not be used during static initialisation.
  static const std::string& dir() { return dir_; }

  // GoogleTest runs this once before the first test, so the files and the variable exist before
  // any server or session is created. A failed ASSERT here keeps the tests from running.
  void SetUp() override {
    // mkdtemp() overwrites the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/zvrtc-signal-XXXXXX";
    dir_ = mkdtemp(pattern);
    auto ca = CertificateAuthority::Create("zvrtc test CA");
    ASSERT_TRUE(ca);
    CertificateAuthority::Issued server;
    ASSERT_TRUE(
        ca->IssueServerCertificate({"localhost", "127.0.0.1"}, 1, &server));
    ASSERT_TRUE(CertificateAuthority::WriteFile(dir_ + "/ca.pem",
                                                ca->certificate_pem()));
    ASSERT_TRUE(CertificateAuthority::WriteFile(dir_ + "/server.pem",
                                                server.certificate_pem));
    ASSERT_TRUE(CertificateAuthority::WriteFile(dir_ + "/server.key",
                                                server.private_key_pem));
    // The last argument makes setenv() replace a value inherited from the shell, so the sessions
    // check the server against this run's CA and not another one.
    setenv("ZVRTC_CA_FILE", (dir_ + "/ca.pem").c_str(), 1);
  }
  // rmdir() removes only an empty directory, so the files go first. A file newly written in
  // SetUp() has to be added to this list or the directory stays behind.
  void TearDown() override {
    for (const char* name : {"ca.pem", "server.pem", "server.key"})
      unlink((dir_ + "/" + name).c_str());
    rmdir(dir_.c_str());
  }

 private:
  static std::string dir_;
};

// The environment below is registered during static initialisation, before the tests are run.
// GoogleTest takes ownership of it, hence the plain new with no matching delete.
std::string TlsEnvironment::dir_;
::testing::Environment* const kTlsEnvironment =
    ::testing::AddGlobalTestEnvironment(new TlsEnvironment);

// GoogleTest builds a new fixture for each test, so each one starts with its own server and an
// empty list of received commands. Sessions are locals of the test body and are gone before the
// server is destroyed.
class SignalSessionTest : public ::testing::Test {
 protected:
  // Static because it runs as a member initialiser, and because SecondJoinReachesTheNewNodes calls
  // it again for a second server.
  static std::unique_ptr<SignalServer> StartServer() {
    SignalServer::Options options;
    options.certificate_path = TlsEnvironment::dir() + "/server.pem";
    options.private_key_path = TlsEnvironment::dir() + "/server.key";
    // These sessions have no media stack: the publish and subscribe
    // answers are made up and connected at once.
    options.forward_media = false;
    auto server = std::make_unique<SignalServer>(options);
    EXPECT_TRUE(server->started());
    return server;
  }

  static std::shared_ptr<SignalNode> Node(int port,
                                          std::vector<std::string> ips = {
                                              "127.0.0.1"}) {
    return std::make_shared<SignalNode>(
        0, "wss://localhost:" + std::to_string(port) + "/signal", 1.0, ips);
  }

  // A session of `token` ("room:user") joined to `nodes`, signed in.
  std::unique_ptr<ISignalSession> SignIn(
      RecordingSignalListener* listener,
      const std::string& token,
      std::vector<std::shared_ptr<SignalNode>> nodes = {}) {
    // The session keeps using `listener` after this returns, so the listener must outlive it.
    // Tests get this by declaring the listener first, since locals are destroyed in reverse order.
    auto session = std::make_unique<ISignalSession>();
    session->SetListener(listener);
    // An empty list stands for the fixture's own server, so only tests about node choice need to
    // pass nodes.
    if (nodes.empty())
      nodes = {Node(server_->port())};
    // A result of 0 only means that joining has begun; the outcome arrives later through the
    // listener, hence the wait that follows. The third argument travels as "playerdata" and is
    // what other users of the room are shown, such as "data-room:bob".
    EXPECT_EQ(0, session->Join(nodes, token, "data-" + token, "caps"));
    // The field after the address is the sign-in result: 0 here, and a code such as 10004 when the
    // server refuses.
    EXPECT_TRUE(listener->WaitFor("OnJoinResponse(localhost/127.0.0.1|0|"))
        << ::testing::PrintToString(listener->texts());
    EXPECT_TRUE(session->IsAuthed());
    return session;
  }

  // Started while the fixture is constructed, ahead of the test body. In
  // SignalSessionHeartbeatTest, being a base class member also puts it ahead of the fake clock.
  std::unique_ptr<SignalServer> server_ = StartServer();
};

TEST_F(SignalSessionTest, JoinSignsInWithAuth) {
  RecordingSignalListener listener;
  auto session = SignIn(&listener, "room1:alice");

  SignalServer::Received auth;
  ASSERT_TRUE(server_->WaitForCommand("auth", "", kWaitMs, &auth));
  Json::Value message = WithoutRpcId(auth.json);
  // Comparing parsed values ignores the order of keys but still fails on an extra member. So this
  // also shows that a first sign-in carries neither "reconntoken" nor "msgsn".
  Json::Value expected;
  ASSERT_TRUE(ParseJson(
      "{\"agent\":\"Linux\",\"capsdp\":\"caps\",\"playerdata\":"
      "\"data-room1:alice\",\"privileges\":[\"publish\",\"subscribe\"],"
      "\"sdkversion\":\"5.0.0-75ce501\",\"supporttcc\":true,\"token\":"
      "\"room1:alice\"}",
      &expected));
  EXPECT_EQ(expected, message);
  // The parsed comparison cannot see the line feed that ends the frame, so the raw text is checked
  // for it.
  EXPECT_EQ('\n', auth.json.back());

  RecordingSignalListener::Call call;
  ASSERT_TRUE(listener.WaitFor("OnSignalConnected", kWaitMs, &call));
  EXPECT_EQ(kSessionThread, call.thread);
  ASSERT_TRUE(listener.WaitFor("OnJoinResponse", kWaitMs, &call));
  EXPECT_EQ(kSessionThread, call.thread);
  // The connect and handshake infos are reported from the transport's thread, unlike the two calls
  // above. A listener therefore has to cope with calls from two threads.
  ASSERT_TRUE(listener.WaitFor("OnConnectInfoResponse", kWaitMs, &call));
  EXPECT_EQ("WSSWorkThread", call.thread);
  EXPECT_NE(std::string::npos,
            call.text.find("|127.0.0.1|localhost/127.0.0.1|"));
  ASSERT_TRUE(listener.WaitFor("OnHandshakeInfoResponse", kWaitMs, &call));
  EXPECT_NE(std::string::npos, call.text.find("|true)"));

  EXPECT_EQ(0, session->Leave());
  // Leave() is visible to the server as a "disconnect" command from the user, not just as a closed
  // socket.
  EXPECT_TRUE(server_->WaitForCommand("disconnect", "alice", kWaitMs));
  EXPECT_FALSE(session->IsAuthed());

  // The left connection is no longer the session's: a reconnection has
  // nothing to reuse and signs in nowhere.
  EXPECT_FALSE(session->IsConnected());
  // The count is the index of the next frame. Passing it as the starting point keeps the wait
  // below from matching the sign-in already received at the start of the test.
  const size_t received = server_->received().size();
  session->Reconnect();
  EXPECT_FALSE(server_->WaitForCommand("auth", "", 500, nullptr, received));
}

TEST_F(SignalSessionTest, RefusedSignInAndRetry) {
  const int codes[] = {10004, 10012, 10052};
  for (int code : codes) {
    SCOPED_TRACE(code);
    // The server is shared by all rounds, so the code is set before each join; the previous round
    // left it at 0.
    server_->SetAuthCode(code);
    RecordingSignalListener listener;
    auto session = std::make_unique<ISignalSession>();
    session->SetListener(&listener);
    ASSERT_EQ(0, session->Join({Node(server_->port())}, "r:u", "", ""));
    ASSERT_TRUE(listener.WaitFor("OnJoinResponse(localhost/127.0.0.1|" +
                                 std::to_string(code) + "|auth refused|"));
    EXPECT_FALSE(session->IsAuthed());
    // A refusal ends the sign-in, not the connection. The socket stays usable, which is what lets
    // Reconnect() below try again.
    EXPECT_TRUE(session->IsConnected());

    // The room manager retries by reconnecting the same winner.
    server_->SetAuthCode(0);
    // Clearing before the action means the next wait can only be met by calls made after it. The
    // same order, clear, act, wait, is used throughout these tests.
    listener.Clear();
    EXPECT_EQ(0, session->Reconnect());
    ASSERT_TRUE(listener.WaitFor("OnJoinResponse(localhost/127.0.0.1|0|"))
        << ::testing::PrintToString(listener.texts());
    EXPECT_TRUE(session->IsAuthed());
  }
}

TEST_F(SignalSessionTest, FirstNodeDeadOrSlow) {
  // Declared outside the loop so that its port keeps accepting, and staying silent, for the whole
  // second round.
  SilentListener slow;
  // Two ways for the first node to be useless: a refused connection fails quickly, while a silent
  // one gives no result at all. In both, the session must reach the second node within the sign-in
  // wait.
  const int first_ports[] = {UnusedPort(), slow.port()};
  for (int first : first_ports) {
    SCOPED_TRACE(first);
    RecordingSignalListener listener;
    // The port in the token gives each round its own user name, so the rounds do not meet as the
    // same user on the shared server.
    auto session = SignIn(&listener, "r:u" + std::to_string(first),
                          {Node(first), Node(server_->port())});
    EXPECT_EQ(0, session->Leave());
  }
}

TEST_F(SignalSessionTest, EveryAttemptFailingIsReported) {
  RecordingSignalListener listener;
  // Declared after the listener it points to, so it is destroyed first and cannot call a listener
  // that is already gone.
  ISignalSession session;
  session.SetListener(&listener);
  ASSERT_EQ(
      0, session.Join({Node(UnusedPort()), Node(UnusedPort())}, "r:u", "", ""));
  RecordingSignalListener::Call call;
  ASSERT_TRUE(listener.WaitFor("OnDisconnectResponse(", kWaitMs, &call));
  // With no attempt left to win, the loss is reported straight from the transport's thread. A
  // heartbeat timeout, in contrast, is reported on the session thread.
  EXPECT_EQ("WSSWorkThread", call.thread);
  EXPECT_NE(std::string::npos, call.text.find("|1|"));
  EXPECT_FALSE(session.IsConnected());
}

TEST_F(SignalSessionTest, ReconnectsToTheAddressThatLastWorked) {
  RecordingSignalListener listener;
  auto node = Node(server_->port(), {"127.0.0.3", "127.0.0.1"});
  ISignalSession session;
  session.SetListener(&listener);
  ASSERT_EQ(0, session.Join({node}, "r:u", "", ""));
  // 127.0.0.3 has no server: the only attempt fails.
  ASSERT_TRUE(listener.WaitFor("OnDisconnectResponse("))
      << ::testing::PrintToString(listener.texts());
  listener.Clear();
  session.Reconnect();
  ASSERT_TRUE(listener.WaitFor("OnJoinResponse(localhost/127.0.0.1|0|"));

  // The server drops the connection; the reconnection goes back to the
  // address that worked and carries the reconnect token.
  listener.Clear();
  // Taken before the drop, so the wait for "auth" further down finds the sign-in of the
  // reconnection and not the earlier one.
  const size_t auth_count = server_->received().size();
  server_->DropConnections();
  ASSERT_TRUE(listener.WaitFor("OnDisconnectResponse("));
  // Losing the connection also ends the signed-in state, without a call to Leave().
  EXPECT_FALSE(session.IsAuthed());
  listener.Clear();
  session.Reconnect();
  ASSERT_TRUE(listener.WaitFor("OnJoinResponse(localhost/127.0.0.1|0|"));
  SignalServer::Received auth;
  ASSERT_TRUE(server_->WaitForCommand("auth", "", kWaitMs, &auth, auth_count));
  // The server chooses the token, so only its presence and sign can be checked.
  EXPECT_GT(JsonInt64(WithoutRpcId(auth.json), "reconntoken"), 0);
}

// The single node of a room's signalling URL keeps one backup attempt per
// address; each reconnection before any sign-in starts the next three,
// wrapping round the table.
TEST_F(SignalSessionTest, SingleNodeFallsBackToItsBackupsInTurn) {
  const std::string url =
      "wss://127.0.0.1:" + std::to_string(server_->port()) + "/signal";
  // Server addresses first: three without a server, then the working one.
  // Backups: ids 2 to 5 for them, 6 for connecting by the URL's host.
  auto node = std::make_shared<SignalNode>(
      1, url, 1.0,
      std::vector<std::string>{"127.0.0.3", "127.0.0.4", "127.0.0.5",
                               "127.0.0.1"});
  RecordingSignalListener listener;
  ISignalSession session;
  session.SetListener(&listener);
  ASSERT_EQ(0, session.Join({node}, "r:u", "", ""));
  // Only the main attempt runs, on the first address.
  ASSERT_TRUE(listener.WaitFor("OnDisconnectResponse(", kWaitMs));
  // Attempts 5 and 6 would both reach the server and sign in. An empty list therefore shows that
  // neither was started along with the main attempt.
  EXPECT_TRUE(server_->received().empty());

  // Backups 2, 3 and 4: all without a server.
  listener.Clear();
  session.Reconnect();
  ASSERT_TRUE(listener.WaitFor("OnDisconnectResponse(", kWaitMs))
      << ::testing::PrintToString(listener.texts());
  EXPECT_TRUE(server_->received().empty());
  EXPECT_FALSE(session.IsConnected());

  // Backups 5 and 6, then 2 again: the working address signs in.
  listener.Clear();
  session.Reconnect();
  // Attempt 5 dials the working address and attempt 6 reaches the same server through the URL's
  // host, so either may win. The expected text stops after the host to accept both.
  ASSERT_TRUE(listener.WaitFor("OnJoinResponse(127.0.0.1", kWaitMs))
      << ::testing::PrintToString(listener.texts());
  EXPECT_TRUE(session.IsAuthed());
}

// An attempt the session no longer holds (one of an earlier room, let go by
// a new Join) that reports late neither wins nor speaks for the attempts of
// the new room.
TEST_F(SignalSessionTest, AttemptOfAnEarlierJoinIsIgnored) {
  RecordingSignalListener listener;
  ISignalSession session;
  session.SetListener(&listener);
  // Built directly on the session with id 99, so it can report to the session while not being
  // among the attempts the session keeps. It is declared after the session and so destroyed before
  // it.
  ISignalSession::NetConnectContext stray(99, Node(server_->port()), &session);
  // Reported before the session has any attempt at all; it must not be taken for the failure of
  // the last one. The loop at the end checks that no disconnect was passed on.
  stray.OnDisconnected("gone", 1);
  ASSERT_EQ(0, session.Join({Node(server_->port())}, "r:u", "", ""));
  // Arrives while the real attempt may still be connecting. If it were accepted as the winner, the
  // session would sign in over a connection it does not hold.
  stray.OnConnected();
  ASSERT_TRUE(listener.WaitFor("OnJoinResponse(localhost/127.0.0.1|0|"))
      << ::testing::PrintToString(listener.texts());
  int connected = 0;
  for (const std::string& text : listener.texts()) {
    // rfind() with position 0 can match only at the very start, which makes it a test for a
    // prefix. Exactly one such call is expected, the one of the real attempt.
    connected += text.rfind("OnSignalConnected", 0) == 0 ? 1 : 0;
    EXPECT_NE(0u, text.rfind("OnDisconnectResponse", 0)) << text;
  }
  EXPECT_EQ(1, connected);
}

TEST_F(SignalSessionTest, SecondJoinReachesTheNewNodes) {
  RecordingSignalListener listener;
  auto session = SignIn(&listener, "r:u");
  // The numbers come out of order, 5 and then 3, so the test can tell "highest so far" from "last
  // seen". Waiting for "n", the second message, ensures that both have been handled before
  // leaving.
  server_->PushTo("u",
                  "on-messages={\"messages\":[{\"msgid\":\"m\","
                  "\"msgsn\":5},{\"msgid\":\"n\",\"msgsn\":3}]}");
  ASSERT_TRUE(listener.WaitFor("OnRecvMessageResponse(n/"));
  EXPECT_EQ(0, session->Leave());
  // A separate server has its own list of received commands, so the "auth" found there can only
  // come from the second join.
  auto other = StartServer();
  listener.Clear();
  ASSERT_EQ(0, session->Join({Node(other->port())}, "r2:u", "", ""));
  ASSERT_TRUE(listener.WaitFor("OnJoinResponse(localhost/127.0.0.1|0|"));
  SignalServer::Received auth;
  ASSERT_TRUE(other->WaitForCommand("auth", "", kWaitMs, &auth));
  // A new room: no reconnect token from the earlier one, but the highest
  // message number seen so far.
  Json::Value message = WithoutRpcId(auth.json);
  EXPECT_FALSE(message.isMember("reconntoken"));
  EXPECT_EQ(5, JsonInt(message, "msgsn"));
}

TEST_F(SignalSessionTest, ClientRoleShapesTheNextSignIn) {
  // Each role is paired with the "privileges" expected in the next sign-in; a null pointer means
  // that the member is absent. Role 0 comes last to show that the full list returns after it was
  // left out.
  const std::pair<int, const char*> roles[] = {
      {1, "[\"subscribe\"]"}, {2, nullptr}, {0, "[\"publish\",\"subscribe\"]"}};
  RecordingSignalListener listener;
  auto session = SignIn(&listener, "r:u");
  for (const auto& role : roles) {
    SCOPED_TRACE(role.first);
    session->SetClientRole(role.first);
    // The role change is answered by the server. Waiting for that answer keeps it from arriving
    // after the Clear() and mixing with the calls of the reconnection.
    ASSERT_TRUE(listener.WaitFor("OnSetClientRoleResponse("));
    listener.Clear();
    const size_t from = server_->received().size();
    session->Reconnect();
    ASSERT_TRUE(listener.WaitFor("OnJoinResponse(localhost/127.0.0.1|0|"));
    SignalServer::Received auth;
    ASSERT_TRUE(server_->WaitForCommand("auth", "", kWaitMs, &auth, from));
    Json::Value message = WithoutRpcId(auth.json);
    if (!role.second) {
      EXPECT_FALSE(message.isMember("privileges"));
    } else {
      Json::Value expected;
      ASSERT_TRUE(ParseJson(role.second, &expected));
      EXPECT_EQ(expected, message["privileges"]);
    }
    // Changing the role does not drop the token: this is still the same room, unlike the join in
    // SecondJoinReachesTheNewNodes.
    EXPECT_GT(JsonInt64(message, "reconntoken"), 0);
  }
}

// Each sender's frame as the server reads it, without its request id.
struct CommandCase {
  // Becomes the last part of the test's name, so it must be unique in the table and use only
  // letters, digits and underscores.
  const char* name;
  // Makes the one call under test on a signed-in session and returns its result, which has to be
  // 0.
  std::function<int(ISignalSession*)> send;
  const char* command;
  // Compared after parsing and without "rpcid", so neither the order of keys nor blanks matter
  // here; `compact` covers the layout.
  const char* json;
  // Whether the message carries a fresh "rpcid".
  bool has_rpcid = true;
  // Whether the text is the writer's compact form: keys in byte order, no
  // blanks, one line feed at the end.
  bool compact = true;
};

bool IsRequestId(const Json::Value& value) {
  // Checking the type first lets an absent member, which reads as null, give a plain false. After
  // that, "3f" passes, while "f" is too short and "3F" has an upper-case digit.
  if (!value.isString())
    return false;
  const std::string id = value.asString();
  return id.size() >= 2 && id.size() <= 16 &&
         id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The public track objects a live stream is given, reduced to their ids.
template <typename Interface>
class FakeLocalTrack : public Interface {
 public:
  explicit FakeLocalTrack(const std::string& id) : id_(id) {}
  // Returns a reference into the object, so a track must outlive every use of its id. The
  // functions below hand out static tracks for that reason.
  const std::string& GetTrackID() override { return id_; }
  const std::string& GetUserID() override { return id_; }
  const std::string& GetTag() override { return id_; }
  bool IsAudio() override { return false; }
  bool IsVideo() override { return false; }
  bool IsMuted() override { return false; }
  void SetMuted(bool) override {}

 private:
  std::string id_;
};

// The empty overrides are there to make the interface's pure functions concrete; the tests use the
// track for its id and do not play or alter video.
class FakeVideoTrack : public FakeLocalTrack<ZVLocalVideoTrack> {
 public:
  using FakeLocalTrack::FakeLocalTrack;
  bool IsVideo() override { return true; }
  void SetVideoFrameListener(ZVVideoFrameListener*) override {}
  void Play(const ZVVideoRenderSetting&) override {}
  void SendSEI(const std::string&, const std::string&, int) override {}
  void StartCrop(int, int, int, int) override {}
  void StopCrop() override {}
  void StartScale(int, int) override {}
  void StopScale() override {}
};

// The audio counterpart of FakeVideoTrack: only the id and the kind carry information, and the
// other calls do nothing.
class FakeAudioTrack : public FakeLocalTrack<ZVLocalAudioTrack> {
 public:
  using FakeLocalTrack::FakeLocalTrack;
  bool IsAudio() override { return true; }
  void SetAudioFrameListener(ZVAudioFrameListener*) override {}
  void SetVolume(double) override {}
  float GetVolumeLevel() override { return 0; }
  void MixAudioWithSoundCard(bool, float) override {}
};

int StartLiveStream(ISignalSession* session,
                    ZVLocalVideoTrack* video,
                    ZVLocalAudioTrack* audio) {
  // The config holds plain pointers to the tracks, and either may be null to leave that medium
  // out. The null callback means that these cases check the sent frame and not the answer.
  ZVDirectLiveStreamingConfig config;
  config.stream_id = "live1";
  config.publish_url = "rtmp://cdn/live1";
  config.video_track = video;
  config.audio_track = audio;
  return session->StartLiveStreaming(config, nullptr);
}

// A function-local static lives until the program ends, so the pointer stays valid however long a
// session keeps it.
FakeVideoTrack* LiveVideo() {
  static FakeVideoTrack track("tv");
  return &track;
}

FakeVideoTrack* UnpublishedLiveVideo() {
  static FakeVideoTrack track("");
  return &track;
}

FakeAudioTrack* LiveAudio() {
  static FakeAudioTrack track("ta");
  return &track;
}

// Combines the server and SignIn() of the fixture with one table row. Each row runs as its own
// test with a fresh server, so the commands of one case cannot be taken for those of another.
class SignalSessionCommandTest
    : public SignalSessionTest,
      public ::testing::WithParamInterface<CommandCase> {};

// Returns the same static object on each call, with the fields below written again. Tests must not
// rely on a change they make to it.
ZVTrackInfo* VideoTrack() {
  static ZVTrackInfo track;
  track.track_id = "tv";
  track.local_id = "lv";
  track.kind = "video";
  track.tag = "cam";
  track.master = true;
  // Sent as "kbps" for video. AudioTrack() fills the audio field instead, so the expected 1000 and
  // 32 show that the right one is read for each kind.
  track.encode_bitrate_kbps = 1000;
  return &track;
}

ZVTrackInfo* AudioTrack() {
  static ZVTrackInfo track;
  track.track_id = "ta";
  track.local_id = "la";
  // The text is still sent as it stands, so the expected messages contain "Video" next to the
  // audio rate of 32.
  track.kind = "Video";  // not exactly "video": treated as audio
  track.tag = "mic";
  track.audio_bitrate_kbps = 32;
  return &track;
}

TEST_P(SignalSessionCommandTest, SendsCommandJson) {
  const CommandCase& c = GetParam();
  RecordingSignalListener listener;
  auto session = SignIn(&listener, "r:sender");
  // Taken after the sign-in, so only frames caused by the call under test are looked at.
  const size_t from = server_->received().size();
  EXPECT_EQ(0, c.send(session.get()));
  SignalServer::Received frame;
  ASSERT_TRUE(
      server_->WaitForCommand(c.command, "sender", kWaitMs, &frame, from));
  Json::Value expected;
  ASSERT_TRUE(ParseJson(c.json, &expected));
  EXPECT_EQ(expected, WithoutRpcId(frame.json)) << frame.json;
  Json::Value sent;
  ASSERT_TRUE(ParseJson(frame.json, &sent)) << frame.json;
  // Compares presence with the expected flag, so the test also fails when a command that should
  // carry no id has one.
  EXPECT_EQ(c.has_rpcid, sent.isMember("rpcid")) << frame.json;
  if (c.has_rpcid) {
    EXPECT_TRUE(IsRequestId(sent["rpcid"])) << frame.json;
  }
  if (c.compact) {
    // Writing the parsed message again gives the compact form. Equality with the raw text
    // therefore checks key order, blanks and the final line feed in one step.
    EXPECT_EQ(JsonCompact(sent), frame.json);
  }
}

// Rows that stop after the JSON keep both flags at true. The kick-out row has an id but its own
// layout, and the QoS row passes the caller's text on, so it has neither.
const CommandCase kCommandCases[] = {
    {"set_privileges",
     [](ISignalSession* s) {
       // The row supplies the 0 itself, because what is tested here is the frame that the role
       // change sends.
       s->SetClientRole(1);
       return 0;
     },
     "set-privileges", "{\"action\":\"\",\"privileges\":[\"subscribe\"]}"},
    {"close_publish_pc",
     [](ISignalSession* s) { return s->ClosePublishPC("pc1", nullptr); },
     "pubpc-close", "{\"pcid\":\"pc1\"}"},
    {"restart_publisher_pc",
     [](ISignalSession* s) { return s->RestartPublisherPC("pc1", nullptr); },
     "pubpc-restart", "{\"pcid\":\"pc1\"}"},
    {"create_publish_pc",
     [](ISignalSession* s) {
       // Publishing names each track by "localid", and the track_id set in the helpers is not
       // sent. Subscribing, further down, uses "trackid" instead.
       return s->CreatePublishPCWithTracks("v=0", {VideoTrack(), AudioTrack()},
                                           nullptr, "forceTcp");
     },
     "pubpc",
     "{\"policy\":\"forceTcp\",\"sdp\":\"v=0\",\"tracks\":[{\"kbps\":1000,"
     "\"kind\":\"video\",\"localid\":\"lv\",\"master\":true,\"tag\":\"cam\"},"
     "{\"kbps\":32,\"kind\":\"Video\",\"localid\":\"la\",\"master\":false,"
     "\"tag\":\"mic\"}]}"},
    {"publish_tracks",
     [](ISignalSession* s) {
       return s->PublishTracks("v=1", {AudioTrack()}, nullptr);
     },
     "pub-tracks",
     "{\"sdp\":\"v=1\",\"tracks\":[{\"kbps\":32,\"kind\":\"Video\","
     "\"localid\":\"la\",\"master\":false,\"tag\":\"mic\"}]}"},
    {"unpublish_empty",
     [](ISignalSession* s) { return s->UnPublishTracks({}, nullptr); },
     "unpub-tracks", "{\"tracks\":null}"},
    {"create_subscribe_pc",
     [](ISignalSession* s) {
       // Only the exact kind "video" gets a "profile"; the second track, with kind "Video", is
       // sent with its id alone.
       return s->CreateSubscribePCWithTracks({VideoTrack(), AudioTrack()},
                                             nullptr, "preferUdp");
     },
     "subpc",
     "{\"policy\":\"preferUdp\",\"tracks\":[{\"profile\":\"high\","
     "\"trackid\":\"tv\"},{\"trackid\":\"ta\"}]}"},
    {"close_subscribe_pc_empty_id",
     [](ISignalSession* s) { return s->CloseSubscribePC("", nullptr); },
     "subpc-close", "{\"pcid\":\"\"}"},
    {"restart_subscriber_pc",
     [](ISignalSession* s) { return s->RestartSubscriberPC("p", nullptr); },
     "subpc-restart", "{\"pcid\":\"p\"}"},
    {"subscribe_empty",
     [](ISignalSession* s) { return s->SubscribeTracks({}, nullptr); },
     "sub-tracks", "{\"tracks\":null}"},
    {"unsubscribe",
     [](ISignalSession* s) {
       return s->UnSubscribeTracks({"a", "b"}, nullptr);
     },
     "unsub-tracks", "{\"tracks\":[{\"trackid\":\"a\"},{\"trackid\":\"b\"}]}"},
    {"kickout", [](ISignalSession* s) { return s->KickoutUser("bad\"guy"); },
     "control", "{\"command\":\"kickplayer\",\"playerid\":\"bad\\\"guy\"}",
     true, false},
    {"mute_tracks",
     [](ISignalSession* s) {
       // One flag applies to the whole list but is written into each entry, so both "a" and "b"
       // carry "muted":true.
       return s->MuteTracks({"a", "b"}, true, nullptr);
     },
     "mute-tracks",
     "{\"tracks\":[{\"muted\":true,\"trackid\":\"a\"},{\"muted\":true,"
     "\"trackid\":\"b\"}]}"},
    {"create_merge",
     [](ISignalSession* s) {
       // Several settings change their name on the way: bitrate 800 becomes "kbps", min_bitrate
       // 100 "minRate" and max_bitrate 900 "maxRate", while stretch_mode 1 is sent as the text
       // "aspectFit".
       ZVTranscodingLiveStreamingConfig config;
       config.stream_id = "s1";
       config.publish_url = "rtmp://x";
       config.width = 640;
       config.height = 360;
       config.fps = 15;
       config.bitrate = 800;
       config.min_bitrate = 100;
       config.max_bitrate = 900;
       config.stretch_mode = 1;
       config.merge_background = {"bg", 0, 0, 0, 10};  // width 0: left out
       // The entry without a URL is dropped and the other kept. Its values 1, 2, 3, 4 arrive as x,
       // y, w and h, which is why four different numbers are used.
       config.watermarks = {{"", 1, 1, 5, 5}, {"wm", 1, 2, 3, 4}};
       return s->CreateMerge(config, nullptr);
     },
     "create-merge-job",
     "{\"fps\":15,\"height\":360,\"holdLastFrame\":false,\"id\":\"s1\","
     "\"kbps\":800,\"maxRate\":900,\"minRate\":100,\"publishUrl\":\"rtmp://"
     "x\",\"stretchMode\":\"aspectFit\",\"watermarks\":[{\"h\":4,\"url\":"
     "\"wm\",\"w\":3,\"x\":1,\"y\":2}],\"width\":640}"},
    {"update_merge_tracks",
     [](ISignalSession* s) {
       // Without a size, a track is sent as its id alone. With 320 by 180, the whole placement
       // follows, including x and y at 0, and stretch_mode 2 becomes "scaleToFit".
       ZVTranscodingLiveStreamingTrack bare;
       bare.track_id = "t0";
       ZVTranscodingLiveStreamingTrack placed;
       placed.track_id = "t1";
       placed.width = 320;
       placed.height = 180;
       placed.z = 1;
       placed.stretch_mode = 2;
       placed.support_sei = true;
       return s->UpdateMergeTracks("j", {bare, placed}, {"t2"});
     },
     "update-merge-tracks",
     "{\"add\":[{\"trackid\":\"t0\"},{\"h\":180,\"stretchMode\":\"scaleToFit\","
     "\"supportsei\":true,\"trackid\":\"t1\",\"w\":320,\"x\":0,\"y\":0,\"z\":"
     "1}],\"id\":\"j\",\"remove\":[{\"trackid\":\"t2\"}]}"},
    {"stop_merge", [](ISignalSession* s) { return s->StopMerge("j", 500); },
     "stop-merge", "{\"delayMillisecond\":500,\"id\":\"j\"}", false},
    {"custom_message_plain",
     [](ISignalSession* s) {
       // With no targets and no message id, both members are left out of the frame rather than
       // sent empty; the targeted case below shows them filled.
       return s->SendCustomMessage({}, "normal", "", "hello");
     },
     "send-message", "{\"text\":\"hello\",\"type\":\"normal\"}", false},
    {"custom_message_targeted",
     [](ISignalSession* s) {
       return s->SendCustomMessage({"u1", "u2"}, "normal", "m1", "hi");
     },
     "send-message",
     "{\"msgid\":\"m1\",\"target\":[\"u1\",\"u2\"],\"text\":\"hi\","
     "\"type\":\"normal\"}",
     false},
    {"qos_message",
     [](ISignalSession* s) { return s->SendQosMessage("{\"qos\":\"x\"}\n"); },
     "send-qos-message", "{\"qos\":\"x\"}", false, false},
    {"sub_profile",
     [](ISignalSession* s) { return s->UpdateSubscribeTracksProfile("t", 1); },
     "set-sub-profile",
     "{\"tracks\":[{\"profile\":\"medium\",\"trackid\":\"t\"}]}"},
    {"stop_live_streaming",
     [](ISignalSession* s) { return s->StopLiveStreaming("s", 0); },
     "stop-forward", "{\"delayMillisecond\":0,\"id\":\"s\"}"},
    {"start_live_streaming",
     [](ISignalSession* s) {
       return StartLiveStream(s, LiveVideo(), LiveAudio());
     },
     "create-forward-job",
     "{\"audioOnly\":false,\"id\":\"live1\",\"publishUrl\":\"rtmp://cdn/"
     "live1\",\"tracks\":[{\"trackid\":\"tv\"},{\"trackid\":\"ta\"}]}"},
    {"start_live_streaming_audio_only",
     [](ISignalSession* s) { return StartLiveStream(s, nullptr, LiveAudio()); },
     "create-forward-job",
     "{\"audioOnly\":true,\"id\":\"live1\",\"publishUrl\":\"rtmp://cdn/"
     "live1\",\"tracks\":[{\"trackid\":\"ta\"}]}"},
    {"start_live_streaming_video_without_id",
     [](ISignalSession* s) {
       // A video track is given but has no id to send, so the message has no "tracks" at all.
       // "audioOnly" is still false, as it depends on the track being given and not on its id.
       return StartLiveStream(s, UnpublishedLiveVideo(), nullptr);
     },
     "create-forward-job",
     "{\"audioOnly\":false,\"id\":\"live1\",\"publishUrl\":\"rtmp://cdn/"
     "live1\"}"},
    {"start_media_relay",
     [](ISignalSession* s) {
       // Both destinations name the room "d1". The message keys them by room, so the later one
       // replaces the earlier and only token "b" is sent.
       return s->StartMediaRelay({"src", "tk", "me"},
                                 {{"d1", "a", "me"}, {"d1", "b", "me"}});
     },
     "start-media-relay",
     "{\"destinationInfos\":{\"d1\":{\"playerId\":\"me\",\"roomName\":\"d1\","
     "\"token\":\"b\"}},\"sourceInfo\":{\"playerId\":\"me\",\"roomName\":"
     "\"src\",\"token\":\"tk\"}}"},
    {"stop_media_relay", [](ISignalSession* s) { return s->StopMediaRelay(); },
     "stop-media-relay", "{}"},
};

INSTANTIATE_TEST_SUITE_P(Senders,
                         SignalSessionCommandTest,
                         ::testing::ValuesIn(kCommandCases),
                         [](const ::testing::TestParamInfo<CommandCase>& i) {
                           // Gives readable names such as
                           // Senders/SignalSessionCommandTest.SendsCommandJson/kickout in place of
                           // a running index, so a single case can be picked with a filter.
                           return std::string(i.param.name);
                         });

// The server matches the kick-out request as text: member order, the blank
// after the second comma and no line feed.
TEST_F(SignalSessionTest, KickoutIsSentAsItsFixedText) {
  RecordingSignalListener listener;
  auto session = SignIn(&listener, "r:sender");
  const size_t from = server_->received().size();
  EXPECT_EQ(0, session->KickoutUser("bad\"guy"));
  SignalServer::Received frame;
  ASSERT_TRUE(
      server_->WaitForCommand("control", "sender", kWaitMs, &frame, from));
  // regex_match() has to cover the whole frame, so a trailing line feed would fail it. After C++
  // and regex escaping, the pattern asks for a backslash before the quote in the name, which shows
  // that the name is escaped as JSON.
  EXPECT_TRUE(std::regex_match(
      frame.json,
      std::regex("\\{\"rpcid\":\"[0-9a-f]{2,16}\",\"command\":\"kickplayer\", "
                 "\"playerid\":\"bad\\\\\"guy\"\\}")))
      << frame.json;
}

TEST_F(SignalSessionTest, LiveStreamWithoutTracksIsRefused) {
  RecordingSignalListener listener;
  auto session = SignIn(&listener, "r:sender");
  const size_t from = server_->received().size();
  bool called = false;
  ZVDirectLiveStreamingConfig config;
  config.stream_id = "live1";
  // The session refuses by itself with 10053 and reports this only through the result; the
  // callback must stay uncalled, as the last check confirms.
  EXPECT_EQ(10053, session->StartLiveStreaming(
                       config, [&](ISignalInterface::SignalEvent,
                                   const std::string&) { called = true; }));
  // Nothing was sent: the stop after it is the next frame the server reads.
  EXPECT_EQ(0, session->StopLiveStreaming("live1", 0));
  ASSERT_TRUE(server_->WaitForCommand("stop-forward", "sender", kWaitMs,
                                      nullptr, from));
  const std::vector<SignalServer::Received> received = server_->received();
  // Guards the index below. Frame `from` is the first one after the sign-in, so a forward job sent
  // in spite of the refusal would be found in that place.
  ASSERT_LT(from, received.size());
  EXPECT_EQ("stop-forward", received[from].command);
  EXPECT_FALSE(called);
}

TEST_F(SignalSessionTest, PushesReachListenersOnTheSessionThread) {
  RecordingSignalListener alice_listener;
  // Both users sign in to the same room on one server, so what alice does comes back to bob as a
  // push.
  auto alice = SignIn(&alice_listener, "room:alice");
  RecordingSignalListener bob_listener;
  auto bob = SignIn(&bob_listener, "room:bob");
  ASSERT_TRUE(alice_listener.WaitFor("OnUserJoinResponse(bob|data-room:bob)"));

  // Written by the callback and read by the test, which may be on different threads, hence the
  // atomic. -1 means no answer yet, -2 an answer with an error code, and any other value is the
  // event.
  std::atomic<int> mute_answer{-1};
  ASSERT_EQ(0, alice->CreatePublishPCWithTracks("v=0", {VideoTrack()}, nullptr,
                                                "forceUdp"));
  ASSERT_TRUE(alice_listener.WaitFor("OnCreatePublishPCWithTracksResponse("));
  ASSERT_TRUE(alice_listener.WaitFor("OnPublishPCConnectedResponse("));
  ASSERT_TRUE(bob_listener.WaitFor("OnRemoteAddTracksResponse("));
  EXPECT_EQ(0, alice->MuteTracks({"t"}, true,
                                 [&](ISignalInterface::SignalEvent event,
                                     const std::string& code) {
                                   mute_answer = code.empty() ? event : -2;
                                 }));
  ASSERT_TRUE(bob_listener.WaitFor("OnRemoteTrackMutedResponse(t|true)"));
  EXPECT_EQ(0, alice->SendCustomMessage({}, "normal", "m1", "hello"));
  ASSERT_TRUE(bob_listener.WaitFor("OnRecvMessageResponse(m1/alice/hello/"));
  // Pushed by the test directly, so bob is told of a reconnection while alice's own connection
  // stays untouched.
  server_->PushTo("bob", "on-player-reconnect={\"playerid\":\"alice\"}");
  ASSERT_TRUE(bob_listener.WaitFor("OnRemoteUserReconnectingResponse(alice)"));
  server_->PushTo("bob", "ping={}");
  ASSERT_TRUE(server_->WaitForCommand("pong", "bob", kWaitMs));
  // Destroying the session without a Leave() must still let the others in the room see the user
  // go.
  alice.reset();
  ASSERT_TRUE(bob_listener.WaitFor("OnUserLeaveResponse(alice)"));
  // Polls at most 100 times 10 ms, one second in all, and stops as soon as the answer is in.
  for (int i = 0; i < 100 && mute_answer == -1; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(ISignalInterface::kMuteTracks, mute_answer.load());

  // Checks all calls recorded for bob, not just those waited for. The two skipped kinds are the
  // ones made on the transport's thread.
  for (const auto& call : bob_listener.calls()) {
    if (call.text.rfind("OnConnectInfo", 0) == 0 ||
        call.text.rfind("OnHandshakeInfo", 0) == 0) {
      continue;
    }
    EXPECT_EQ(kSessionThread, call.thread) << call.text;
  }
}

// Server pushes, one per listener slot the main listener serves, each
// reaching its slot on the session thread.
TEST_F(SignalSessionTest, EveryPushReachesItsSlot) {
  // Each row pairs a raw frame, the command and its JSON joined by "=", with the listener text it
  // must produce. Some frames leave members out on purpose: with no "muteaudio", the result is
  // "x|true|false". The "disconnect" row must stay last because it signs the session out.
  const std::pair<const char*, const char*> pushes[] = {
      {"on-player-in={\"playerid\":\"x\",\"playerdata\":\"d\"}",
       "OnUserJoinResponse(x|d)"},
      {"on-player-out={\"playerid\":\"x\"}", "OnUserLeaveResponse(x)"},
      {"on-add-tracks={\"tracks\":[{\"trackid\":\"t\"}]}",
       "OnRemoteAddTracksResponse(t"},
      {"on-remove-tracks={\"tracks\":[{\"trackid\":\"t\"}]}",
       "OnRemoteRemoveTracksResponse(t)"},
      {"mute-tracks={\"tracks\":[{\"trackid\":\"t\",\"muted\":true}]}",
       "OnRemoteTrackMutedResponse(t|true)"},
      {"on-messages={\"messages\":[{\"msgid\":\"m\",\"text\":\"x\"}]}",
       "OnRecvMessageResponse(m//x/"},
      {"on-qos-messages={\"messages\":[]}", "OnRemoteStatisticsUpdated()"},
      {"on-merge-job-connected={\"id\":\"j\"}",
       "OnCreateMergeJobResponse(j|0|)"},
      {"on-job-connected={\"id\":\"f\"}", "OnCreateForwardJobResponse(f|0|)"},
      {"on-player-reconnect-in={\"playerid\":\"x\"}",
       "OnRemoteUserReconnectedResponse(x)"},
      {"on-player-reconnect={\"playerid\":\"x\"}",
       "OnRemoteUserReconnectingResponse(x)"},
      {"on-player-mute={\"playerid\":\"x\",\"mutevideo\":true}",
       "OnRemoteUserMuteResponse(x|true|false)"},
      {"on-media-relay-state={\"roomid\":\"r\",\"state\":3}",
       "OnMediaRelayStateChangedResponse(r|3)"},
      {"on-pubpc-restart-notify={\"pcid\":\"p\"}",
       "OnPublishPCRestartNotify(p)"},
      {"on-subpc-disconnected={\"pcid\":\"s\"}",
       "OnSubscribePCDisConnectedResponse(s)"},
      {"on-sub-profile-changed={\"trackid\":\"t\",\"profile\":\"low\"}",
       "OnSubscribeProfileChangedNotify(t|0)"},
      {"disconnect={\"code\":10010,\"error\":\"kicked\",\"kickedid\":\"u\"}",
       "OnRecvDisconnectResponse(10010|kicked|u)"},
  };
  RecordingSignalListener listener;
  auto session = SignIn(&listener, "r:u");
  for (const auto& push : pushes) {
    SCOPED_TRACE(push.first);
    // Pushes go out one at a time, each waited for before the next, so a failure points to a
    // single row.
    server_->PushTo("u", push.first);
    RecordingSignalListener::Call call;
    ASSERT_TRUE(listener.WaitFor(push.second, kWaitMs, &call));
    EXPECT_EQ(kSessionThread, call.thread);
  }
  // The server's "disconnect" signs the session out; the socket stays.
  EXPECT_FALSE(session->IsAuthed());
  EXPECT_TRUE(session->IsConnected());
}

TEST_F(SignalSessionTest, DelayedAndWithheldAnswers) {
  // Set before signing in, so the delay applies to that very answer. SignIn() has to succeed all
  // the same, 300 ms later.
  server_->SetAnswerDelay("auth-res", 300);
  RecordingSignalListener listener;
  auto session = SignIn(&listener, "r:u");
  // A negative delay withholds the answer altogether; setting it to 0 below brings immediate
  // answers back.
  server_->SetAnswerDelay("subpc-res", -1);
  ASSERT_EQ(0, session->CreateSubscribePCWithTracks({}, nullptr, "forceUdp"));
  // Makes sure that the request has reached the server, so the silence checked next comes from the
  // withheld answer and not from a slow request.
  ASSERT_TRUE(server_->WaitForCommand("subpc", "u", kWaitMs));
  EXPECT_FALSE(listener.WaitFor("OnCreateSubscribePCWithTracksResponse(", 300));
  server_->SetAnswerDelay("subpc-res", 0);
  // The unanswered request must not block this one: the same command is sent again and gets its
  // answer.
  ASSERT_EQ(0, session->CreateSubscribePCWithTracks({}, nullptr, "forceUdp"));
  EXPECT_TRUE(listener.WaitFor("OnCreateSubscribePCWithTracksResponse("));
}

TEST_F(SignalSessionTest, LeaveAndDestroyWhileAttemptsConnect) {
  SilentListener slow;
  // Three states to destroy in: attempts just started, after a Leave() that had nothing to sign
  // out of, and after a Reconnect() on top of the running attempts.
  for (int round = 0; round < 3; ++round) {
    RecordingSignalListener listener;
    auto session = std::make_unique<ISignalSession>();
    session->SetListener(&listener);
    ASSERT_EQ(0, session->Join({Node(slow.port()), Node(slow.port())}, "r:u",
                               "", ""));
    if (round == 1) {
      EXPECT_EQ(kSignalNotSignedIn, session->Leave());
    }
    if (round == 2)
      session->Reconnect();
    // Destruction ends both attempts while their TLS handshakes wait, and
    // no listener slot is called from its start.
    session.reset();
    for (const auto& text : listener.texts())
      EXPECT_NE(0u, text.rfind("OnSignalConnected", 0)) << text;
  }
}

// Heartbeat on a fake clock: the session thread's delayed messages follow
// it, so seconds of silence pass at once. Fake time moves only while the
// session waits for nothing from the server.
class SignalSessionHeartbeatTest : public SignalSessionTest {
 protected:
  // Moves only the fake clock. Waits on the server and the listener still take real time, so a
  // test can pass eight seconds of heartbeat and then wait briefly for its effects.
  void Advance(int ms) { clock_.AdvanceTimeMs(ms); }

  // Waits for the session's ping at or after `from`, then until the session
  // has read what the server sent after it: the server's pong goes out
  // before a frame pushed later, so once the session answers that push, the
  // pong was read too.
  void WaitForAnsweredPing(size_t from) {
    ASSERT_TRUE(server_->WaitForCommand("ping", "u", kWaitMs, nullptr, from));
    // Counted after the ping was seen, so a "pong" from an earlier round cannot satisfy the wait
    // below.
    const size_t after_ping = server_->received().size();
    server_->PushTo("u", "ping={}");
    ASSERT_TRUE(
        server_->WaitForCommand("pong", "u", kWaitMs, nullptr, after_ping));
  }

  // As a member of the derived fixture it is created after the server and destroyed before it.
  // Sessions are locals of the test, so they run on the fake clock from start to end.
  rtc::ScopedFakeClock clock_;
};

TEST_F(SignalSessionHeartbeatTest, QuietServerIsLost) {
  RecordingSignalListener listener;
  auto session = SignIn(&listener, "r:u");
  // Set only after the sign-in, which needs answers. The server still records what it receives, so
  // the ping can be observed although no pong follows.
  server_->SetQuiet(true);
  const size_t from = server_->received().size();
  Advance(6000);
  ASSERT_TRUE(server_->WaitForCommand("ping", "u", kWaitMs, nullptr, from));
  // At 6 seconds the ping is out but the connection still counts as alive. Another 3.5 seconds,
  // 9.5 in all, bring the timeout.
  EXPECT_FALSE(listener.WaitFor("OnDisconnectResponse(", 100));
  Advance(3500);
  RecordingSignalListener::Call call;
  ASSERT_TRUE(listener.WaitFor(
      "OnDisconnectResponse(Signal connection lost, ping pong timeout|-1|",
      kWaitMs, &call));
  EXPECT_EQ(kSessionThread, call.thread);
  EXPECT_FALSE(session->IsAuthed());
}

TEST_F(SignalSessionHeartbeatTest, AnsweredPingKeepsTheConnection) {
  RecordingSignalListener listener;
  auto session = SignIn(&listener, "r:u");
  // Three rounds of 8 seconds and one more second make 25, well past the 9.5 after which
  // QuietServerIsLost sees the connection given up.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const size_t from = server_->received().size();
    Advance(8000);
    // A ping went out and its pong cleared the mark.
    WaitForAnsweredPing(from);
  }
  // Moves past the last answered ping once more: if its pong had not been counted, the timeout
  // could now strike.
  Advance(1000);
  EXPECT_FALSE(listener.WaitFor("OnDisconnectResponse(", 100));
  EXPECT_TRUE(session->IsAuthed());
}

}  // namespace
}  // namespace zelvo
