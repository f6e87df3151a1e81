/*
 * Connects IceTransport agents over real loopback sockets and checks connecting, sending,
 * restarting, loss of the far end and ice-lite. An Endpoint wraps each agent; its callbacks record
 * packets and states under a mutex and set events that the test thread waits on. The usual order
 * is Start on both agents, then Introduce to exchange credentials and candidates, then
 * WaitConnected on both before any data is sent. StunDroppingRelay can be put between two agents
 * to lose their checks while data still passes.
 */
#include "p2p/base/ice_transport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "rtc_base/event.h"

namespace cricket {
namespace {

// An upper bound, not a delay: a wait returns as soon as its event is set.
constexpr int kConnectTimeoutMs = 5000;

// One end of a loopback pair: records what arrives and the states it passes.
class Endpoint {
 public:
  // The callbacks are installed here, before a test can call Start, so no early packet or state
  // change is missed.
  explicit Endpoint(const IceConfig& config) : transport_(config) {
    transport_.SetPacketCallback([this](const uint8_t* data, size_t size) {
      std::lock_guard<std::mutex> lock(mutex_);
      // Copies the bytes, so nothing depends on the data pointer once the callback has returned.
      received_.emplace_back(reinterpret_cast<const char*>(data), size);
      received_event_.Set();
    });
    transport_.SetStateCallback([this](IceTransportState state) {
      std::lock_guard<std::mutex> lock(mutex_);
      states_.push_back(state);
      // Both states count as connected, so a test that waits for the event does not depend on
      // which of them comes first.
      if (state == IceTransportState::kConnected ||
          state == IceTransportState::kCompleted) {
        connected_event_.Set();
      }
      if (state == IceTransportState::kDisconnected)
        disconnected_event_.Set();
    });
  }

  // The transport's callbacks use the members below it: stop it first.
  ~Endpoint() { transport_.Stop(); }

  IceTransport& transport() { return transport_; }
  bool WaitConnected() { return connected_event_.Wait(kConnectTimeoutMs); }
  // Consent checks run every few seconds; losing them takes some.
  bool WaitDisconnected() { return disconnected_event_.Wait(20000); }
  bool WaitReceived() { return received_event_.Wait(kConnectTimeoutMs); }
  bool WaitReceivedFor(int ms) { return received_event_.Wait(ms); }
  // Returns a copy made under the lock, so the caller can walk through it while more packets
  // arrive.
  std::vector<std::string> received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }
  std::vector<IceTransportState> states() {
    std::lock_guard<std::mutex> lock(mutex_);
    return states_;
  }

 private:
  // Members are destroyed in reverse order, so this one goes last, after the mutex and events that
  // its callbacks use. Stopping it in the destructor body is what keeps a late callback from
  // touching them.
  IceTransport transport_;
  std::mutex mutex_;
  std::vector<std::string> received_;
  std::vector<IceTransportState> states_;
  // The first argument chooses manual reset. With false, a successful wait consumes the signal,
  // and several packets that arrive before a wait leave just one signal, so tests look at
  // received() for the count.
  rtc::Event connected_event_{false, false};
  rtc::Event received_event_{false, false};
  // Manual reset: once set it stays set, so a disconnection that came before the wait is still
  // seen.
  rtc::Event disconnected_event_{true, false};
};

IceConfig LoopbackConfig(IceRole role, bool udp, bool tcp) {
  IceConfig config;
  config.role = role;
  config.enable_udp = udp;
  config.enable_tcp = tcp;
  // Keeps the agents to loopback, so the candidates do not depend on the network interfaces of the
  // machine.
  config.local_addresses = {"127.0.0.1"};
  return config;
}

// Stands in for signalling, in one direction only: `to` learns the credentials and candidates of
// `from`. Tests call it once each way, after Start. It returns void because ASSERT_TRUE can only
// be used in such functions.
void Introduce(IceTransport& from, IceTransport& to) {
  ASSERT_TRUE(
      to.SetRemoteParameters(from.local_parameters(), from.local_candidates()));
}

// The protocols that both agents enable and the one their selected pair should use. The full-agent
// and the ice-lite suites share it.
struct PolicyCase {
  const char* name;
  bool udp;
  bool tcp;
  const char* expected_protocol;
};

class IceTransportPolicyTest : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(IceTransportPolicyTest, TwoAgentsConnectOnLoopbackAndCarryPackets) {
  const PolicyCase& policy = GetParam();
  Endpoint a(LoopbackConfig(IceRole::kControlling, policy.udp, policy.tcp));
  Endpoint b(LoopbackConfig(IceRole::kControlled, policy.udp, policy.tcp));
  ASSERT_TRUE(a.transport().Start());
  ASSERT_TRUE(b.transport().Start());

