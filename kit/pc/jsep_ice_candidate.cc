#include "api/jsep_ice_candidate.h"

#include <utility>

#include "pc/webrtc_sdp.h"

namespace webrtc {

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

bool JsepCandidateCollection::HasCandidate(
    const IceCandidateInterface* candidate) const {
  for (const auto& existing : candidates_) {
    if (existing->sdp_mid() == candidate->sdp_mid() &&
        existing->sdp_mline_index() == candidate->sdp_mline_index() &&
        existing->candidate().IsEquivalent(candidate->candidate())) {
      return true;
    }
  }
  return false;
}

const IceCandidateInterface* JsepCandidateCollection::at(size_t index) const {
  return index < candidates_.size() ? candidates_[index].get() : nullptr;
}

void JsepCandidateCollection::add(std::unique_ptr<JsepIceCandidate> candidate) {
  candidates_.push_back(std::move(candidate));
}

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
