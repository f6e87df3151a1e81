#ifndef API_JSEP_SESSION_DESCRIPTION_H_
#define API_JSEP_SESSION_DESCRIPTION_H_

#include <memory>
#include <string>
#include <vector>

#include "api/jsep.h"
#include "api/jsep_ice_candidate.h"

namespace cricket {
class SessionDescription;
}

namespace webrtc {

// A session description with its type, o= line id and version, and the
// candidates of each m-section.
class JsepSessionDescription : public SessionDescriptionInterface {
 public:
  explicit JsepSessionDescription(SdpType type);
  JsepSessionDescription(const JsepSessionDescription&) = delete;
  JsepSessionDescription& operator=(const JsepSessionDescription&) = delete;
  ~JsepSessionDescription() override;

  // Takes `description`; one (empty) candidate collection per m-section.
  bool Initialize(std::unique_ptr<cricket::SessionDescription> description,
                  const std::string& session_id,
                  const std::string& session_version);

  std::unique_ptr<SessionDescriptionInterface> Clone() const override;
  cricket::SessionDescription* description() override {
    return description_.get();
  }
  const cricket::SessionDescription* description() const override {
    return description_.get();
  }
  std::string session_id() const override { return session_id_; }
  std::string session_version() const override { return session_version_; }
  SdpType GetType() const override { return type_; }
  std::string type() const override { return SdpTypeToString(type_); }
  bool AddCandidate(const IceCandidateInterface* candidate) override;
  size_t number_of_mediasections() const override;
  const IceCandidateCollection* candidates(
      size_t mediasection_index) const override;
  bool ToString(std::string* out) const override;

 private:
  std::unique_ptr<cricket::SessionDescription> description_;
  std::string session_id_;
  std::string session_version_;
  SdpType type_;
  std::vector<JsepCandidateCollection> candidate_collection_;
};

}  // namespace webrtc

#endif  // API_JSEP_SESSION_DESCRIPTION_H_
