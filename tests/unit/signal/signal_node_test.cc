#include "src/signal/signal_node.h"

#include <list>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/unit/signal/udp_dns_responder.h"

namespace zelvo {
namespace {

using Kind = SignalNode::AddressKind;
using test::UdpDnsResponder;
using Bytes = std::vector<uint8_t>;

std::vector<std::pair<Kind, std::string>> Listing(const SignalNode& node) {
  std::vector<std::pair<Kind, std::string>> out;
  for (const SignalNode::Address& entry : node.addresses)
    out.emplace_back(entry.kind, entry.address);
  return out;
}

TEST(SignalNodeTest, RanksAddressesByNodeType) {
  SignalNode server_list(0, "wss://a.test/x", 1.5, {"1.1.1.1", "2.2.2.2"});
  EXPECT_EQ(
      (std::vector<std::pair<Kind, std::string>>{{Kind::kServerIp, "1.1.1.1"},
                                                 {Kind::kServerIp, "2.2.2.2"},
                                                 {Kind::kDomain, ""}}),
      Listing(server_list));
  EXPECT_EQ(-1, server_list.dns_resolve_ms);
  EXPECT_DOUBLE_EQ(1.5, server_list.score);

  SignalNode bare(0, "wss://a.test/x", 0, {});
  EXPECT_EQ((std::vector<std::pair<Kind, std::string>>{{Kind::kDomain, ""}}),
            Listing(bare));
}

// Each step is one call and the address it must return.
struct Step {
  enum Op { kUse, kReconnect, kConnected, kLost } op;
  const char* expect;  // For kUse and kReconnect.
};

struct ChoiceCase {
  const char* name;
  int type;
  std::vector<std::string> ips;
  std::vector<Step> steps;
};

class SignalNodeChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(SignalNodeChoiceTest, ChoosesAddressesInOrder) {
  const ChoiceCase& c = GetParam();
  SignalNode node(c.type, "wss://a.test/x", 0, c.ips);
  for (size_t i = 0; i < c.steps.size(); ++i) {
    SCOPED_TRACE(i);
    const Step& step = c.steps[i];
    switch (step.op) {
      case Step::kUse:
        EXPECT_EQ(step.expect, node.AddressToUse(false));
        break;
      case Step::kReconnect:
        EXPECT_EQ(step.expect, node.AddressToUse(true));
        break;
      case Step::kConnected:
        node.MarkConnected(true);
        break;
      case Step::kLost:
        node.MarkConnected(false);
        break;
    }
    int in_use = 0;
    for (const auto& entry : node.addresses)
      in_use += entry.in_use ? 1 : 0;
    EXPECT_LE(in_use, 1);
  }
}

const ChoiceCase kChoiceCases[] = {
    {"round_robin",
     0,
     {"A", "B"},
     {{Step::kUse, "A"},
      {Step::kUse, "B"},
      {Step::kUse, ""},
      {Step::kUse, "A"}}},
    {"reconnect_to_last_good",
     0,
     {"A", "B"},
     {{Step::kUse, "A"},
      {Step::kUse, "B"},
      {Step::kConnected},
      {Step::kLost},
      {Step::kReconnect, "B"},
      {Step::kReconnect, "B"}}},
    {"reconnect_moves_on_when_never_connected",
     0,
     {"A", "B"},
     {{Step::kUse, "A"}, {Step::kReconnect, "B"}, {Step::kReconnect, ""}}},
    {"good_address_that_failed_again_is_left",
     0,
     {"A", "B"},
     {{Step::kUse, "A"},
      {Step::kConnected},
      {Step::kLost},
      {Step::kReconnect, "A"},
      {Step::kLost},
      {Step::kReconnect, "B"}}},
    {"reconnect_first_time_starts_at_top",
     0,
     {"A"},
     {{Step::kReconnect, "A"}, {Step::kReconnect, ""}}},
    {"type1_without_dns_answer_round_robin",
     1,
     {"A"},
     {{Step::kUse, "A"}, {Step::kUse, ""}, {Step::kUse, "A"}}},
};

INSTANTIATE_TEST_SUITE_P(Sequences,
                         SignalNodeChoiceTest,
                         ::testing::ValuesIn(kChoiceCases),
                         [](const ::testing::TestParamInfo<ChoiceCase>& info) {
                           return std::string(info.param.name);
                         });

// A backup attempt connects to an address of its own; marking that
// address makes it the one a reconnection goes back to.
TEST(SignalNodeTest, MarksTheAddressAnAttemptUsed) {
  SignalNode node(1, "wss://a.test/x", 0, {"A", "B"});
  EXPECT_EQ("A", node.AddressToUse(false));
  node.MarkAddressConnected("B", true);
  node.MarkAddressConnected("B", false);
  EXPECT_EQ("B", node.AddressToUse(true));
  // An address the node does not have leaves the choice as it was.
  node.MarkAddressConnected("Z", true);
  EXPECT_EQ("B", node.AddressToUse(true));
}

TEST(SignalNodeTest, CollectsAddressesOfKind) {
  SignalNode node(1, "wss://a.test/x", 0, {"A", "B"});
  std::list<std::string> out = {"before"};
  node.CollectAddressesOfKind(Kind::kServerIp, out);
  node.CollectAddressesOfKind(Kind::kDomain, out);
  node.CollectAddressesOfKind(Kind::kDnsIp, out);
  EXPECT_EQ((std::list<std::string>{"before", "A", "B", ""}), out);
}

TEST(SignalNodeTest, HostOfUrlDropsSchemePathAndPort) {
  const std::pair<const char*, const char*> cases[] = {
      {"wss://sig.test/path", "sig.test"},
      {"wss://sig.test:8443/path", "sig.test"},
      {"ws://sig.test:80", "sig.test"},
      {"wss://[::1]:8443/x", "::1"},
      {"sig.test/x", "sig.test"},
      {"wss://", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.second, SignalNode::HostOf(c.first)) << c.first;
}

Bytes AnswerWith(const Bytes& query, const Bytes& ip) {
  return UdpDnsResponder::Answer(
      query,
      {UdpDnsResponder::Record(UdpDnsResponder::PointerToQuestion(), 1, ip)});
}

struct ResolveCase {
  const char* name;
  int type;
  const char* url;
  std::vector<std::string> ips;
  bool answers;  // The resolver answers 10.0.0.3.
  std::vector<std::pair<Kind, std::string>> addresses;
  bool resolved;
  const char* first_use;
  int queries;
  const char* queried_name;
};

class SignalNodeResolveTest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(SignalNodeResolveTest, ResolvesWhenNeeded) {
  const ResolveCase& c = GetParam();
  UdpDnsResponder responder([&c](const Bytes& q) {
    std::vector<UdpDnsResponder::Datagram> out;
    if (c.answers)
      out.push_back({AnswerWith(q, {10, 0, 0, 3}), false});
    return out;
  });
  SignalNode node(c.type, c.url, 0, c.ips);
  // A silent resolver costs the full limit; keep those cases few.
  node.ResolveDomainWith(responder.address());
  EXPECT_EQ(c.addresses, Listing(node));
  EXPECT_EQ(c.resolved, node.dns_resolve_ms >= 0);
  EXPECT_EQ(c.first_use, node.AddressToUse(false));
  auto queries = responder.queries();
  ASSERT_EQ(static_cast<size_t>(c.queries), queries.size());
  if (c.queries > 0) {
    EXPECT_EQ(c.queried_name, UdpDnsResponder::QuestionName(queries[0]));
  }
}

const ResolveCase kResolveCases[] = {
    {"type1_adds_dns_answer",
     1,
     "wss://sig.test/x",
     {"10.0.0.1"},
     true,
     {{Kind::kServerIp, "10.0.0.1"},
      {Kind::kDnsIp, "10.0.0.3"},
      {Kind::kDomain, ""}},
     true,
     "10.0.0.3",
     1,
     "sig.test"},
    {"type1_answer_equal_to_given_address",
     1,
     "wss://sig.test/x",
     {"10.0.0.3"},
     true,
     {{Kind::kDnsIp, "10.0.0.3"}, {Kind::kDomain, ""}},
     true,
     "10.0.0.3",
     1,
     "sig.test"},
    {"type0_dns_answer_ranks_first",
     0,
     "wss://sig.test/x",
     {},
     true,
     {{Kind::kDnsIp, "10.0.0.3"}, {Kind::kDomain, ""}},
     true,
     "10.0.0.3",
     1,
     "sig.test"},
    {"type0_with_addresses_not_resolved",
     0,
     "wss://sig.test/x",
     {"10.0.0.1"},
     true,
     {{Kind::kServerIp, "10.0.0.1"}, {Kind::kDomain, ""}},
     false,
     "10.0.0.1",
     0,
     ""},
    {"port_not_part_of_queried_name",
     1,
     "wss://sig.test:8443/x",
     {},
     true,
     {{Kind::kDnsIp, "10.0.0.3"}, {Kind::kDomain, ""}},
     true,
     "10.0.0.3",
     1,
     "sig.test"},
    {"address_in_url_needs_no_query",
     1,
     "wss://127.0.0.1:8443/x",
     {},
     true,
     {{Kind::kDomain, ""}},
     false,
     "",
     0,
     ""},
    {"failed_query_keeps_addresses",
     0,
     "wss://sig.test/x",
     {},
     false,
     {{Kind::kDomain, ""}},
     false,
     "",
     1,
     "sig.test"},
};

INSTANTIATE_TEST_SUITE_P(Resolve,
                         SignalNodeResolveTest,
                         ::testing::ValuesIn(kResolveCases),
                         [](const ::testing::TestParamInfo<ResolveCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace zelvo
