#ifndef PC_LOCAL_VIDEO_CODECS_H_
#define PC_LOCAL_VIDEO_CODECS_H_

#include <vector>

#include "api/video_codecs/sdp_video_format.h"
#include "pc/session_description.h"

namespace cricket {

// The video codecs the kit lists for its descriptions: the encoder's
// formats, then "red", "ulpfec" and "rsfec-01". Payload types are dealt
// from 96 in list order, every entry but "ulpfec" and "rsfec-01" followed
// by an "rtx" entry on the next number; what would reach 128 is left out
// (and logged). No formats, no codecs.
std::vector<SdpCodec> BuildLocalVideoCodecs(
    const std::vector<webrtc::SdpVideoFormat>& formats);

// The RTCP feedback a local video codec offers, by its name: none for
// "red" and "ulpfec", bandwidth feedback only for the FEC schemes, and NACK,
// PLI and FIR besides for the media codecs.
void AddFeedbackDefaults(SdpCodec* codec);

}  // namespace cricket

#endif  // PC_LOCAL_VIDEO_CODECS_H_
