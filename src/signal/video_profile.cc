#include "src/signal/video_profile.h"

#include <json/json.h>

namespace zelvo {

std::string VideoProfile::Serialize() {
  switch (profile) {
    case 0:
      return "low";
    case 1:
      return "medium";
    default:
      return "high";
  }
}

void VideoProfile::Deserialize(const Json::Value& object) {
  if (!object.isObject() || !object["profile"].isString())
    return;
  const std::string text = object["profile"].asString();
  if (text == "medium")
    profile = 1;
  else if (text == "low")
    profile = 0;
  else if (text == "high")
    profile = 2;
}

}  // namespace zelvo
