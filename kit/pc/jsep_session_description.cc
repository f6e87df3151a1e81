/*
 * Holds an offer or answer as a parsed session description together with the ICE candidates of
 * each media section. The CreateSessionDescription overloads start either from SDP text, which the
 * parser writes into a new object, or from a description already built, which goes through
 * Initialize. From then on candidate_collection_ runs parallel to the description's contents:
 * entry i belongs to section i, and AddCandidate, Clone and candidates rely on that.
 */
#include "api/jsep_session_description.h"

#include <utility>

#include "pc/session_description.h"
#include "pc/webrtc_sdp.h"

namespace webrtc {

const char SessionDescriptionInterface::kOffer[] = "offer";
const char SessionDescriptionInterface::kPrAnswer[] = "pranswer";
const char SessionDescriptionInterface::kAnswer[] = "answer";

const char* SdpTypeToString(SdpType type) {
  switch (type) {
    case SdpType::kOffer:
      return SessionDescriptionInterface::kOffer;
    case SdpType::kPrAnswer:
      return SessionDescriptionInterface::kPrAnswer;
    case SdpType::kAnswer:
      return SessionDescriptionInterface::kAnswer;
  }
  // Reached only with a value outside the three enumerators, such as one cast from an integer.
  return "";
}

// The match is exact and case-sensitive: "Offer" gives nullopt.
absl::optional<SdpType> SdpTypeFromString(const std::string& type_str) {
  if (type_str == SessionDescriptionInterface::kOffer)
    return SdpType::kOffer;
  if (type_str == SessionDescriptionInterface::kPrAnswer)
    return SdpType::kPrAnswer;
  if (type_str == SessionDescriptionInterface::kAnswer)
    return SdpType::kAnswer;
  return absl::nullopt;
}

// This overload hands out a raw pointer that the caller must delete. An unknown type fails before
// the SDP is looked at, and error may be null.
SessionDescriptionInterface* CreateSessionDescription(const std::string& type,
                                                      const std::string& sdp,
                                                      SdpParseError* error) {
  absl::optional<SdpType> sdp_type = SdpTypeFromString(type);
  if (!sdp_type) {
    if (error) {
      error->line = "";
      error->description = "Unknown description type '" + type + "'.";
    }
    return nullptr;
  }
  return CreateSessionDescription(*sdp_type, sdp, error).release();
}

// The parser fills the new object in place. If it fails partway, that object is destroyed here and
// the caller sees only null.
std::unique_ptr<SessionDescriptionInterface> CreateSessionDescription(
    SdpType type,
    const std::string& sdp,
    SdpParseError* error_out) {
  auto jdesc = std::make_unique<JsepSessionDescription>(type);
  if (!SdpDeserialize(sdp, jdesc.get(), error_out))
    return nullptr;
  return jdesc;
}

std::unique_ptr<SessionDescriptionInterface> CreateSessionDescription(
    SdpType type,
    const std::string& session_id,
    const std::string& session_version,
    std::unique_ptr<cricket::SessionDescription> description) {
  auto jdesc = std::make_unique<JsepSessionDescription>(type);
  if (!jdesc->Initialize(std::move(description), session_id, session_version))
    return nullptr;
  return jdesc;
}

JsepSessionDescription::JsepSessionDescription(SdpType type) : type_(type) {}

JsepSessionDescription::~JsepSessionDescription() = default;

bool JsepSessionDescription::Initialize(
    std::unique_ptr<cricket::SessionDescription> description,
    const std::string& session_id,
    const std::string& session_version) {
  // Works once per object: a second call is refused and leaves the first description and its
  // candidates as they were. A null description is refused too.
  if (!description || description_)
    return false;
  description_ = std::move(description);
  session_id_ = session_id;
  session_version_ = session_version;
  candidate_collection_.clear();
  // One empty collection for each section, so that a section's index can be used directly in
  // AddCandidate.
  candidate_collection_.resize(description_->contents().size());
  return true;
}

std::unique_ptr<SessionDescriptionInterface> JsepSessionDescription::Clone()
    const {
  // Initialize sizes the copy's collections, so it has to run before the candidates are copied.
  // Without a description the copy has none, and the second bound of the loop keeps it from
  // writing past the end.
  auto copy = std::make_unique<JsepSessionDescription>(type_);
  if (description_)
    copy->Initialize(description_->Clone(), session_id_, session_version_);
  for (size_t i = 0; i < candidate_collection_.size() &&
                     i < copy->candidate_collection_.size();
       ++i) {
    copy->candidate_collection_[i] = candidate_collection_[i].Clone();
  }
  return copy;
}

// Finds the candidate's section, by mid when there is one and by index otherwise, and stores a
// completed copy there. The caller keeps its own object. Returns false when no section matches.
bool JsepSessionDescription::AddCandidate(
    const IceCandidateInterface* candidate) {
  if (!candidate || !description_)
    return false;
  size_t index = 0;
  bool found = false;
  const auto& contents = description_->contents();
  const int mline = candidate->sdp_mline_index();
  if (!candidate->sdp_mid().empty() && mline >= 0 &&
      static_cast<size_t>(mline) < contents.size() &&
      contents[mline].name == candidate->sdp_mid()) {
    // Both given and in agreement, as the parser adds them: no search.
    index = static_cast<size_t>(mline);
    found = true;
  } else if (!candidate->sdp_mid().empty()) {
    // The mid outranks the index. With sections "0" and "1", a candidate with mid "1" and index 0
    // lands in the second section, and a mid that matches nothing fails even if its index would
    // fit.
    for (size_t i = 0; i < contents.size(); ++i) {
      if (contents[i].name == candidate->sdp_mid()) {
        index = i;
        found = true;
        break;
      }
    }
  } else if (candidate->sdp_mline_index() >= 0 &&
             static_cast<size_t>(candidate->sdp_mline_index()) <
                 contents.size()) {
    index = static_cast<size_t>(candidate->sdp_mline_index());
    found = true;
  }
  if (!found)
    return false;
  // A candidate without credentials uses its section's.
  cricket::Candidate updated = candidate->candidate();
  if (const cricket::TransportInfo* info =
          description_->GetTransportInfoByName(contents[index].name)) {
    if (updated.username().empty())
      updated.set_username(info->description.ice_ufrag);
    if (updated.password().empty())
      updated.set_password(info->description.ice_pwd);
  }
  // Mid and index are both taken from the section found, not from the caller. A candidate given by
  // mid alone and the same one given by index alone therefore get equal keys, and the second is
  // seen as a duplicate. The credentials are part of the key, so they must be filled in before
  // this.
  auto added = std::make_unique<JsepIceCandidate>(
      contents[index].name, static_cast<int>(index), updated);
  if (!candidate_collection_[index].HasCandidate(added.get()))
    candidate_collection_[index].add(std::move(added));
  // A duplicate is not stored again but still counts as success.
  return true;
}

size_t JsepSessionDescription::number_of_mediasections() const {
  return description_ ? description_->contents().size() : 0;
}

// Null past the last section; a section without candidates gives an empty collection. The pointer
// is into this object and must not outlive it.
const IceCandidateCollection* JsepSessionDescription::candidates(
    size_t mediasection_index) const {
  if (mediasection_index >= candidate_collection_.size())
    return nullptr;
  return &candidate_collection_[mediasection_index];
}

bool JsepSessionDescription::ToString(std::string* out) const {
  if (!description_ || !out)
    return false;
  *out = SdpSerialize(*this);
  return true;
}

}  // namespace webrtc
