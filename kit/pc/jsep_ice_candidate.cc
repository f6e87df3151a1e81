/*
 * Implements an ICE candidate tied to its media section, and the list of candidates that one
 * section gathers. Parsing and printing are left to SdpDeserializeCandidate and
 * SdpSerializeCandidate, with Initialize filling the object that CreateIceCandidate has just made.
 * The collection keeps the candidates in the order they were added, beside a set of text keys, so
 * that a duplicate is found without comparing them one by one.
 */
#include "api/jsep_ice_candidate.h"

#include <cctype>
#include <utility>

#include "pc/webrtc_sdp.h"

namespace webrtc {

// The caller owns the raw pointer that comes back. When the text does not parse, the half-filled
// candidate is freed here and null is returned, with error handed to the parser for the details.
IceCandidateInterface* CreateIceCandidate(const std::string& sdp_mid,
                                          int sdp_mline_index,
                                          const std::string& sdp,
                                          SdpParseError* error) {
  auto candidate = std::make_unique<JsepIceCandidate>(sdp_mid, sdp_mline_index);
  if (!candidate->Initialize(sdp, error))
    return nullptr;
  return candidate.release();
}

JsepIceCandidate::JsepIceCandidate(const std::string& sdp_mid,
                                   int sdp_mline_index)
    : sdp_mid_(sdp_mid), sdp_mline_index_(sdp_mline_index) {}

JsepIceCandidate::JsepIceCandidate(const std::string& sdp_mid,
                                   int sdp_mline_index,
                                   const cricket::Candidate& candidate)
    : sdp_mid_(sdp_mid),
      sdp_mline_index_(sdp_mline_index),
      candidate_(candidate) {}

JsepIceCandidate::~JsepIceCandidate() = default;

bool JsepIceCandidate::Initialize(const std::string& sdp,
                                  SdpParseError* error) {
  return SdpDeserializeCandidate(sdp, this, error);
}

bool JsepIceCandidate::ToString(std::string* out) const {
  if (!out)
    return false;
  *out = SdpSerializeCandidate(*this);
  return true;
}

JsepCandidateCollection::JsepCandidateCollection() = default;
JsepCandidateCollection::JsepCandidateCollection(
    JsepCandidateCollection&& other) = default;
JsepCandidateCollection& JsepCandidateCollection::operator=(
    JsepCandidateCollection&& other) = default;
JsepCandidateCollection::~JsepCandidateCollection() = default;

// The sizes make the joined text unambiguous: a mid of "audio" with index 0 begins the key as
// "5:audio1:0". Protocol is put in lower case first, so "UDP" and "udp" count as the same.
std::string JsepCandidateCollection::EquivalenceKey(
    const IceCandidateInterface& candidate) {
  const cricket::Candidate& c = candidate.candidate();
  std::string protocol = c.protocol();
  for (char& ch : protocol)
    ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
  // Each text with its length in front, so that no two candidates share a
  // key unless every field matches.
  std::string key;
  for (const std::string& field :
       {candidate.sdp_mid(), std::to_string(candidate.sdp_mline_index()),
        std::to_string(c.component()), protocol, c.ip(),
        std::to_string(c.port()), c.type(), c.username(), c.password()}) {
    key += std::to_string(field.size());
    key += ':';
    key += field;
  }
  return key;
}

bool JsepCandidateCollection::HasCandidate(
    const IceCandidateInterface* candidate) const {
  return keys_.count(EquivalenceKey(*candidate)) > 0;
}

// An index past the end gives null. The collection keeps ownership of what it returns.
const IceCandidateInterface* JsepCandidateCollection::at(size_t index) const {
  return index < candidates_.size() ? candidates_[index].get() : nullptr;
}

// Does not look for duplicates, so a caller that wants none asks HasCandidate first. The key has
// to be taken before the move, which leaves the pointer empty.
void JsepCandidateCollection::add(std::unique_ptr<JsepIceCandidate> candidate) {
  keys_.insert(EquivalenceKey(*candidate));
  candidates_.push_back(std::move(candidate));
}

// Goes through add rather than copying the vector, since that also fills the copy's keys_ and
// HasCandidate works on it at once.
JsepCandidateCollection JsepCandidateCollection::Clone() const {
  JsepCandidateCollection copy;
  for (const auto& candidate : candidates_) {
    copy.add(std::make_unique<JsepIceCandidate>(candidate->sdp_mid(),
                                                candidate->sdp_mline_index(),
                                                candidate->candidate()));
  }
  return copy;
}

}  // namespace webrtc
