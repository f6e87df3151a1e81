/*
 * Tests DnsQueryUdp from both ends: the bytes it puts into a query and the replies it accepts. The
 * table-driven cases start a UdpDnsResponder whose callback turns the received query into zero or
 * more datagrams, then run one Query against it, so a reply takes its id and question from the
 * query itself. Other tests call BuildQuery and ParseAnswer directly on byte vectors. Hand-made
 * compression pointers count from the start of the datagram and rely on the first record beginning
 * at offset query.size(), because the reply repeats a header and question of the same length.
 */
#include "src/signal/dns_query_udp.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/unit/signal/udp_dns_responder.h"

namespace zelvo {
namespace {

using test::UdpDnsResponder;
using Bytes = std::vector<uint8_t>;
using Datagrams = std::vector<UdpDnsResponder::Datagram>;

// DNS record type numbers as they stand in a record's type field.
constexpr uint16_t kTypeA = 1;
constexpr uint16_t kTypeCname = 5;
constexpr uint16_t kTypeTxt = 16;
// Short enough that the cases without an acceptable answer end quickly.
constexpr int kTimeoutMs = 300;

Bytes Ipv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  return {a, b, c, d};
}

// The owner is a compression pointer back to the question, so the record belongs to whatever name
// was asked for and its owner takes two bytes.
Bytes ARecord(const Bytes& ip) {
  return UdpDnsResponder::Record(UdpDnsResponder::PointerToQuestion(), kTypeA,
                                 ip);
}

// Wraps a single reply. With from_other_port set, the datagram is marked to come from a port other
// than the one the query went to.
Datagrams One(Bytes bytes, bool from_other_port = false) {
  return {{std::move(bytes), from_other_port}};
}

// One row of the table: reply builds the datagrams from the query bytes, in sending order. The
// address and cname fields are compared only when success is true, so failing rows leave them
// empty.
struct ResolveCase {
  const char* name;
  std::function<Datagrams(const Bytes& query)> reply;
  bool success;
  const char* address;
  const char* cname;
};

class DnsQueryUdpResolveTest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(DnsQueryUdpResolveTest, AcceptsOnlyMatchingAnswers) {
  const ResolveCase& c = GetParam();
  UdpDnsResponder responder(c.reply);
  DnsQueryUdp query;
  ASSERT_TRUE(query.ready());
  DnsQueryUdp::Answer answer;
  bool ok = query.Query(responder.address(), "signal.example.test", kTimeoutMs,
                        &answer);
  EXPECT_EQ(c.success, ok);
  if (c.success) {
    EXPECT_EQ(c.address, answer.address);
    EXPECT_EQ(c.cname, answer.cname);
    EXPECT_GE(answer.elapsed_ms, 0);
  }
  // One query is expected per case, also in those that end in the timeout, so a resend within
  // kTimeoutMs would fail here. The ASSERT also guards the index 0 below.
  ASSERT_EQ(1u, responder.queries().size());
  EXPECT_EQ("signal.example.test",
            UdpDnsResponder::QuestionName(responder.queries()[0]));
}

// Overwrites the two id bytes at the start of the datagram, which must hold at least two bytes.
// Taking it by value leaves the caller's bytes unchanged.
Bytes WithId(Bytes datagram, uint8_t first, uint8_t second) {
  datagram[0] = first;
  datagram[1] = second;
  return datagram;
}

// Byte 12 is the length of the first label, so byte 13 is its first letter: "signal.example.test"
// becomes "xignal.example.test". The length stays the same, so the question still parses and
// differs in the name alone. A name that already starts with 'x' would come back unchanged.
Bytes OtherQuestion(const Bytes& query) {
  Bytes other = query;
  other[13] = 'x';  // First letter of the first label.
  return other;
}

const ResolveCase kResolveCases[] = {
    {"plain_a",
     [](const Bytes& q) {
       return One(UdpDnsResponder::Answer(q, {ARecord(Ipv4(10, 1, 2, 3))}));
     },
     true, "10.1.2.3", ""},
    {"authoritative_without_recursion_available",
     [](const Bytes& q) {
       // 0x8500 sets the response, authoritative and recursion-desired bits but not
       // recursion-available (0x0080), which must not be a reason to drop the answer.
       return One(
           UdpDnsResponder::Answer(q, {ARecord(Ipv4(10, 1, 2, 3))}, 0x8500));
     },
     true, "10.1.2.3", ""},
    {"cname_then_a",
     [](const Bytes& q) {
       Bytes target = UdpDnsResponder::EncodeName("edge.cdn.test");
       Bytes cname = UdpDnsResponder::Record(
           UdpDnsResponder::PointerToQuestion(), kTypeCname, target);
       // The A record's owner points at the CNAME target inside the first
       // record's data: 12 header bytes, the question, 12 record bytes.
       uint16_t target_offset = static_cast<uint16_t>(q.size() + 12);
       // For "signal.example.test" the query is 12 + 21 + 4 = 37 bytes, so the target lies at 49
       // (0x31) and the pointer is C0 31. The top two bits mark a pointer and the other 14 hold
       // the offset.
       Bytes a = UdpDnsResponder::Record(
           {static_cast<uint8_t>(0xC0 | (target_offset >> 8)),
            static_cast<uint8_t>(target_offset & 0xFF)},
           kTypeA, Ipv4(192, 0, 2, 7));
       return One(UdpDnsResponder::Answer(q, {cname, a}));
     },
     true, "192.0.2.7", "edge.cdn.test"},
    {"other_records_skipped",
     [](const Bytes& q) {
       // The text data is one length byte, 3, and its three characters. The parser has to step
       // over the whole record to find the A record behind it.
       Bytes txt = UdpDnsResponder::Record(UdpDnsResponder::PointerToQuestion(),
                                           kTypeTxt, {3, 'a', 'b', 'c'});
       return One(UdpDnsResponder::Answer(q, {txt, ARecord(Ipv4(1, 2, 3, 4))}));
     },
     true, "1.2.3.4", ""},
    {"first_a_wins",
     [](const Bytes& q) {
       return One(UdpDnsResponder::Answer(
           q, {ARecord(Ipv4(1, 1, 1, 1)), ARecord(Ipv4(2, 2, 2, 2))}));
     },
     true, "1.1.1.1", ""},
    {"wrong_id_ignored_then_answer",
     [](const Bytes& q) {
       Bytes good = UdpDnsResponder::Answer(q, {ARecord(Ipv4(9, 9, 9, 9))});
       Bytes bad =
           WithId(UdpDnsResponder::Answer(q, {ARecord(Ipv4(6, 6, 6, 6))}),
                  q[0] ^ 0xFF, q[1]);
       return Datagrams{{bad, false}, {good, false}};
     },
     true, "9.9.9.9", ""},
    {"wrong_question_ignored_then_answer",
     [](const Bytes& q) {
       Bytes bad = UdpDnsResponder::Answer(OtherQuestion(q),
                                           {ARecord(Ipv4(6, 6, 6, 6))});
       Bytes good = UdpDnsResponder::Answer(q, {ARecord(Ipv4(9, 9, 9, 9))});
       // The bad reply goes first: Query has to keep listening after dropping it instead of giving
       // up on the first datagram.
       return Datagrams{{bad, false}, {good, false}};
     },
     true, "9.9.9.9", ""},
    {"other_port_ignored_then_answer",
     [](const Bytes& q) {
       Bytes bad = UdpDnsResponder::Answer(q, {ARecord(Ipv4(6, 6, 6, 6))});
       Bytes good = UdpDnsResponder::Answer(q, {ARecord(Ipv4(9, 9, 9, 9))});
       return Datagrams{{bad, true}, {good, false}};
     },
     true, "9.9.9.9", ""},
    {"question_case_changed",
     [](const Bytes& q) {
       Bytes upper = q;
       // Starting at 12 leaves the id and flags alone. The length, type and class bytes in the
       // question are all below 'a', so only letters change. Names compare without regard to case
       // in DNS, so the reply must still match.
       for (size_t i = 12; i < upper.size(); ++i) {
         if (upper[i] >= 'a' && upper[i] <= 'z')
           upper[i] = static_cast<uint8_t>(upper[i] - 'a' + 'A');
       }
       Bytes answer =
           UdpDnsResponder::Answer(upper, {ARecord(Ipv4(5, 5, 5, 5))});
       return One(answer);
     },
     true, "5.5.5.5", ""},
    {"no_reply_times_out", [](const Bytes&) { return Datagrams(); }, false, "",
     ""},
    {"truncated_bit_ignored",
     [](const Bytes& q) {
       // 0x8380 is a normal response with the truncation bit 0x0200 added. The A record is
       // complete, so only that bit can cause the refusal.
       return One(
           UdpDnsResponder::Answer(q, {ARecord(Ipv4(1, 2, 3, 4))}, 0x8380));
     },
     false, "", ""},
    {"error_code_ignored",
     [](const Bytes& q) {
       // The low four bits of 0x8183 hold response code 3, no such name. The valid A record must
       // not outweigh it.
       return One(
           UdpDnsResponder::Answer(q, {ARecord(Ipv4(1, 2, 3, 4))}, 0x8183));
     },
     false, "", ""},
    {"zero_answers_ignored",
     [](const Bytes& q) { return One(UdpDnsResponder::Answer(q, {})); }, false,
     "", ""},
    {"wrong_id_only",
     [](const Bytes& q) {
       // Flipping one bit of the second id byte shows that both bytes are compared; the first is
       // left equal.
       return One(
           WithId(UdpDnsResponder::Answer(q, {ARecord(Ipv4(1, 2, 3, 4))}), q[0],
                  q[1] ^ 0x01));
     },
     false, "", ""},
    {"wrong_question_only",
     [](const Bytes& q) {
       return One(UdpDnsResponder::Answer(OtherQuestion(q),
                                          {ARecord(Ipv4(1, 2, 3, 4))}));
     },
     false, "", ""},
    {"other_port_only",
     [](const Bytes& q) {
       return One(UdpDnsResponder::Answer(q, {ARecord(Ipv4(1, 2, 3, 4))}),
                  true);
     },
     false, "", ""},
    {"only_cname_fails",
     [](const Bytes& q) {
       return One(UdpDnsResponder::Answer(
           q, {UdpDnsResponder::Record(UdpDnsResponder::PointerToQuestion(),
                                       kTypeCname,
                                       UdpDnsResponder::EncodeName("a.b"))}));
     },
     false, "", ""},
    {"record_cut_short",
     [](const Bytes& q) {
       Bytes answer = UdpDnsResponder::Answer(q, {ARecord(Ipv4(1, 2, 3, 4))});
       // Drops the last two of the four address bytes while the record's length field still says
       // 4, so the data would run past the end of the datagram.
       answer.resize(answer.size() - 2);
       return One(answer);
     },
     false, "", ""},
    {"pointer_to_itself",
     [](const Bytes& q) {
       // The record starts at q.size(), so its owner points at its own first byte. A parser that
       // followed pointers without a limit would never finish here.
       uint16_t self = static_cast<uint16_t>(q.size());
       Bytes record =
           UdpDnsResponder::Record({static_cast<uint8_t>(0xC0 | (self >> 8)),
                                    static_cast<uint8_t>(self & 0xFF)},
                                   kTypeA, Ipv4(1, 2, 3, 4));
       return One(UdpDnsResponder::Answer(q, {record}));
     },
     false, "", ""},
    {"header_only",
     [](const Bytes& q) { return One(UdpDnsResponder::Header(q, 0x8180, 1)); },
     false, "", ""},
};

INSTANTIATE_TEST_SUITE_P(Answers,
                         DnsQueryUdpResolveTest,
                         ::testing::ValuesIn(kResolveCases),
                         [](const ::testing::TestParamInfo<ResolveCase>& info) {
                           // The row's name becomes part of the test name, so it must be unique in
                           // the table and consist of letters, digits and underscores.
                           return std::string(info.param.name);
                         });

// Empty labels are dropped, so "a..bc" and ".a.bc." encode like "a.bc", while a host with no label
// left is refused.
TEST(DnsQueryUdpTest, EncodesQueryDatagram) {
  struct Case {
    std::string host;
    bool ok;
    Bytes name;
  };
  const std::string label63(63, 'a');
  const std::string label64(64, 'a');
  // 4 labels of 63 bytes take 256 bytes encoded: over the limit.
  const std::string too_long =
      label63 + "." + label63 + "." + label63 + "." + label63;
  // 3 labels of 63 and one of 61 take exactly 254 bytes.
  const std::string longest =
      label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b');
  const Case cases[] = {
      {"a.bc", true, {1, 'a', 2, 'b', 'c', 0}},
      {"a..bc", true, {1, 'a', 2, 'b', 'c', 0}},
      {".a.bc.", true, {1, 'a', 2, 'b', 'c', 0}},
      {"", false, {}},
      {"...", false, {}},
      {label64 + ".test", false, {}},
      {too_long, false, {}},
      {longest, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host.substr(0, 20));
    Bytes datagram;
    ASSERT_EQ(c.ok, DnsQueryUdp::BuildQuery(0xBEEF, c.host, &datagram));
    if (!c.ok)
      continue;
    // 12 header bytes, at least one name byte and 4 bytes of type and class: the slices taken
    // below then stay inside the datagram and do not overlap.
    ASSERT_GE(datagram.size(), 17u);
    // The id 0xBEEF is written low byte first. Next come the flags 0x0100, recursion desired, and
    // a question count of 1.
    const Bytes header = {0xEF, 0xBE, 0x01, 0x00, 0, 1, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(header, Bytes(datagram.begin(), datagram.begin() + 12));
    EXPECT_EQ((Bytes{0, 1, 0, 1}), Bytes(datagram.end() - 4, datagram.end()));
    // The longest host has no expected bytes in the table, so it is checked by its size alone.
    if (!c.name.empty()) {
      EXPECT_EQ(c.name, Bytes(datagram.begin() + 12, datagram.end() - 4));
    }
    // The longest host takes 3 * 64 + 62 = 254 bytes for its labels and one for the closing zero;
    // with 12 header and 4 trailing bytes that makes 271.
    EXPECT_LE(datagram.size(), 271u);
  }
}

TEST(DnsQueryUdpTest, EachQueryHasItsOwnRandomId) {
  std::set<uint16_t> ids;
  UdpDnsResponder responder([](const Bytes& q) {
    return One(UdpDnsResponder::Answer(q, {ARecord(Ipv4(1, 2, 3, 4))}));
  });
  for (int i = 0; i < 8; ++i) {
    DnsQueryUdp query;
    DnsQueryUdp::Answer answer;
    ASSERT_TRUE(
        query.Query(responder.address(), "a.test", kTimeoutMs, &answer));
  }
  for (const Bytes& q : responder.queries())
    ids.insert(static_cast<uint16_t>(q[0] | (q[1] << 8)));
  // Eight draws of a 16-bit id all colliding would mean a fixed id.
  EXPECT_GT(ids.size(), 1u);
}

TEST(DnsQueryUdpTest, RefusesBadArguments) {
  UdpDnsResponder responder([](const Bytes& q) {
    return One(UdpDnsResponder::Answer(q, {ARecord(Ipv4(1, 2, 3, 4))}));
  });
  // In turn: not a numeric address, an empty port, port 0, a port above 65535, characters after
  // the port, and nothing at all.
  const std::string resolvers[] = {
      "not-an-ip",       "127.0.0.1:",    "127.0.0.1:0",
      "127.0.0.1:70000", "127.0.0.1:53x", ""};
  for (const std::string& resolver : resolvers) {
    DnsQueryUdp query;
    DnsQueryUdp::Answer answer;
    EXPECT_FALSE(query.Query(resolver, "a.test", kTimeoutMs, &answer))
        << resolver;
  }
  DnsQueryUdp query;
  DnsQueryUdp::Answer answer;
  EXPECT_FALSE(query.Query(responder.address(), "", kTimeoutMs, &answer));
  // The last call used the responder's real address, so an empty list shows that the empty host
  // was refused before a datagram went out.
  EXPECT_TRUE(responder.queries().empty());
}

// Every prefix of a valid answer, in a buffer of exactly that size, parses
// without reading past its end (the sanitizer build checks the reads).
TEST(DnsQueryUdpTest, ParsesEveryTruncationWithinBounds) {
  Bytes query;
  ASSERT_TRUE(DnsQueryUdp::BuildQuery(7, "signal.example.test", &query));
  Bytes target = UdpDnsResponder::EncodeName("edge.cdn.test");
  Bytes full = UdpDnsResponder::Answer(
      query, {UdpDnsResponder::Record(UdpDnsResponder::PointerToQuestion(),
                                      kTypeCname, target),
              ARecord(Ipv4(1, 2, 3, 4))});
  // The full answer is 37 + 27 + 16 = 80 bytes: query, CNAME record, A record. The A record comes
  // last, so even the prefix of 79 bytes lacks an address byte and must not yield kAddress.
  for (size_t length = 0; length <= full.size(); ++length) {
    // For length 0 one byte is allocated, but the view still has length 0, so reading that byte is
    // out of bounds for the parser.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[length == 0 ? 1 : length]);
    std::copy(full.begin(), full.begin() + length, exact.get());
    DnsQueryUdp::Answer answer;
    DnsQueryUdp::Verdict verdict = DnsQueryUdp::ParseAnswer(
        query, rtc::ArrayView<const uint8_t>(exact.get(), length), &answer);
    if (length == full.size()) {
      EXPECT_EQ(DnsQueryUdp::Verdict::kAddress, verdict);
      EXPECT_EQ("1.2.3.4", answer.address);
      EXPECT_EQ("edge.cdn.test", answer.cname);
    } else {
      EXPECT_NE(DnsQueryUdp::Verdict::kAddress, verdict) << length;
    }
  }
}

TEST(DnsQueryUdpTest, RejectsLongAndLoopingNames) {
  Bytes query;
  ASSERT_TRUE(DnsQueryUdp::BuildQuery(7, "a.test", &query));
  struct Case {
    const char* name;
    Bytes owner;
  };
  // 3 labels of 63 bytes decode to 191 characters, over the 128 limit.
  Bytes long_name;
  // Each label has the largest legal length and the encoded name takes 193 bytes, below the DNS
  // limit of 255. It is the limit on decoded characters that must refuse it.
  for (int i = 0; i < 3; ++i) {
    long_name.push_back(63);
    long_name.insert(long_name.end(), 63, 'x');
  }
  long_name.push_back(0);
  const uint16_t record_at = static_cast<uint16_t>(query.size());
  // "pointer_forward" targets the type field right behind the two-byte owner, and FF FF is a
  // pointer to offset 16383, far beyond the datagram.
  const Case cases[] = {
      {"too_long", long_name},
      {"pointer_forward",
       {static_cast<uint8_t>(0xC0 | ((record_at + 2) >> 8)),
        static_cast<uint8_t>((record_at + 2) & 0xFF)}},
      {"pointer_past_end", {0xFF, 0xFF}},
      {"pointer_cut", {0xC0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes datagram = UdpDnsResponder::Answer(
        query, {UdpDnsResponder::Record(c.owner, kTypeA, Ipv4(1, 2, 3, 4))});
    // Keeps just the first pointer byte. Without the cut, the first byte of the type field would
    // be read as the pointer's second half.
    if (std::string(c.name) == "pointer_cut")
      datagram.resize(record_at + 1);
    DnsQueryUdp::Answer answer;
    EXPECT_EQ(DnsQueryUdp::Verdict::kMalformed,
              DnsQueryUdp::ParseAnswer(query, datagram, &answer));
  }
}

}  // namespace
}  // namespace zelvo
