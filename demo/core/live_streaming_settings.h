#ifndef DEMO_CORE_LIVE_STREAMING_SETTINGS_H_
#define DEMO_CORE_LIVE_STREAMING_SETTINGS_H_

#include <string>

namespace zvdemo {

// Where the demo asks the service to push its live streams, and the pictures
// of the merged stream. Read once from the environment:
//   ZVRTC_DEMO_LIVE_HOST       live ingest host[:port]   (127.0.0.1)
//   ZVRTC_DEMO_WATERMARK_URL   watermark picture          (on the ingest host)
//   ZVRTC_DEMO_BACKGROUND_URL  background picture         (on the ingest host)
struct LiveStreamingSettings {
  std::string ingest_host = "127.0.0.1";
  std::string watermark_url;
  std::string background_url;

  static LiveStreamingSettings FromEnvironment();

  // The merged stream's default address.
  std::string MergePublishUrl() const;
  // The address of the direct (single-stream) forward.
  std::string DirectPublishUrl() const;
};

}  // namespace zvdemo

#endif  // DEMO_CORE_LIVE_STREAMING_SETTINGS_H_
