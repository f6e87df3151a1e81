/*
 * Turns a click on the direct-streaming button into a start or stop request to the client, reading
 * the direction from the caption passed in and returning the opposite caption for the next click.
 */
#include "demo/core/direct_streaming_controller.h"

#include <strings.h>

#include <utility>

namespace zvdemo {

DirectStreamingController::DirectStreamingController(DemoWindowHost* host,
                                                     std::string publish_url)
    : host_(host), publish_url_(std::move(publish_url)) {}

std::string DirectStreamingController::OnClick(const std::string& caption) {
  zelvo::ZVDirectLiveStreamingConfig config;
  config.audio_track = host_->microphone_track();
  config.video_track = host_->camera_track();
  // Start and stop carry the same fixed id, so the stop names the stream that the start opened.
  config.stream_id = kStreamId;
  config.publish_url = publish_url_;
  const bool start = strcasecmp(caption.c_str(), kStartCaption) == 0;
  if (zelvo::ZVRTCClient* client = host_->client()) {
    if (start)
      client->StartLiveStreaming(config);
    else
      client->StopLiveStreaming(config);
  }
  return start ? kStopCaption : kStartCaption;
}

}  // namespace zvdemo
