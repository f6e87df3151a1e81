#ifndef DEMO_CORE_DIRECT_STREAMING_CONTROLLER_H_
#define DEMO_CORE_DIRECT_STREAMING_CONTROLLER_H_

#include <string>

#include "demo/core/demo_window_host.h"

namespace zvdemo {

// The direct live stream: the local camera and microphone tracks forwarded
// unchanged to the live ingest address. One button starts and stops it; its
// caption is the only record of which comes next, and leaving the room does
// not reset it. Results arrive on the main dialog's live-streaming listener.
// Lives on the UI thread.
class DirectStreamingController {
 public:
  static constexpr char kStreamId[] = "window-forward";
  static constexpr char kStartCaption[] = "单流转推";
  static constexpr char kStopCaption[] = "停止单流转推";

  DirectStreamingController(DemoWindowHost* host, std::string publish_url);

  // The button was clicked; returns its new caption.
  std::string OnClick(const std::string& caption);

 private:
  DemoWindowHost* const host_;
  const std::string publish_url_;
};

}  // namespace zvdemo

#endif  // DEMO_CORE_DIRECT_STREAMING_CONTROLLER_H_