  for (const IceCandidateAddress& candidate :
       a.transport().local_candidates()) {
    EXPECT_EQ("127.0.0.1", candidate.address);
    // Looks up the switch that belongs to the candidate's protocol, so a tcp candidate from an
    // agent with tcp turned off compares false with true and fails.
    EXPECT_EQ(candidate.protocol == "tcp" ? policy.tcp : policy.udp, true)
        << candidate.protocol;
  }
  EXPECT_FALSE(a.transport().local_parameters().ufrag.empty());
  // No pair is selected yet, so sending fails with -1. The packet is not held back for later
  // either: b's list is expected to contain nothing but the ping.
  EXPECT_EQ(-1, a.transport().SendPacket(
                    reinterpret_cast<const uint8_t*>("early"), 5));

  Introduce(a.transport(), b.transport());
  Introduce(b.transport(), a.transport());
  ASSERT_TRUE(a.WaitConnected());
  ASSERT_TRUE(b.WaitConnected());
  // Reads the recorded history, not the present state, which has already moved on to connected.
  EXPECT_EQ(IceTransportState::kChecking, a.states().front());

  IceCandidateAddress local, remote;
  ASSERT_TRUE(a.transport().GetSelectedPair(&local, &remote));
  EXPECT_EQ(policy.expected_protocol, local.protocol);

  const std::string ping = "ping";
  const std::string pong = "pong";
  // SendPacket returns the number of bytes sent, here the 4 of "ping".
  ASSERT_EQ(4, a.transport().SendPacket(
                   reinterpret_cast<const uint8_t*>(ping.data()), ping.size()));
  ASSERT_TRUE(b.WaitReceived());
  ASSERT_EQ(4, b.transport().SendPacket(
                   reinterpret_cast<const uint8_t*>(pong.data()), pong.size()));
  ASSERT_TRUE(a.WaitReceived());
  // The whole list is compared, so a STUN message passed up as data would fail the test as well.
  EXPECT_EQ(std::vector<std::string>{ping}, b.received());
  EXPECT_EQ(std::vector<std::string>{pong}, a.received());

