#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "api/video_codecs/builtin_video_decoder_factory.h"
#include "modules/video_coding/codecs/h264/include/h264.h"
#include "modules/video_coding/include/video_coding_defines.h"
#include "modules/video_coding/video_receive_pipeline.h"

namespace {

class NullFeedback : public webrtc::KeyFrameRequestSender,
                     public webrtc::NackSender {
 public:
  void RequestKeyFrame() override {}
  void SendNack(const std::vector<uint16_t>& sequence_numbers) override {}
};

// One pipeline for the whole run, as a long-lived receive stream sees one
// hostile sender after another. Never destroyed: its decoding queue lives
// to the end of the process.
webrtc::VideoReceivePipeline* Pipeline() {
  static NullFeedback* feedback = new NullFeedback();
  static webrtc::VideoReceivePipeline* pipeline = [] {
    webrtc::VideoReceivePipeline::Config config;
    config.codecs.emplace(96, webrtc::CreateH264Format(true, "1"));
    config.codecs.emplace(97, webrtc::SdpVideoFormat("VP8"));
    static std::unique_ptr<webrtc::VideoDecoderFactory> decoders =
        webrtc::CreateBuiltinVideoDecoderFactory();
    config.decoder_factory = decoders.get();
    config.key_frame_request_sender = feedback;
    config.nack_sender = feedback;
    config.max_packets = 256;
    return new webrtc::VideoReceivePipeline(config);
  }();
  return pipeline;
}

}  // namespace

// Records of: payload type selector, sequence step, timestamp step, flags,
// length, payload. Packets go in out of order, duplicated and truncated.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  webrtc::VideoReceivePipeline* pipeline = Pipeline();
  static uint16_t seq = 0;
  static uint32_t timestamp = 0;
  size_t position = 0;
  while (size - position >= 5) {
    const int payload_type = 95 + data[position] % 4;
    seq = static_cast<uint16_t>(seq + static_cast<int8_t>(data[position + 1]));
    timestamp += data[position + 2] * 90u;
    const bool marker = (data[position + 3] & 1) != 0;
    const size_t length = data[position + 4] * 4u;
    position += 5;
    const size_t available = std::min(length, size - position);
    pipeline->OnRtpPayload(
        payload_type, seq, timestamp, marker,
        rtc::ArrayView<const uint8_t>(data + position, available), 0);
    position += available;
  }
  return 0;
}
