#ifndef SRC_SIGNAL_SIGNAL_NODE_H_
#define SRC_SIGNAL_SIGNAL_NODE_H_

#include <list>
#include <string>
#include <vector>

namespace zelvo {

// One signalling server of a room and the addresses it may be reached at.
// A node has no lock: its owner keeps calls on one node from overlapping.
class SignalNode {
 public:
  enum class AddressKind {
    kServerIp = 0,  // Given by the room service.
    kDnsIp = 1,     // Answered by the own DNS client.
    kDomain = 2,    // No address: connect by the URL's host name.
  };

  struct Address {
    bool in_use = false;
    bool connected = false;
    bool last_success = false;
    AddressKind kind = AddressKind::kDomain;
    std::string address;
  };

  static constexpr int kResolveTimeoutMs = 3000;

  SignalNode(int type,
             const std::string& url,
             double score,
             const std::vector<std::string>& ips);

  // What one query for the URL's host found.
  struct Resolution {
    bool queried = false;  // False: the node needed no query.
    bool resolved = false;
    std::string address;
    int elapsed_ms = -1;
  };

  // Resolves the URL's host with the own DNS client at the configured
  // resolver when the node needs an address of its own.
  void ResolveDomain();
  // The same, asking `resolver` ("ip[:port]").
  void ResolveDomainWith(const std::string& resolver);

  // ResolveDomain in its steps, so that an owner that locks the node holds
  // the lock only around the first and the last: whether to ask (and which
  // host), the query itself, and recording its answer.
  bool NeedsQuery(std::string* host) const;
  static Resolution Query(const std::string& host, const std::string& resolver);
  void Apply(const Resolution& resolution);

  // The address for a new connection attempt; empty: connect by host name.
  std::string AddressToUse(bool reconnect);
  // Round-robin choice over `addresses`; on reconnect an address that was
  // connected and lost is chosen again.
  std::string FirstNotUsingOne(bool reconnect);
  void CollectAddressesOfKind(AddressKind kind, std::list<std::string>& out);
  // Records a connect or a loss on the address in use.
  void MarkConnected(bool connected);
  // Makes `address` (empty: the domain entry) the one in use, when the node
  // has it, and records a connect or a loss on it.
  void MarkAddressConnected(const std::string& address, bool connected);

  // The host text of `url`: after "://", up to the first "/", without a
  // ":port".
  static std::string HostOf(const std::string& url);

  int type;
  std::string url;
  double score;
  std::vector<Address> addresses;
  int dns_resolve_ms = -1;

 private:
  void SortAddresses();
  int Rank(AddressKind kind) const;
};

}  // namespace zelvo

#endif  // SRC_SIGNAL_SIGNAL_NODE_H_
