/*
 * Converts the direction of a media section between an enum value, a pair of send and receive
 * flags, and the word used in SDP. Reversing a direction splits it into its flags and rebuilds it
 * with the two swapped. The functions are inline and keep no state.
 */
#ifndef API_RTP_TRANSCEIVER_DIRECTION_H_
#define API_RTP_TRANSCEIVER_DIRECTION_H_

namespace webrtc {

// The direction of one m-section, as its "a=sendrecv" / "a=sendonly" /
// "a=recvonly" / "a=inactive" attribute states it.
enum class RtpTransceiverDirection {
  kSendRecv,
  kSendOnly,
  kRecvOnly,
  kInactive
};

inline RtpTransceiverDirection RtpTransceiverDirectionFromSendRecv(bool send,
                                                                   bool recv) {
  // Both flags have to be tested together first; testing send alone earlier would turn sendrecv
  // into sendonly.
  if (send && recv)
    return RtpTransceiverDirection::kSendRecv;
  if (send)
    return RtpTransceiverDirection::kSendOnly;
  if (recv)
    return RtpTransceiverDirection::kRecvOnly;
  return RtpTransceiverDirection::kInactive;
}

inline bool RtpTransceiverDirectionHasSend(RtpTransceiverDirection direction) {
  return direction == RtpTransceiverDirection::kSendRecv ||
         direction == RtpTransceiverDirection::kSendOnly;
}

inline bool RtpTransceiverDirectionHasRecv(RtpTransceiverDirection direction) {
  return direction == RtpTransceiverDirection::kSendRecv ||
         direction == RtpTransceiverDirection::kRecvOnly;
}

// What the other side of a section with `direction` does: send and receive
// swap places.
inline RtpTransceiverDirection RtpTransceiverDirectionReversed(
    RtpTransceiverDirection direction) {
  // kSendOnly gives the flags (false, true) and so becomes kRecvOnly, while kSendRecv and
  // kInactive come back unchanged.
  return RtpTransceiverDirectionFromSendRecv(
      RtpTransceiverDirectionHasRecv(direction),
      RtpTransceiverDirectionHasSend(direction));
}

inline const char* RtpTransceiverDirectionToString(
    RtpTransceiverDirection direction) {
  switch (direction) {
    case RtpTransceiverDirection::kSendRecv:
      return "sendrecv";
    case RtpTransceiverDirection::kSendOnly:
      return "sendonly";
    case RtpTransceiverDirection::kRecvOnly:
      return "recvonly";
    case RtpTransceiverDirection::kInactive:
      return "inactive";
  }
  // Reached only for a value outside the enumerators, such as one cast from an integer.
  return "";
}

}  // namespace webrtc

#endif  // API_RTP_TRANSCEIVER_DIRECTION_H_
