#ifndef SRC_SIGNAL_VIDEO_PROFILE_H_
#define SRC_SIGNAL_VIDEO_PROFILE_H_

#include <string>

#include "src/signal/serializer.h"

namespace zelvo {

// The received layer of a remote video track: 0 low, 1 medium, 2 high.
class VideoProfile : public Serializer {
 public:
  explicit VideoProfile(int profile = 2) : profile(profile) {}
  VideoProfile(const VideoProfile&) = default;
  VideoProfile& operator=(const VideoProfile&) = default;
  ~VideoProfile() = default;

  // "low", "medium", or "high" for any other value.
  std::string Serialize() override;
  // Reads the object's "profile" text; an unknown or missing text leaves
  // the value as it is.
  void Deserialize(const Json::Value& object) override;

  int profile;
};

}  // namespace zelvo

#endif  // SRC_SIGNAL_VIDEO_PROFILE_H_
