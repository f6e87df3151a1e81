#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "src/signal/dns_query_udp.h"

// The first byte chooses how the rest is used: as a whole datagram, or as
// the records after a header and question that match the query, so that
// most inputs reach the record parser.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<uint8_t> query = [] {
    std::vector<uint8_t> datagram;
    zelvo::DnsQueryUdp::BuildQuery(0x1234, "signal.example.test", &datagram);
    return datagram;
  }();
  if (size == 0)
    return 0;
  std::vector<uint8_t> datagram;
  if (data[0] & 1) {
    datagram.assign(query.begin(), query.end());
    datagram[2] = 0x81;
    datagram[3] = 0x80;
    datagram[7] = size > 1 ? data[1] : 1;  // Answer count.
    if (size > 2)
      datagram.insert(datagram.end(), data + 2, data + size);
  } else {
    datagram.assign(data + 1, data + size);
  }
  zelvo::DnsQueryUdp::Answer answer;
  zelvo::DnsQueryUdp::ParseAnswer(query, datagram, &answer);
  return 0;
}
