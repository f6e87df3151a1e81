/*
 * Builds the starting configuration: only the three addresses come from the settings, everything
 * else keeps its member initializer.
 */
#include "demo/core/merge_streaming_config.h"

namespace zvdemo {

MergeStreamingConfig MergeStreamingConfig::Defaults(
    const LiveStreamingSettings& settings) {
  MergeStreamingConfig config;
  config.publish_url = settings.MergePublishUrl();
  config.watermark_url = settings.watermark_url;
  config.background_url = settings.background_url;
  return config;
}

}  // namespace zvdemo
