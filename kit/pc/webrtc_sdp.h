#ifndef PC_WEBRTC_SDP_H_
#define PC_WEBRTC_SDP_H_

// The SDP text form of session descriptions and candidates: a writer of the
// kit's own offers and answers (CRLF lines, Plan B "a=ssrc" senders) and a
// parser of what the kit and its peers send (LF or CRLF lines, one or more
// tracks per m-section, unknown attributes ignored).

#include <string>

#include "api/jsep.h"

namespace cricket {
class Candidate;
}

namespace webrtc {

class JsepIceCandidate;
class JsepSessionDescription;

std::string SdpSerialize(const JsepSessionDescription& jdesc);

// "candidate:..." without "a=" and line end.
std::string SdpSerializeCandidate(const IceCandidateInterface& candidate);
std::string SdpSerializeCandidate(const cricket::Candidate& candidate);

// Fills `jdesc` (which must be uninitialised) from `message`. On failure
// returns false and fills `error` (when given) with the line and the reason.
bool SdpDeserialize(const std::string& message,
                    JsepSessionDescription* jdesc,
                    SdpParseError* error);

// Parses "candidate:..." or "a=candidate:..." (an optional line end
// accepted).
bool SdpDeserializeCandidate(const std::string& message,
                             JsepIceCandidate* candidate,
                             SdpParseError* error);
bool SdpDeserializeCandidate(const std::string& message,
                             cricket::Candidate* candidate,
                             SdpParseError* error);

}  // namespace webrtc

#endif  // PC_WEBRTC_SDP_H_
