#include "api/media_stream_interface.h"

namespace webrtc {

const char MediaStreamTrackInterface::kAudioKind[] = "audio";
const char MediaStreamTrackInterface::kVideoKind[] = "video";

VideoTrackInterface::ContentHint VideoTrackInterface::content_hint() const {
  return ContentHint::kNone;
}

const cricket::AudioOptions AudioSourceInterface::options() const {
  return {};
}

bool AudioTrackInterface::GetSignalLevel(int* level) {
  return false;
}

}  // namespace webrtc