  // The Endpoint destructor stops the transport again, so Stop has to tolerate a second call.
  a.transport().Stop();
  EXPECT_EQ(IceTransportState::kClosed, a.transport().state());
  EXPECT_EQ(-1,
            a.transport().SendPacket(
                reinterpret_cast<const uint8_t*>(ping.data()), ping.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Policies,
    IceTransportPolicyTest,
    ::testing::Values(PolicyCase{"UdpOnly", true, false, "udp"},
                      PolicyCase{"TcpOnly", false, true, "tcp"},
                      PolicyCase{"PreferUdp", true, true, "udp"}),
    [](const ::testing::TestParamInfo<PolicyCase>& info) {
      // The name becomes part of the test's name, so gtest needs it to be unique in the table and
      // made of letters, digits and underscores.
      return std::string(info.param.name);
    });

TEST(IceTransportTest,
     SkipsUnusableRemoteCandidatesAndRefusesEmptyCredentials) {
  Endpoint a(LoopbackConfig(IceRole::kControlling, true, false));
  ASSERT_TRUE(a.transport().Start());
  // Refused as a whole, but without harm to the transport: the call with proper credentials below
  // is accepted.
  EXPECT_FALSE(a.transport().SetRemoteParameters({"", ""}, {}));
  // Each entry has one flaw: an address that does not parse, port 0, a port above 65535, tcp on an
  // agent with only UDP enabled, and a protocol the transport does not use. They are skipped one
  // by one, so the call still returns true and checking starts with no usable candidate.
  std::vector<IceCandidateAddress> candidates(5);
  candidates[0] = {"1", "udp", "not-an-address", 5000, 1, "host", ""};
  candidates[1] = {"2", "udp", "127.0.0.1", 0, 1, "host", ""};
  candidates[2] = {"3", "udp", "127.0.0.1", 70000, 1, "host", ""};
  candidates[3] = {"4", "tcp", "127.0.0.1", 5000, 1, "host", ""};
  candidates[4] = {"5", "sctp", "127.0.0.1", 5000, 1, "host", ""};
  EXPECT_TRUE(a.transport().SetRemoteParameters(
      {"ufrag", "passwordpassword1234"}, candidates));
  EXPECT_EQ(IceTransportState::kChecking, a.transport().state());
}

TEST(IceTransportTest, RestartMakesNewCredentialsAndKeepsThePair) {
  Endpoint a(LoopbackConfig(IceRole::kControlling, true, false));
  Endpoint b(LoopbackConfig(IceRole::kControlled, true, false));
  ASSERT_TRUE(a.transport().Start());
  ASSERT_TRUE(b.transport().Start());
  Introduce(a.transport(), b.transport());
  Introduce(b.transport(), a.transport());
  ASSERT_TRUE(a.WaitConnected());
  ASSERT_TRUE(b.WaitConnected());

  // A copy taken before the restart, since Restart replaces both the ufrag and the password.
  const IceParameters before = a.transport().local_parameters();
  ASSERT_TRUE(a.transport().Restart());
  const IceParameters after = a.transport().local_parameters();
  EXPECT_NE(before.ufrag, after.ufrag);
  EXPECT_NE(before.pwd, after.pwd);
  // The far end learns the new credentials with its next description.
  EXPECT_NE(IceTransportState::kDisconnected, a.transport().state());
  // Only a was restarted, so b gets new credentials here while a is handed the same ones as
  // before.
  Introduce(a.transport(), b.transport());
  Introduce(b.transport(), a.transport());
  const std::string data = "after restart";
  // Sends up to 100 times and waits at most 50 ms after each, about 5 seconds in all, because one
  // datagram may be lost while the new credentials take effect. The first arrival ends the loop.
  for (int i = 0; i < 100 && b.received().empty(); ++i) {
    a.transport().SendPacket(reinterpret_cast<const uint8_t*>(data.data()),
                             data.size());
    b.WaitReceivedFor(50);
  }
  ASSERT_FALSE(b.received().empty());
  EXPECT_EQ(data, b.received().front());
}

TEST(IceTransportTest, FarEndGoingAwayIsReportedAsDisconnected) {
  Endpoint a(LoopbackConfig(IceRole::kControlling, true, false));
  // Held by pointer so that the far end can be destroyed in the middle of the test.
  auto b = std::make_unique<Endpoint>(
      LoopbackConfig(IceRole::kControlled, true, false));
  ASSERT_TRUE(a.transport().Start());
  ASSERT_TRUE(b->transport().Start());
  Introduce(a.transport(), b->transport());
  Introduce(b->transport(), a.transport());
  ASSERT_TRUE(a.WaitConnected());
  // Destroying the endpoint stops its transport. The test tells a nothing, so a has to find out by
  // itself that nobody answers.
  b.reset();
  ASSERT_TRUE(a.WaitDisconnected());
  EXPECT_FALSE(a.transport().writable());
}

// A UDP relay between two agents on loopback that can lose every STUN
// message (checks and their answers) while the data goes through: each
// agent is told the relay's socket facing it as the other's candidate.
class StunDroppingRelay {
 public:
  // Both sockets are bound here, before Start, so their ports are known when candidates are
  // rewritten.
  StunDroppingRelay() : to_a_(BoundSocket()), to_b_(BoundSocket()) {}
  ~StunDroppingRelay() {
    // The loop polls for at most 20 ms at a time, so it soon sees the flag. The join comes before
    // the closes, or the thread could go on using closed descriptors.
    stop_ = true;
    // False if Start was never called; joining such a thread object would throw.
    if (thread_.joinable())
      thread_.join();
    close(to_a_);
    close(to_b_);
  }

  // What A should take for B's candidate, and B for A's.
  IceCandidateAddress FacingA(const IceCandidateAddress& b) const {
    // The result names B but carries the port of to_a_: what A sends there reaches the relay,
    // which passes it on to B.
    return Rewritten(b, to_a_);
  }
  IceCandidateAddress FacingB(const IceCandidateAddress& a) const {
    return Rewritten(a, to_b_);
  }

  // Stores the addresses before the thread exists; the thread only reads them, so they need no
  // lock. Call it once, as assigning to a std::thread that is still running ends the program.
  void Start(const IceCandidateAddress& a, const IceCandidateAddress& b) {
    a_ = AddressOf(a);
    b_ = AddressOf(b);
    thread_ = std::thread([this] { Run(); });
  }
  // May be called while the relay is running: the flag is atomic and is read again for each STUN
  // message.
  void set_drop_stun(bool drop) { drop_stun_ = drop; }
  // Loses the next `count` STUN messages, whichever way they go.
  void drop_next_stun(int count) { stun_to_drop_ = count; }
  int stun_dropped() const { return stun_dropped_; }

 private:
  static int BoundSocket() {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    // The port stays 0, so the system picks a free one and tests running side by side do not
    // collide. PortOf reads it back with getsockname.
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    return fd;
  }
  static int PortOf(int fd) {
    sockaddr_in address = {};
    socklen_t size = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
  }
  static sockaddr_in AddressOf(const IceCandidateAddress& candidate) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(candidate.port));
    inet_pton(AF_INET, candidate.address.c_str(), &address.sin_addr);
    return address;
  }
  static IceCandidateAddress Rewritten(IceCandidateAddress candidate, int fd) {
    candidate.port = PortOf(fd);
    return candidate;
  }
  // A STUN header is 20 bytes long, starts with two zero bits and has the magic cookie 0x2112A442
  // in bytes 4 to 7. The 5 bytes of "media" are too short to match, so they count as data. The
  // size test comes first and guards the reads after it.
  static bool IsStun(const uint8_t* data, ssize_t size) {
    return size >= 20 && (data[0] & 0xC0) == 0 && data[4] == 0x21 &&
           data[5] == 0x12 && data[6] == 0xA4 && data[7] == 0x42;
  }

