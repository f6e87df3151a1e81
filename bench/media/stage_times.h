#ifndef BENCH_MEDIA_STAGE_TIMES_H_
#define BENCH_MEDIA_STAGE_TIMES_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "api/video_codecs/video_decoder_factory.h"
#include "api/video_codecs/video_encoder_factory.h"
#include "bench/media/playout_figures.h"

namespace webrtc {

// One frame that reached the sink, with when it passed each stage
// (rtc::TimeMicros). A stage the frame was not seen at is 0.
struct FrameStages {
  int64_t capture_us = 0;
  int64_t encode_start_us = 0;
  int64_t encoded_us = 0;
  int64_t decode_start_us = 0;
  int64_t decoded_us = 0;
  int64_t sink_us = 0;
  size_t encoded_bytes = 0;
  bool key_frame = false;
};

// Where the capture-to-sink latency of the measured frames went: capture
// to the encoder taking the frame, encoding, encoder output to the decoder
// taking the frame (packetizing, pacer, network, frame buffer), decoding,
// and decoder output to the sink.
struct StageFigures {
  LatencyFigures to_encoder;
  LatencyFigures encode;
  LatencyFigures to_decoder;
  LatencyFigures decode;
  LatencyFigures to_sink;
  // Encoded size of the measured frames, in bytes.
  double mean_bytes = 0;
  size_t max_bytes = 0;
  int key_frames = 0;
  // The stages of the slowest frames (those at or above the p95 latency).
  std::string slowest;
};

// Records when frames enter and leave the kit's encoder and decoder, by
// wrapping their factories. Encoders see the capture timestamp, decoders
// the one on the wire; `Join` matches them with the sender's offset.
// Thread-safe: the encoder queue and the decoding thread call it.
class StageTimes {
 public:
  std::unique_ptr<VideoEncoderFactory> WrapEncoderFactory(
      std::unique_ptr<VideoEncoderFactory> factory);
  std::unique_ptr<VideoDecoderFactory> WrapDecoderFactory(
      std::unique_ptr<VideoDecoderFactory> factory);

  void OnEncodeStart(uint32_t capture_timestamp);
  void OnEncoded(uint32_t capture_timestamp, size_t bytes, bool key_frame);
  void OnDecodeStart(uint32_t wire_timestamp);
  void OnDecoded(uint32_t wire_timestamp);

  // Fills the encoder and decoder stages of `frames`, keyed by capture
  // timestamp; `offset` is wire minus capture timestamp.
  void Join(uint32_t offset, std::map<uint32_t, FrameStages>* frames);

 private:
  std::mutex mutex_;
  std::map<uint32_t, FrameStages> sent_;
  std::map<uint32_t, FrameStages> received_;
};

StageFigures SummarizeStages(const std::map<uint32_t, FrameStages>& frames);

}  // namespace webrtc

#endif  // BENCH_MEDIA_STAGE_TIMES_H_
