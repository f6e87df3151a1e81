/*
 * Keeps the candidate addresses of one signalling URL in a ranked list and picks one for a
 * connection attempt. The constructor adds an empty entry, meaning connect by host name, and the
 * given IPs; a DNS answer joins them through NeedsQuery, Query and Apply. AddressToUse marks its
 * choice with `in_use`, and the Mark methods record the outcome on marked entries, which steers
 * the next reconnect. Sorting moves whole entries, so the flags travel with their address.
 */
#include "src/signal/signal_node.h"

#include <arpa/inet.h>

#include <algorithm>

#include "rtc_base/logging.h"
#include "src/common/settings.h"
#include "src/signal/dns_query_udp.h"

namespace zelvo {

namespace {

// inet_pton accepts only a complete numeric address, so a host name or text with a port attached
// gives false.
bool IsAddressLiteral(const std::string& host) {
  in_addr v4;
  in6_addr v6;
  return inet_pton(AF_INET, host.c_str(), &v4) == 1 ||
         inet_pton(AF_INET6, host.c_str(), &v6) == 1;
}

}  // namespace

SignalNode::SignalNode(int type,
                       const std::string& url,
                       double score,
                       const std::vector<std::string>& ips)
    : type(type), url(url), score(score) {
  // This entry keeps the list from being empty, which FirstNotUsingOne relies on when it indexes.
  // It ranks lowest, so one given IP yields the order IP, then host name.
  addresses.push_back(Address());
  for (const std::string& ip : ips) {
    Address entry;
    entry.kind = AddressKind::kServerIp;
    entry.address = ip;
    addresses.push_back(entry);
  }
  SortAddresses();
}

// For "a:80/b" the start is 0 and the slash is at 4, which leaves "a:80" and returns "a".
std::string SignalNode::HostOf(const std::string& url) {
  size_t scheme_end = url.find("://");
  size_t start = scheme_end == std::string::npos ? 0 : scheme_end + 3;
  size_t end = url.find('/', start);
  std::string host = url.substr(
      start, end == std::string::npos ? std::string::npos : end - start);
  // Colons inside brackets belong to the address, so the port cut below must not see them:
  // "[a::b]:80" has its bracket at 5 and gives "a::b".
  if (!host.empty() && host[0] == '[') {
    size_t close = host.find(']');
    return close == std::string::npos ? host.substr(1)
                                      : host.substr(1, close - 1);
  }
  return host.substr(0, host.find(':'));
}

void SignalNode::ResolveDomain() {
  ResolveDomainWith(Settings::Get().dns_server);
}

void SignalNode::ResolveDomainWith(const std::string& resolver) {
  std::string host;
  if (NeedsQuery(&host))
    Apply(Query(host, resolver));
}

bool SignalNode::NeedsQuery(std::string* host) const {
  // Type 1 asks every time. Other types ask only while the host-name entry stands alone; `host` is
  // left untouched when no query is needed.
  if (type != 1 && addresses.size() >= 2)
    return false;
  *host = HostOf(url);
  return true;
}

SignalNode::Resolution SignalNode::Query(const std::string& host,
                                         const std::string& resolver) {
  Resolution resolution;
  resolution.queried = true;
  // An address in the URL is its own answer; asking a resolver about it
  // would only add a wait.
  if (IsAddressLiteral(host)) {
    RTC_LOG(LS_INFO) << "zelvo::SignalNode::ResolveDomain host " << host
                     << " is an address, no query";
    // Returned as queried but not resolved, so Apply sets the resolve time to -1 and leaves the
    // list as it is.
    return resolution;
  }
  DnsQueryUdp query;
  DnsQueryUdp::Answer answer;
  resolution.resolved = query.Query(resolver, host, kResolveTimeoutMs, &answer);
  resolution.address = answer.address;
  if (resolution.resolved)
    resolution.elapsed_ms = answer.elapsed_ms;
  RTC_LOG(LS_INFO) << "zelvo::SignalNode::ResolveDomain dns resolve: "
                   << resolution.resolved << " server ip: " << answer.address
                   << " took " << resolution.elapsed_ms;
  return resolution;
}

void SignalNode::Apply(const Resolution& resolution) {
  if (!resolution.queried)
    return;
  dns_resolve_ms = resolution.resolved ? resolution.elapsed_ms : -1;
  if (!resolution.resolved)
    return;
  auto same = std::find_if(addresses.begin(), addresses.end(),
                           [&](const Address& entry) {
                             return entry.address == resolution.address;
                           });
  // A known address is relabelled instead of added twice, and keeps its connection flags. Earlier
  // DNS answers are not removed, so a type 1 node can gather several.
  if (same != addresses.end()) {
    same->kind = AddressKind::kDnsIp;
    RTC_LOG(LS_INFO) << "zelvo::SignalNode::ResolveDomain replace "
                     << resolution.address << " to kDnsIp";
  } else {
    Address entry;
    entry.kind = AddressKind::kDnsIp;
    entry.address = resolution.address;
    addresses.push_back(entry);
  }
  SortAddresses();
}

std::string SignalNode::AddressToUse(bool reconnect) {
  if (reconnect)
    return FirstNotUsingOne(true);
  // Server IPs sort ahead of DNS answers for type 1, so the DNS entry has to be looked for
  // explicitly. Without one, the choice falls to the rotation.
  if (type == 1) {
    for (Address& entry : addresses) {
      if (entry.kind == AddressKind::kDnsIp) {
        entry.in_use = true;
        RTC_LOG(LS_INFO) << "zelvo::SignalNode::AddressToUse address use "
                         << entry.address;
        return entry.address;
      }
    }
  }
  return FirstNotUsingOne(false);
}

std::string SignalNode::FirstNotUsingOne(bool reconnect) {
  const size_t count = addresses.size();
  size_t in_use = count;
  for (size_t i = 0; i < count; ++i) {
    if (addresses[i].in_use) {
      addresses[i].in_use = false;
      in_use = i;
      break;
    }
  }
  // With no entry in use the best-ranked one, index 0, is taken; otherwise the next, wrapping
  // round. Of three addresses with index 2 in use, (2 + 1) % 3 gives 0.
  size_t choice = in_use == count ? 0 : (in_use + 1) % count;
  // An address that is still connected has worked as well as one that
  // worked and was lost.
  if (reconnect && in_use != count &&
      (addresses[in_use].last_success || addresses[in_use].connected)) {
    RTC_LOG(LS_INFO) << "zelvo::SignalNode::FirstNotUsingOne choose last "
                        "success address again when reconnect";
    choice = in_use;
  }
  addresses[choice].in_use = true;
  RTC_LOG(LS_INFO) << "zelvo::SignalNode::FirstNotUsingOne address use "
                   << addresses[choice].address;
  return addresses[choice].address;
}

void SignalNode::CollectAddressesOfKind(AddressKind kind,
                                        std::list<std::string>& out) {
  for (const Address& entry : addresses) {
    if (entry.kind == kind)
      out.push_back(entry.address);
  }
}

void SignalNode::MarkConnected(bool connected) {
  for (Address& entry : addresses) {
    if (!entry.in_use)
      continue;
    // True only on the change from connected to lost. A second loss report in a row finds
    // `connected` already false and clears it again, so the next reconnect moves on to another
    // address.
    entry.last_success = entry.connected && !connected;
    entry.connected = connected;
  }
}

void SignalNode::MarkAddressConnected(const std::string& address,
                                      bool connected) {
  auto match = std::find_if(
      addresses.begin(), addresses.end(),
      [&](const Address& entry) { return entry.address == address; });
  // Clearing the other marks first makes the outcome land on the match alone. An unknown address
  // changes no mark, and the outcome goes to whatever is already in use.
  if (match != addresses.end()) {
    for (Address& entry : addresses)
      entry.in_use = false;
    match->in_use = true;
  }
  MarkConnected(connected);
}

// A higher rank sorts earlier. Type 1 puts server IPs before DNS answers and other types the
// reverse; the host name comes last in both.
int SignalNode::Rank(AddressKind kind) const {
  switch (kind) {
    case AddressKind::kServerIp:
      return type == 1 ? 3 : 2;
    case AddressKind::kDnsIp:
      return type == 1 ? 2 : 3;
    case AddressKind::kDomain:
      return 1;
  }
  return 0;
}

void SignalNode::SortAddresses() {
  // A stable sort keeps addresses of equal rank in the order they were added, so the server's own
  // ordering of its IPs survives repeated sorting.
  std::stable_sort(addresses.begin(), addresses.end(),
                   [this](const Address& a, const Address& b) {
                     return Rank(a.kind) > Rank(b.kind);
                   });
}

}  // namespace zelvo
