/*
 * Builds the live-streaming addresses from environment variables with fallbacks. The ingest host
 * is the base for the two publish addresses and for the default picture addresses, so it is
 * settled first.
 */
#include "demo/core/live_streaming_settings.h"

#include <cstdlib>

namespace zvdemo {
namespace {

constexpr char kStreamPath[] = "/sdk-live/window-forward";

std::string Environment(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  // A variable set to an empty string counts as unset.
  return value && *value ? std::string(value) : fallback;
}

}  // namespace

LiveStreamingSettings LiveStreamingSettings::FromEnvironment() {
  LiveStreamingSettings settings;
  // The fallback is the member's own initial value, so the default host is written only in the
  // struct.
  settings.ingest_host =
      Environment("ZVRTC_DEMO_LIVE_HOST", settings.ingest_host);
  // Must follow the host lookup, or the pictures would point at the default host. A port given
  // with the host lands in these http addresses as well as in the rtmp ones.
  const std::string images = "http://" + settings.ingest_host + "/images/";
  settings.watermark_url =
      Environment("ZVRTC_DEMO_WATERMARK_URL", images + "watermark.png");
  settings.background_url =
      Environment("ZVRTC_DEMO_BACKGROUND_URL", images + "background.png");
  return settings;
}

std::string LiveStreamingSettings::MergePublishUrl() const {
  // Same path as the direct stream; only the query tells the two addresses apart.
  return "rtmp://" + ingest_host + kStreamPath + "?serialnum=1";
}

std::string LiveStreamingSettings::DirectPublishUrl() const {
  return "rtmp://" + ingest_host + kStreamPath;
}

}  // namespace zvdemo