  // What reaches the socket facing one agent leaves from the one facing
  // the other, so each sees the other's candidate as the sender.
  void Run() {
    // The order is relied on below: index 0 is the socket facing A and index 1 the one facing B.
    pollfd fds[] = {{to_a_, POLLIN, 0}, {to_b_, POLLIN, 0}};
    uint8_t buffer[2048];
    while (!stop_) {
      // Nothing arrived within 20 ms, or poll failed: go back and look at stop_ again.
      if (poll(fds, 2, 20) <= 0)
        continue;
      for (int i = 0; i < 2; ++i) {
        if (!(fds[i].revents & POLLIN))
          continue;
        const ssize_t size = recv(fds[i].fd, buffer, sizeof(buffer), 0);
        if (size <= 0)
          continue;
        // Either switch drops the message. After drop_next_stun(2) the counter goes 2, 1, 0 and
        // the third message passes. With drop_stun_ set it runs below zero, which drops nothing by
        // itself, as only values above 0 count.
        if (IsStun(buffer, size) && (drop_stun_ || stun_to_drop_ > 0)) {
          --stun_to_drop_;
          ++stun_dropped_;
          continue;
        }
        const int out = i == 0 ? to_b_ : to_a_;
        const sockaddr_in& to = i == 0 ? b_ : a_;
        sendto(out, buffer, static_cast<size_t>(size), 0,
               reinterpret_cast<const sockaddr*>(&to), sizeof(to));
      }
    }
  }

