#ifndef SRC_QOS_QOS_NAMES_H_
#define SRC_QOS_QOS_NAMES_H_

#include <json/value.h>

#include <list>
#include <string>

namespace zelvo {

// Names and codes under which the endpoint knows the library's enumerations.
const char* EncoderTypeName(int encoder_type);
const char* TransportPolicyName(int policy);
const char* LogLevelName(int level);
const char* NetworkGradeName(int grade);
// The platform's network types as the endpoint counts them: 0 or 1 -> 0,
// 2 -> 1, 3 -> 2, anything else -1.
int NetworkTypeCode(int platform_type);

// {"track_id": id} for each id; null for an empty list.
Json::Value TrackIdsToJson(const std::list<std::string>& track_ids);

}  // namespace zelvo

#endif  // SRC_QOS_QOS_NAMES_H_
