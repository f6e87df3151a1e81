#ifndef SRC_SIGNAL_STATISTICS_FROM_MESSAGE_H_
#define SRC_SIGNAL_STATISTICS_FROM_MESSAGE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "src/signal/serializer.h"

namespace zelvo {

// One user's network grade with the loss and round-trip time of each of the
// user's tracks, as carried by "send-qos-message" and "on-qos-messages".
class StatisticsFromMessage : public Serializer {
 public:
  struct TrackQos {
    std::string track;
    std::string kind;
    int lostRate = 0;
    int64_t rtt = 0;
  };

  StatisticsFromMessage() = default;
  StatisticsFromMessage(const StatisticsFromMessage&) = default;
  StatisticsFromMessage& operator=(const StatisticsFromMessage&) = default;
  ~StatisticsFromMessage() = default;

  // {"qos": "<styled JSON of grade and tracks>"} in compact form.
  std::string Serialize() override;
  // Reads one element of the "messages" array; a "qos" text that is not
  // JSON leaves grade and tracks as they are.
  void Deserialize(const Json::Value& element) override;

  std::string playerid;
  int networkGrade = -1;
  std::vector<TrackQos> tracks_qos;
};

}  // namespace zelvo

#endif  // SRC_SIGNAL_STATISTICS_FROM_MESSAGE_H_
