#include "api/candidate.h"

#include <strings.h>

#include <sstream>

namespace cricket {

bool Candidate::is_udp() const {
  return strcasecmp(protocol_.c_str(), "udp") == 0;
}

bool Candidate::is_tcp() const {
  return strcasecmp(protocol_.c_str(), "tcp") == 0;
}

bool Candidate::IsEquivalent(const Candidate& other) const {
  return component_ == other.component_ &&
         strcasecmp(protocol_.c_str(), other.protocol_.c_str()) == 0 &&
         ip_ == other.ip_ && port_ == other.port_ && type_ == other.type_ &&
         username_ == other.username_ && password_ == other.password_;
}

bool Candidate::operator==(const Candidate& other) const {
  return foundation_ == other.foundation_ && component_ == other.component_ &&
         protocol_ == other.protocol_ && priority_ == other.priority_ &&
         ip_ == other.ip_ && port_ == other.port_ && type_ == other.type_ &&
         related_ip_ == other.related_ip_ &&
         related_port_ == other.related_port_ && tcptype_ == other.tcptype_ &&
         generation_ == other.generation_ && username_ == other.username_ &&
         password_ == other.password_ && network_id_ == other.network_id_ &&
         network_cost_ == other.network_cost_;
}

std::string Candidate::ToString() const {
  std::ostringstream os;
  os << "Cand[" << foundation_ << ":" << component_ << ":" << protocol_ << ":"
     << priority_ << ":" << ip_ << ":" << port_ << ":" << type_;
  if (!tcptype_.empty())
    os << ":" << tcptype_;
  if (!related_ip_.empty())
    os << ":" << related_ip_ << ":" << related_port_;
  os << ":" << generation_ << "]";
  return os.str();
}

}  // namespace cricket
