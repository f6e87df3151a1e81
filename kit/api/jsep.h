#ifndef API_JSEP_H_
#define API_JSEP_H_

// The JSEP view of session descriptions and ICE candidates: the texts that a
// peer connection exchanges with the other side, and the observers of the
// asynchronous calls that make and apply them.

#include <cstddef>
#include <memory>
#include <string>

#include "absl/types/optional.h"
#include "api/rtc_error.h"
#include "rtc_base/ref_count.h"

namespace cricket {
class Candidate;
class SessionDescription;
}  // namespace cricket

namespace webrtc {

// Where and why a description or candidate text was refused.
struct SdpParseError {
  // The offending line (without its line end).
  std::string line;
  std::string description;
};

class IceCandidateInterface {
 public:
  virtual ~IceCandidateInterface() = default;
  // The mid of the m-section this candidate belongs to.
  virtual std::string sdp_mid() const = 0;
  // The index of that m-section, counted from 0.
  virtual int sdp_mline_index() const = 0;
  virtual const cricket::Candidate& candidate() const = 0;
  virtual std::string server_url() const { return ""; }
  // The "candidate:..." attribute text, without "a=" and line end.
  virtual bool ToString(std::string* out) const = 0;
};

// Parses a "candidate:..." attribute (with or without "a="); null and, when
// given, `error` filled on failure.
IceCandidateInterface* CreateIceCandidate(const std::string& sdp_mid,
                                          int sdp_mline_index,
                                          const std::string& sdp,
                                          SdpParseError* error);

// The candidates of one m-section.
class IceCandidateCollection {
 public:
  virtual ~IceCandidateCollection() = default;
  virtual size_t count() const = 0;
  virtual bool HasCandidate(const IceCandidateInterface* candidate) const = 0;
  virtual const IceCandidateInterface* at(size_t index) const = 0;
};

enum class SdpType { kOffer, kPrAnswer, kAnswer };

// "offer", "pranswer" or "answer".
const char* SdpTypeToString(SdpType type);
absl::optional<SdpType> SdpTypeFromString(const std::string& type_str);

class SessionDescriptionInterface {
 public:
  static const char kOffer[];
  static const char kPrAnswer[];
  static const char kAnswer[];

  virtual ~SessionDescriptionInterface() = default;

  virtual std::unique_ptr<SessionDescriptionInterface> Clone() const = 0;

  virtual cricket::SessionDescription* description() = 0;
  virtual const cricket::SessionDescription* description() const = 0;

  // The o= line's session id and version.
  virtual std::string session_id() const = 0;
  virtual std::string session_version() const = 0;

  virtual SdpType GetType() const = 0;
  // "offer", "pranswer" or "answer".
  virtual std::string type() const = 0;

  // Adds a candidate to the m-section its mid (or, without mid, its index)
  // names; false when there is no such section. A candidate already there is
  // not added twice.
  virtual bool AddCandidate(const IceCandidateInterface* candidate) = 0;

  virtual size_t number_of_mediasections() const = 0;
  // Null for an index past the last m-section.
  virtual const IceCandidateCollection* candidates(
      size_t mediasection_index) const = 0;

  // The SDP text, lines ending in CRLF.
  virtual bool ToString(std::string* out) const = 0;
};

// Parses `sdp` as a description of type `type` ("offer", "pranswer",
// "answer"). Returns null on failure and, when given, fills `error` with the
// offending line and the reason. The caller owns the result.
SessionDescriptionInterface* CreateSessionDescription(const std::string& type,
                                                      const std::string& sdp,
                                                      SdpParseError* error);

std::unique_ptr<SessionDescriptionInterface> CreateSessionDescription(
    SdpType type,
    const std::string& sdp,
    SdpParseError* error_out);

// Wraps a description that was built rather than parsed.
std::unique_ptr<SessionDescriptionInterface> CreateSessionDescription(
    SdpType type,
    const std::string& session_id,
    const std::string& session_version,
    std::unique_ptr<cricket::SessionDescription> description);

// Result of CreateOffer / CreateAnswer.
class CreateSessionDescriptionObserver : public rtc::RefCountInterface {
 public:
  // The callee takes ownership of `desc`.
  virtual void OnSuccess(SessionDescriptionInterface* desc) = 0;
  // Forwards the error's message to the text form.
  virtual void OnFailure(RTCError error) {
    OnFailure(std::string(error.message()));
  }
  virtual void OnFailure(const std::string& error) {}

 protected:
  ~CreateSessionDescriptionObserver() override = default;
};

// Result of SetLocalDescription / SetRemoteDescription.
class SetSessionDescriptionObserver : public rtc::RefCountInterface {
 public:
  virtual void OnSuccess() = 0;
  virtual void OnFailure(RTCError error) {
    OnFailure(std::string(error.message()));
  }
  virtual void OnFailure(const std::string& error) {}

 protected:
  ~SetSessionDescriptionObserver() override = default;
};

}  // namespace webrtc

#endif  // API_JSEP_H_
