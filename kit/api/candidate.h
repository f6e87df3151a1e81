#ifndef API_CANDIDATE_H_
#define API_CANDIDATE_H_

#include <cstdint>
#include <string>

namespace cricket {

// Candidate types as SDP names them.
inline constexpr char kCandidateTypeHost[] = "host";
inline constexpr char kCandidateTypeSrflx[] = "srflx";
inline constexpr char kCandidateTypePrflx[] = "prflx";
inline constexpr char kCandidateTypeRelay[] = "relay";

inline constexpr int kIceCandidateComponentRtp = 1;
inline constexpr int kIceCandidateComponentRtcp = 2;

// One ICE candidate: a transport address of a peer with what ICE needs to
// pair and rank it.
class Candidate {
 public:
  Candidate() = default;

  const std::string& foundation() const { return foundation_; }
  void set_foundation(const std::string& foundation) {
    foundation_ = foundation;
  }

  int component() const { return component_; }
  void set_component(int component) { component_ = component; }

  // "udp" or "tcp", as the peer wrote it.
  const std::string& protocol() const { return protocol_; }
  void set_protocol(const std::string& protocol) { protocol_ = protocol; }
  bool is_udp() const;
  bool is_tcp() const;

  uint32_t priority() const { return priority_; }
  void set_priority(uint32_t priority) { priority_ = priority; }

  // Numeric IPv4 or IPv6 text, or a host name.
  const std::string& ip() const { return ip_; }
  void set_ip(const std::string& ip) { ip_ = ip; }
  int port() const { return port_; }
  void set_port(int port) { port_ = port; }

  // One of the kCandidateType* texts (or another type a peer named).
  const std::string& type() const { return type_; }
  void set_type(const std::string& type) { type_ = type; }

  const std::string& related_ip() const { return related_ip_; }
  void set_related_ip(const std::string& ip) { related_ip_ = ip; }
  int related_port() const { return related_port_; }
  void set_related_port(int port) { related_port_ = port; }

  // "active", "passive", "so" or empty (a TCP candidate without one).
  const std::string& tcptype() const { return tcptype_; }
  void set_tcptype(const std::string& tcptype) { tcptype_ = tcptype; }

  uint32_t generation() const { return generation_; }
  void set_generation(uint32_t generation) { generation_ = generation; }

  const std::string& username() const { return username_; }
  void set_username(const std::string& username) { username_ = username; }
  const std::string& password() const { return password_; }
  void set_password(const std::string& password) { password_ = password; }

  uint16_t network_id() const { return network_id_; }
  void set_network_id(uint16_t id) { network_id_ = id; }
  uint16_t network_cost() const { return network_cost_; }
  void set_network_cost(uint16_t cost) { network_cost_ = cost; }

  // Same transport address, protocol, type, component and credentials.
  bool IsEquivalent(const Candidate& other) const;
  bool operator==(const Candidate& other) const;
  bool operator!=(const Candidate& other) const { return !(*this == other); }

  // A short form for logs; credentials are left out.
  std::string ToString() const;

 private:
  std::string foundation_;
  int component_ = kIceCandidateComponentRtp;
  std::string protocol_;
  uint32_t priority_ = 0;
  std::string ip_;
  int port_ = 0;
  std::string type_;
  std::string related_ip_;
  int related_port_ = 0;
  std::string tcptype_;
  uint32_t generation_ = 0;
  std::string username_;
  std::string password_;
  uint16_t network_id_ = 0;
  uint16_t network_cost_ = 0;
};

}  // namespace cricket

#endif  // API_CANDIDATE_H_
