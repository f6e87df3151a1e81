#ifndef SRC_SIGNAL_DNS_QUERY_UDP_H_
#define SRC_SIGNAL_DNS_QUERY_UDP_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "api/array_view.h"

namespace zelvo {

// A one-shot DNS client: one A query over UDP to one resolver, waited for
// within a time limit. Used by one thread for one query, then destroyed.
class DnsQueryUdp {
 public:
  struct Answer {
    std::string address;  // First A record, dotted IPv4 text.
    std::string cname;    // First CNAME record, empty when none.
    int elapsed_ms = 0;   // From sending the query to the accepted answer.
  };

  static constexpr int kDefaultPort = 53;
  static constexpr size_t kMaxAnswerBytes = 1024;

  DnsQueryUdp();
  ~DnsQueryUdp();
  DnsQueryUdp(const DnsQueryUdp&) = delete;
  DnsQueryUdp& operator=(const DnsQueryUdp&) = delete;

  bool ready() const { return socket_ >= 0; }

  // `resolver` is a dotted IPv4 address with an optional ":port" (53 when
  // none). Blocks until an answer is accepted or `timeout_ms` has passed; the
  // wait ends at the latest one wait slice after the limit.
  bool Query(const std::string& resolver,
             const std::string& host,
             int timeout_ms,
             Answer* answer);

  // Encodes the query datagram for `host`. Empty labels are dropped; fails
  // when no label is left, a label is longer than 63 bytes or the labels take
  // more than 254 bytes.
  static bool BuildQuery(uint16_t id,
                         const std::string& host,
                         std::vector<uint8_t>* datagram);

  enum class Verdict {
    kNotAnAnswer,  // Another id or question, an error or truncated response,
                   // no records: ignored, the wait goes on.
    kMalformed,    // Our answer, but its records do not parse.
    kNoAddress,    // Our answer, without any A record.
    kAddress,      // Our answer with at least one A record.
  };

  // Checks that `datagram` answers `query` and reads its records into
  // `answer`. Never reads outside `datagram`.
  static Verdict ParseAnswer(rtc::ArrayView<const uint8_t> query,
                             rtc::ArrayView<const uint8_t> datagram,
                             Answer* answer);

 private:
  int socket_ = -1;
};

}  // namespace zelvo

#endif  // SRC_SIGNAL_DNS_QUERY_UDP_H_
