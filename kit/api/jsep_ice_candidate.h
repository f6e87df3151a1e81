#ifndef API_JSEP_ICE_CANDIDATE_H_
#define API_JSEP_ICE_CANDIDATE_H_

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "api/candidate.h"
#include "api/jsep.h"

namespace webrtc {

class JsepIceCandidate : public IceCandidateInterface {
 public:
  JsepIceCandidate(const std::string& sdp_mid, int sdp_mline_index);
  JsepIceCandidate(const std::string& sdp_mid,
                   int sdp_mline_index,
                   const cricket::Candidate& candidate);
  JsepIceCandidate(const JsepIceCandidate&) = delete;
  JsepIceCandidate& operator=(const JsepIceCandidate&) = delete;
  ~JsepIceCandidate() override;

  // Parses a "candidate:..." attribute into this object.
  bool Initialize(const std::string& sdp, SdpParseError* error);
  void SetCandidate(const cricket::Candidate& candidate) {
    candidate_ = candidate;
  }

  std::string sdp_mid() const override { return sdp_mid_; }
  int sdp_mline_index() const override { return sdp_mline_index_; }
  const cricket::Candidate& candidate() const override { return candidate_; }
  bool ToString(std::string* out) const override;

 private:
  std::string sdp_mid_;
  int sdp_mline_index_;
  cricket::Candidate candidate_;
};

// The candidates of one m-section, owned. HasCandidate takes constant time,
// so that adding a remote description's candidates one by one stays linear.
class JsepCandidateCollection : public IceCandidateCollection {
 public:
  JsepCandidateCollection();
  JsepCandidateCollection(JsepCandidateCollection&& other);
  JsepCandidateCollection& operator=(JsepCandidateCollection&& other);
  ~JsepCandidateCollection() override;

  size_t count() const override { return candidates_.size(); }
  bool HasCandidate(const IceCandidateInterface* candidate) const override;
  const IceCandidateInterface* at(size_t index) const override;

  void add(std::unique_ptr<JsepIceCandidate> candidate);
  JsepCandidateCollection Clone() const;

 private:
  // What Candidate::IsEquivalent compares, with the mid and m-line index.
  static std::string EquivalenceKey(const IceCandidateInterface& candidate);

  std::vector<std::unique_ptr<JsepIceCandidate>> candidates_;
  std::unordered_set<std::string> keys_;
};

}  // namespace webrtc

#endif  // API_JSEP_ICE_CANDIDATE_H_
