#ifndef DEMO_CORE_MERGE_STREAMING_CONFIG_H_
#define DEMO_CORE_MERGE_STREAMING_CONFIG_H_

#include <string>

#include "demo/core/live_streaming_settings.h"

namespace zvdemo {

// The demo's settings of the merged (transcoding) live stream: the stream
// itself, its watermark and background, and where the local and remote
// tracks go in the layout. Bitrates in bits per second.
struct MergeStreamingConfig {
  std::string publish_url;
  int width = 480;
  int height = 480;
  int fps = 20;
  int bitrate = 800000;
  int max_bitrate = 1000000;
  int min_bitrate = 500000;
  int stretch_mode = 0;
  std::string watermark_url;
  int watermark_x = 0;
  int watermark_y = 0;
  int watermark_width = 80;
  int watermark_height = 80;
  std::string background_url;
  int background_x = 0;
  int background_y = 0;
  int background_width = 300;
  int background_height = 100;
  bool local_video = true;
  bool local_audio = true;
  int local_x = 0;
  int local_y = 0;
  int local_width = 200;
  int local_height = 200;
  bool remote_video = true;
  bool remote_audio = true;
  int remote_x = 200;
  int remote_y = 200;
  int remote_width = 200;
  int remote_height = 200;
  bool hold_last_frame = false;

  // The defaults, with the addresses of `settings`.
  static MergeStreamingConfig Defaults(const LiveStreamingSettings& settings);
};

}  // namespace zvdemo

#endif  // DEMO_CORE_MERGE_STREAMING_CONFIG_H_
