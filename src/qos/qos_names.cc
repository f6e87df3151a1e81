#include "src/qos/qos_names.h"

namespace zelvo {

Json::Value TrackIdsToJson(const std::list<std::string>& track_ids) {
  Json::Value array;
  for (const std::string& id : track_ids) {
    Json::Value object(Json::objectValue);
    object["track_id"] = id;
    array.append(object);
  }
  return array;
}

const char* EncoderTypeName(int encoder_type) {
  switch (encoder_type) {
    case 0:
      return "EncodeOpenH264";
    case 2:
      return "EncodeH264NVENC";
    case 3:
      return "EncodeH264MobileHwCodec";
    default:
      return "EncodeH264QSV";
  }
}

const char* TransportPolicyName(int policy) {
  switch (policy) {
    case 0:
      return "ForceUDP";
    case 1:
      return "ForceTCP";
    default:
      return "PreferUDP";
  }
}

const char* LogLevelName(int level) {
  switch (level) {
    case 0:
      return "None";
    case 1:
      return "Verbose";
    case 2:
      return "Info";
    case 3:
      return "Warning";
    default:
      return "Error";
  }
}

const char* NetworkGradeName(int grade) {
  switch (grade) {
    case 1:
      return "EXCELLENT";
    case 2:
      return "GOOD";
    case 3:
      return "FAIR";
    case 4:
      return "POOR";
    default:
      return "INVALID";
  }
}

int NetworkTypeCode(int platform_type) {
  switch (platform_type) {
    case 0:
    case 1:
      return 0;
    case 2:
      return 1;
    case 3:
      return 2;
    default:
      return -1;
  }
}

}  // namespace zelvo
