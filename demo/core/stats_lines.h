#ifndef DEMO_CORE_STATS_LINES_H_
#define DEMO_CORE_STATS_LINES_H_

#include <string>
#include <vector>

#include "zvrtc/zv_rtc_client.h"
#include "zvrtc/zv_types.h"

namespace zvdemo {

// The statistics window's lines of one pass, UTF-8: the published audio
// tracks, every layer of the published video tracks, then the subscribed
// audio and video tracks, each in track-id order. Entries without bitrate
// (nothing sent or received yet) make no line. Calls the client's four
// statistics getters, so it runs on the thread that makes the client calls.
std::vector<std::string> CollectStatsLines(zelvo::ZVRTCClient* client);

// "high", "medium", "low", or empty for any other value.
std::string ProfileText(int profile);

}  // namespace zvdemo

#endif  // DEMO_CORE_STATS_LINES_H_