  const int to_a_;
  const int to_b_;
  sockaddr_in a_ = {};
  sockaddr_in b_ = {};
  // The atomics are shared between the test thread, which sets the switches and reads the count,
  // and the relay thread.
  std::atomic<bool> stop_{false};
  std::atomic<bool> drop_stun_{false};
  std::atomic<int> stun_to_drop_{0};
  std::atomic<int> stun_dropped_{0};
  std::thread thread_;
};

// Consent checks lost on a path that still carries the far end's packets
// (a lossy link drops two in a row now and then) leave the pair selected:
// sending goes on and no disconnection is reported. Once the far end is
// silent as well, the lost consent counts.
TEST(IceTransportTest, LostConsentChecksOfAFarEndThatStillSendsKeepThePair) {
  Endpoint a(LoopbackConfig(IceRole::kControlling, true, false));
  Endpoint b(LoopbackConfig(IceRole::kControlled, true, false));
  ASSERT_TRUE(a.transport().Start());
  ASSERT_TRUE(b.transport().Start());
  // One protocol and one address give one candidate each, so the relay can stand in for the only
  // path there is.
  ASSERT_EQ(1u, a.transport().local_candidates().size());
  ASSERT_EQ(1u, b.transport().local_candidates().size());
  StunDroppingRelay relay;
  const IceCandidateAddress a_real = a.transport().local_candidates()[0];
  const IceCandidateAddress b_real = b.transport().local_candidates()[0];
  relay.Start(a_real, b_real);
  // A gets B's real credentials with the relay's address, so the checks still authenticate
  // although they travel through the relay.
  ASSERT_TRUE(a.transport().SetRemoteParameters(
      b.transport().local_parameters(), {relay.FacingA(b_real)}));
  ASSERT_TRUE(b.transport().SetRemoteParameters(
      a.transport().local_parameters(), {relay.FacingB(a_real)}));
  ASSERT_TRUE(a.WaitConnected());
  ASSERT_TRUE(b.WaitConnected());

  // Set only after both sides are connected, because connecting needs the very checks that are
  // dropped from here on.
  relay.set_drop_stun(true);
  const std::string data = "media";
  // Data has to flow in both directions, since each agent judges the far end by the packets that
  // it receives itself.
  auto send_both_ways = [&] {
    for (Endpoint* endpoint : {&a, &b}) {
      endpoint->transport().SendPacket(
          reinterpret_cast<const uint8_t*>(data.data()), data.size());
    }
  };
  // Until both agents gave up on their unanswered checks and kept the pair.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(40);
  // consent_renewals going above 0 shows that an agent lost its checks and still kept the pair.
  // Both must get there; the deadline of 40 seconds only ends a failing run, which the assertions
  // after the loop then report.
  while ((a.transport().consent_renewals() == 0 ||
          b.transport().consent_renewals() == 0) &&
         std::chrono::steady_clock::now() < deadline) {
    send_both_ways();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Proves that the relay did lose STUN messages, so the pair was not kept simply because the
  // checks got through.
  EXPECT_GT(relay.stun_dropped(), 0);
  ASSERT_GT(a.transport().consent_renewals(), 0u);
  ASSERT_GT(b.transport().consent_renewals(), 0u);
  // Goes through the whole recorded history, so even a brief disconnection that was repaired later
  // fails the test.
  for (Endpoint* endpoint : {&a, &b}) {
    for (IceTransportState state : endpoint->states()) {
      EXPECT_NE(IceTransportState::kDisconnected, state);
      EXPECT_NE(IceTransportState::kFailed, state);
    }
    EXPECT_TRUE(endpoint->transport().writable());
  }
  // b already holds many equal packets from the loop, so a new arrival shows only as a growing
  // count.
  const size_t received_before = b.received().size();
  ASSERT_EQ(static_cast<int>(data.size()),
            a.transport().SendPacket(
                reinterpret_cast<const uint8_t*>(data.data()), data.size()));
  for (int i = 0; i < 100 && b.received().size() == received_before; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_GT(b.received().size(), received_before);

  // Silent and unanswered: A reports the far end gone.
  b.transport().Stop();
  // The relay still drops STUN and b no longer sends, so a receives neither answers nor data. The
  // wait allows 20 seconds for this to be noticed.
  ASSERT_TRUE(a.WaitDisconnected());
}

// UDP through a relay that loses STUN, TCP straight and lossless: TCP
// checks answer first, yet real-time media belongs on UDP wherever it gets
// through. TCP is the way out only for a path that carries no UDP.
struct LossyUdpCase {
  const char* name;
  // STUN messages the relay loses; -1: all of them.
  int stun_lost;
  const char* expected_protocol;
};

class IceTransportLossyUdpTest : public ::testing::TestWithParam<LossyUdpCase> {
};

TEST_P(IceTransportLossyUdpTest, TakesUdpWhereverItGetsThrough) {
  const LossyUdpCase& lossy = GetParam();
  Endpoint a(LoopbackConfig(IceRole::kControlling, true, true));
  Endpoint b(LoopbackConfig(IceRole::kControlled, true, true));
  ASSERT_TRUE(a.transport().Start());
  ASSERT_TRUE(b.transport().Start());
  auto udp_of = [](const std::vector<IceCandidateAddress>& candidates) {
    for (const IceCandidateAddress& candidate : candidates) {
      if (candidate.protocol == "udp")
        return candidate;
    }
    // With no UDP candidate the result has its default protocol, and the comparisons with "udp"
    // below stop the test.
    return IceCandidateAddress();
  };
  const std::vector<IceCandidateAddress> a_candidates =
      a.transport().local_candidates();
  const std::vector<IceCandidateAddress> b_candidates =
      b.transport().local_candidates();
  const IceCandidateAddress a_udp = udp_of(a_candidates);
  const IceCandidateAddress b_udp = udp_of(b_candidates);
  ASSERT_EQ("udp", a_udp.protocol);
  ASSERT_EQ("udp", b_udp.protocol);
  StunDroppingRelay relay;
  relay.Start(a_udp, b_udp);
  // Takes the list by value and rewrites only the UDP entries. TCP candidates keep their real
  // address and so go around the relay.
  auto through_relay = [&](std::vector<IceCandidateAddress> candidates,
                           bool facing_a) {
    for (IceCandidateAddress& candidate : candidates) {
      if (candidate.protocol == "udp")
        candidate =
            facing_a ? relay.FacingA(candidate) : relay.FacingB(candidate);
    }
    return candidates;
  };
  // Set before either agent learns of the other, so that the loss hits the very first checks. A
  // negative stun_lost uses the lasting switch, while 2 lets the third STUN message through.
  if (lossy.stun_lost < 0)
    relay.set_drop_stun(true);
  else
    relay.drop_next_stun(lossy.stun_lost);
  ASSERT_TRUE(a.transport().SetRemoteParameters(
      b.transport().local_parameters(), through_relay(b_candidates, true)));
  ASSERT_TRUE(b.transport().SetRemoteParameters(
      a.transport().local_parameters(), through_relay(a_candidates, false)));
  ASSERT_TRUE(a.WaitConnected());
  ASSERT_TRUE(b.WaitConnected());
  // Guards the meaning of the test: without any loss, choosing UDP would show nothing about a
  // lossy path.
  EXPECT_GT(relay.stun_dropped(), 0);
  // Both agents are asked, since each keeps its own selected pair and the two have to agree on the
  // protocol.
  for (Endpoint* endpoint : {&a, &b}) {
    IceCandidateAddress local, remote;
    ASSERT_TRUE(endpoint->transport().GetSelectedPair(&local, &remote));
    EXPECT_EQ(lossy.expected_protocol, local.protocol);
    EXPECT_EQ(lossy.expected_protocol, remote.protocol);
  }
  const std::string data = "media";
  ASSERT_EQ(static_cast<int>(data.size()),
            a.transport().SendPacket(
                reinterpret_cast<const uint8_t*>(data.data()), data.size()));
  ASSERT_TRUE(b.WaitReceived());
}

// In the first row UDP recovers once two messages are lost, so it must win over the TCP path that
// answered earlier. In the second no UDP check can succeed, which leaves TCP.
INSTANTIATE_TEST_SUITE_P(
    Paths,
    IceTransportLossyUdpTest,
    ::testing::Values(LossyUdpCase{"FirstChecksLost", 2, "udp"},
                      LossyUdpCase{"NoUdpGetsThrough", -1, "tcp"}),
    [](const ::testing::TestParamInfo<LossyUdpCase>& info) {
      return std::string(info.param.name);
    });

// The server side of ice-lite against a full agent whose credentials it
// never learns: it answers the checks, sends to the nominated address, and
// takes media from no address that has not passed a check.
class IceLiteTest : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(IceLiteTest, AnswersAFullAgentItNeverMet) {
  const PolicyCase& policy = GetParam();
  IceConfig lite_config =
      LoopbackConfig(IceRole::kControlled, policy.udp, policy.tcp);
  lite_config.lite = true;
  Endpoint lite(lite_config);
  // The full agent has the controlling role, so it is the one that nominates a pair; the lite side
  // is controlled and follows.
  Endpoint full(LoopbackConfig(IceRole::kControlling, policy.udp, policy.tcp));
  ASSERT_TRUE(lite.transport().Start());
  ASSERT_TRUE(full.transport().Start());
  const IceParameters lite_parameters = lite.transport().local_parameters();
  // ICE requires at least 4 characters for the ufrag and 22 for the password.
  EXPECT_GE(lite_parameters.ufrag.size(), 4u);
  EXPECT_GE(lite_parameters.pwd.size(), 22u);
  for (const IceCandidateAddress& candidate :
       lite.transport().local_candidates()) {
    EXPECT_EQ(candidate.protocol == "tcp" ? policy.tcp : policy.udp, true);
    // The lite side waits for connections and does not open them, so its TCP candidates must be
    // passive and the full agent connects to them.
    if (candidate.protocol == "tcp")
      EXPECT_EQ("passive", candidate.tcptype);
  }
  EXPECT_FALSE(lite.transport().writable());
  // Empty credentials are accepted in lite mode, while the full agent above refuses them. The call
  // is still needed: it moves the transport to kChecking.
  EXPECT_TRUE(lite.transport().SetRemoteParameters({}, {}));
  EXPECT_EQ(IceTransportState::kChecking, lite.transport().state());
  // One direction only. The lite agent is never handed the full agent's parameters and has to
  // learn its address from the checks that arrive.
  Introduce(lite.transport(), full.transport());
  ASSERT_TRUE(full.WaitConnected());
  ASSERT_TRUE(lite.WaitConnected());

  IceCandidateAddress local, remote;
  // The remote half of this pair was not signalled; it comes from the nomination by the full
  // agent.
  ASSERT_TRUE(lite.transport().GetSelectedPair(&local, &remote));
  EXPECT_EQ(policy.expected_protocol, local.protocol);
  const std::string ping = "ping";
  const std::string pong = "pong";
  ASSERT_EQ(4, full.transport().SendPacket(
                   reinterpret_cast<const uint8_t*>(ping.data()), ping.size()));
  ASSERT_TRUE(lite.WaitReceived());
  ASSERT_EQ(4, lite.transport().SendPacket(
                   reinterpret_cast<const uint8_t*>(pong.data()), pong.size()));
  ASSERT_TRUE(full.WaitReceived());
  EXPECT_EQ(std::vector<std::string>{ping}, lite.received());
  EXPECT_EQ(std::vector<std::string>{pong}, full.received());

  lite.transport().Stop();
  EXPECT_EQ(IceTransportState::kClosed, lite.transport().state());
  EXPECT_EQ(-1, lite.transport().SendPacket(
                    reinterpret_cast<const uint8_t*>(pong.data()), 4));
}

INSTANTIATE_TEST_SUITE_P(
    Policies,
    IceLiteTest,
    ::testing::Values(PolicyCase{"UdpOnly", true, false, "udp"},
                      PolicyCase{"TcpOnly", false, true, "tcp"}),
    [](const ::testing::TestParamInfo<PolicyCase>& info) {
      return std::string(info.param.name);
    });

// The sender is a bare socket, not an agent, so its address has no valid check behind it and
// neither datagram may reach the packet callback.
TEST(IceLiteTest, DropsDatagramsOfAddressesThatPassedNoCheck) {
  IceConfig config = LoopbackConfig(IceRole::kControlled, true, false);
  config.lite = true;
  Endpoint lite(config);
  ASSERT_TRUE(lite.transport().Start());
  const std::vector<IceCandidateAddress> candidates =
      lite.transport().local_candidates();
  ASSERT_EQ(1u, candidates.size());
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(candidates[0].port));
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  // Media-looking bytes, then a STUN request signed with no known password.
  const uint8_t media[] = {0x80, 96, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 42};
  // A header with a length field of 0 and nothing after it, so it carries no user name and no
  // signature. The bytes not listed are zero.
  uint8_t stun[20] = {0x00, 0x01, 0x00, 0x00, 0x21, 0x12, 0xa4, 0x42};
  for (const auto& datagram :
       {std::vector<uint8_t>(media, media + sizeof(media)),
        std::vector<uint8_t>(stun, stun + sizeof(stun))}) {
    // sendto must take the whole datagram; otherwise the silence checked below would prove
    // nothing.
    ASSERT_EQ(static_cast<ssize_t>(datagram.size()),
              sendto(fd, datagram.data(), datagram.size(), 0,
                     reinterpret_cast<sockaddr*>(&to), sizeof(to)));
  }
  // Absence can only be shown by waiting, so a passing run spends the full 300 ms here.
  EXPECT_FALSE(lite.WaitReceivedFor(300));
  // The unsigned request must not make its sender a destination either, so the transport still has
  // nowhere to send.
  EXPECT_FALSE(lite.transport().writable());
  close(fd);
}

}  // namespace
}  // namespace cricket
