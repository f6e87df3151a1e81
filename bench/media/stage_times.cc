/*
 * Times each frame's way through the encoder and decoder by putting thin wrappers around both. The
 * wrapped factories return codecs that note the time when a frame goes in, register themselves as
 * the callback to note when it comes out, and pass everything on. The times gather in two maps
 * under one mutex, one keyed by capture timestamp and one by wire timestamp. Once the frames have
 * run, Join copies them into the caller's frames, and SummarizeStages turns those into figures per
 * stage and a list of the slowest frames.
 */
#include "bench/media/stage_times.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "api/video/video_frame.h"
#include "api/video_codecs/video_decoder.h"
#include "api/video_codecs/video_encoder.h"
#include "rtc_base/time_utils.h"

namespace webrtc {
namespace {

// How many of the slowest frames are spelled out.
constexpr size_t kSlowestShown = 8;

// Sits on both sides of the real encoder: the caller sees it as the encoder, the encoder as its
// callback. It owns the encoder but not `times`, which has to outlive it.
class TimedEncoder : public VideoEncoder, public EncodedImageCallback {
 public:
  TimedEncoder(std::unique_ptr<VideoEncoder> encoder, StageTimes* times)
      : encoder_(std::move(encoder)), times_(times) {}

  int32_t InitEncode(const VideoCodec* codec_settings,
                     int32_t number_of_cores,
                     size_t max_payload_size) override {
    return encoder_->InitEncode(codec_settings, number_of_cores,
                                max_payload_size);
  }
  int32_t RegisterEncodeCompleteCallback(
      EncodedImageCallback* callback) override {
    // Keeps the caller's callback and registers itself instead. This has to happen before the
    // first Encode, as the output is forwarded through callback_ without a check.
    callback_ = callback;
    return encoder_->RegisterEncodeCompleteCallback(this);
  }
  int32_t Release() override { return encoder_->Release(); }
  int32_t Encode(const VideoFrame& frame,
                 const std::vector<VideoFrameType>* frame_types) override {
    // Noted before the call, since an encoder may deliver its output from within Encode. The mutex
    // is free again by then, so OnEncoded can take it on the same thread.
    times_->OnEncodeStart(frame.timestamp());
    return encoder_->Encode(frame, frame_types);
  }
  void SetRates(const RateControlParameters& parameters) override {
    encoder_->SetRates(parameters);
  }
  EncoderInfo GetEncoderInfo() const override {
    return encoder_->GetEncoderInfo();
  }

  Result OnEncodedImage(const EncodedImage& image,
                        const CodecSpecificInfo* codec_specific_info,
                        const RTPFragmentationHeader* fragmentation) override {
    // Noted before forwarding, so that the time the callback takes counts towards the next stage
    // and not towards encoding.
    times_->OnEncoded(image.Timestamp(), image.size(),
                      image._frameType == VideoFrameType::kVideoFrameKey);
    return callback_->OnEncodedImage(image, codec_specific_info, fragmentation);
  }
  void OnDroppedFrame(DropReason reason) override {
    // Nothing is recorded for a dropped frame: its encoded_us stays 0.
    callback_->OnDroppedFrame(reason);
  }

 private:
  const std::unique_ptr<VideoEncoder> encoder_;
  StageTimes* const times_;
  EncodedImageCallback* callback_ = nullptr;
};

// The decoder's counterpart of TimedEncoder, with the same rules for the callback and for the
// lifetime of `times`. The timestamps it sees are those on the wire, so they go into the other
// map.
class TimedDecoder : public VideoDecoder, public DecodedImageCallback {
 public:
  TimedDecoder(std::unique_ptr<VideoDecoder> decoder, StageTimes* times)
      : decoder_(std::move(decoder)), times_(times) {}

  int32_t InitDecode(const VideoCodec* codec_settings,
                     int32_t number_of_cores) override {
    return decoder_->InitDecode(codec_settings, number_of_cores);
  }
  int32_t Decode(const EncodedImage& input_image,
                 bool missing_frames,
                 int64_t render_time_ms) override {
    times_->OnDecodeStart(input_image.Timestamp());
    return decoder_->Decode(input_image, missing_frames, render_time_ms);
  }
  int32_t RegisterDecodeCompleteCallback(
      DecodedImageCallback* callback) override {
    callback_ = callback;
    return decoder_->RegisterDecodeCompleteCallback(this);
  }
  int32_t Release() override { return decoder_->Release(); }
  const char* ImplementationName() const override {
    return decoder_->ImplementationName();
  }

  // A decoder may report through any of the three overloads. Each one notes the time and forwards
  // to the same overload, so the receiver still gets the decode time and qp where the decoder gave
  // them.
  int32_t Decoded(VideoFrame& frame) override {
    times_->OnDecoded(frame.timestamp());
    return callback_->Decoded(frame);
  }
  int32_t Decoded(VideoFrame& frame, int64_t decode_time_ms) override {
    times_->OnDecoded(frame.timestamp());
    return callback_->Decoded(frame, decode_time_ms);
  }
  void Decoded(VideoFrame& frame,
               absl::optional<int32_t> decode_time_ms,
               absl::optional<uint8_t> qp) override {
    times_->OnDecoded(frame.timestamp());
    callback_->Decoded(frame, decode_time_ms, qp);
  }

 private:
  const std::unique_ptr<VideoDecoder> decoder_;
  StageTimes* const times_;
  DecodedImageCallback* callback_ = nullptr;
};

class TimedEncoderFactory : public VideoEncoderFactory {
 public:
  TimedEncoderFactory(std::unique_ptr<VideoEncoderFactory> factory,
                      StageTimes* times)
      : factory_(std::move(factory)), times_(times) {}
  std::vector<SdpVideoFormat> GetSupportedFormats() const override {
    return factory_->GetSupportedFormats();
  }
  CodecInfo QueryVideoEncoder(const SdpVideoFormat& format) const override {
    return factory_->QueryVideoEncoder(format);
  }
  std::unique_ptr<VideoEncoder> CreateVideoEncoder(
      const SdpVideoFormat& format) override {
    std::unique_ptr<VideoEncoder> encoder =
        factory_->CreateVideoEncoder(format);
    // A null from the wrapped factory is passed on, so the caller still learns that there is no
    // encoder for the format.
    if (!encoder)
      return nullptr;
    return std::make_unique<TimedEncoder>(std::move(encoder), times_);
  }

 private:
  const std::unique_ptr<VideoEncoderFactory> factory_;
  StageTimes* const times_;
};

class TimedDecoderFactory : public VideoDecoderFactory {
 public:
  TimedDecoderFactory(std::unique_ptr<VideoDecoderFactory> factory,
                      StageTimes* times)
      : factory_(std::move(factory)), times_(times) {}
  std::vector<SdpVideoFormat> GetSupportedFormats() const override {
    return factory_->GetSupportedFormats();
  }
  std::unique_ptr<VideoDecoder> CreateVideoDecoder(
      const SdpVideoFormat& format) override {
    std::unique_ptr<VideoDecoder> decoder =
        factory_->CreateVideoDecoder(format);
    // As with encoders, null stays null and is not hidden inside a wrapper.
    if (!decoder)
      return nullptr;
    return std::make_unique<TimedDecoder>(std::move(decoder), times_);
  }

 private:
  const std::unique_ptr<VideoDecoderFactory> factory_;
  StageTimes* const times_;
};

double Ms(int64_t from_us, int64_t to_us) {
  return (to_us - from_us) / 1000.0;
}

// One latency figure for the frames that saw both stages.
LatencyFigures Between(const std::map<uint32_t, FrameStages>& frames,
                       int64_t FrameStages::*from,
                       int64_t FrameStages::*to) {
  // The two member pointers choose the stages, so one loop serves all five spans.
  std::vector<double> spans;
  for (const auto& frame : frames) {
    // 0 means that the frame was not seen at that stage. Such frames are left out of this span
    // only, so the spans may cover different numbers of frames and their means need not add up to
    // the mean latency.
    if (frame.second.*from != 0 && frame.second.*to != 0)
      spans.push_back(Ms(frame.second.*from, frame.second.*to));
  }
  return Summarize(std::move(spans));
}

std::string Describe(const FrameStages& frame) {
  // -1.0 marks a span with an unseen end, which a real 0.0 could not be told from.
  auto span = [](int64_t from, int64_t to) {
    return from != 0 && to != 0 ? Ms(from, to) : -1.0;
  };
  char line[200];
  // A line reads, for instance, 42.0 ms = 1.0 + 8.0 + 25.0 + 5.0 + 3.0 (9000 bytes, key). The
  // total needs only capture and sink, so it holds even when a stage between them is missing.
  std::snprintf(line, sizeof(line),
                "%.1f ms = %.1f + %.1f + %.1f + %.1f + %.1f (%zu bytes%s)",
                Ms(frame.capture_us, frame.sink_us),
                span(frame.capture_us, frame.encode_start_us),
                span(frame.encode_start_us, frame.encoded_us),
                span(frame.encoded_us, frame.decode_start_us),
                span(frame.decode_start_us, frame.decoded_us),
                span(frame.decoded_us, frame.sink_us), frame.encoded_bytes,
                frame.key_frame ? ", key" : "");
  return line;
}

}  // namespace

std::unique_ptr<VideoEncoderFactory> StageTimes::WrapEncoderFactory(
    std::unique_ptr<VideoEncoderFactory> factory) {
  // The factory and each codec it creates keep a plain pointer to this object, so it must outlive
  // them all.
  return std::make_unique<TimedEncoderFactory>(std::move(factory), this);
}

std::unique_ptr<VideoDecoderFactory> StageTimes::WrapDecoderFactory(
    std::unique_ptr<VideoDecoderFactory> factory) {
  return std::make_unique<TimedDecoderFactory>(std::move(factory), this);
}

void StageTimes::OnEncodeStart(uint32_t capture_timestamp) {
  // The clock is read before the lock is taken, here and in the other three, so that waiting for
  // the mutex does not shift the time.
  const int64_t now_us = rtc::TimeMicros();
  std::lock_guard<std::mutex> lock(mutex_);
  sent_[capture_timestamp].encode_start_us = now_us;
}

void StageTimes::OnEncoded(uint32_t capture_timestamp,
                           size_t bytes,
                           bool key_frame) {
  const int64_t now_us = rtc::TimeMicros();
  std::lock_guard<std::mutex> lock(mutex_);
  // Finds the entry made by OnEncodeStart, or makes one. A second image with the same timestamp
  // overwrites the first.
  FrameStages& frame = sent_[capture_timestamp];
  frame.encoded_us = now_us;
  frame.encoded_bytes = bytes;
  frame.key_frame = key_frame;
}

void StageTimes::OnDecodeStart(uint32_t wire_timestamp) {
  const int64_t now_us = rtc::TimeMicros();
  std::lock_guard<std::mutex> lock(mutex_);
  received_[wire_timestamp].decode_start_us = now_us;
}

void StageTimes::OnDecoded(uint32_t wire_timestamp) {
  const int64_t now_us = rtc::TimeMicros();
  std::lock_guard<std::mutex> lock(mutex_);
  received_[wire_timestamp].decoded_us = now_us;
}

void StageTimes::Join(uint32_t offset,
                      std::map<uint32_t, FrameStages>* frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& frame : *frames) {
    // Copied field by field, because the caller's entry already holds the capture and sink times
    // and a whole assignment would clear them. A frame without a match keeps its zeros.
    auto sent = sent_.find(frame.first);
    if (sent != sent_.end()) {
      frame.second.encode_start_us = sent->second.encode_start_us;
      frame.second.encoded_us = sent->second.encoded_us;
      frame.second.encoded_bytes = sent->second.encoded_bytes;
      frame.second.key_frame = sent->second.key_frame;
    }
    // The unsigned sum wraps at 2^32 just as RTP timestamps do: 4294967000 with an offset of 1000
    // looks up 704.
    auto received = received_.find(frame.first + offset);
    if (received != received_.end()) {
      frame.second.decode_start_us = received->second.decode_start_us;
      frame.second.decoded_us = received->second.decoded_us;
    }
  }
}

StageFigures SummarizeStages(const std::map<uint32_t, FrameStages>& frames) {
  StageFigures figures;
  figures.to_encoder =
      Between(frames, &FrameStages::capture_us, &FrameStages::encode_start_us);
  figures.encode =
      Between(frames, &FrameStages::encode_start_us, &FrameStages::encoded_us);
  figures.to_decoder =
      Between(frames, &FrameStages::encoded_us, &FrameStages::decode_start_us);
  figures.decode =
      Between(frames, &FrameStages::decode_start_us, &FrameStages::decoded_us);
  figures.to_sink =
      Between(frames, &FrameStages::decoded_us, &FrameStages::sink_us);
  // Beyond this point an empty map would divide by zero and read by_latency[0], as at least one
  // frame is listed.
  if (frames.empty())
    return figures;
  size_t total_bytes = 0;
  std::vector<const FrameStages*> by_latency;
  for (const auto& frame : frames) {
    // A frame that Join found no encoder entry for adds 0 bytes but still counts in the mean.
    total_bytes += frame.second.encoded_bytes;
    figures.max_bytes = std::max(figures.max_bytes, frame.second.encoded_bytes);
    figures.key_frames += frame.second.key_frame ? 1 : 0;
    // Pointers into the map stay valid, since the map is not changed here; sorting them leaves the
    // frames in place.
    by_latency.push_back(&frame.second);
  }
  figures.mean_bytes = static_cast<double>(total_bytes) / frames.size();
  std::sort(by_latency.begin(), by_latency.end(),
            [](const FrameStages* a, const FrameStages* b) {
              // Longest capture-to-sink time first.
              return a->sink_us - a->capture_us > b->sink_us - b->capture_us;
            });
  // One frame in twenty, but at least 1 and at most 8: 10 frames list 1, 150 list 7, and 200 would
  // list 10 but stop at 8.
  const size_t slowest =
      std::min(kSlowestShown, std::max<size_t>(1, frames.size() / 20));
  for (size_t i = 0; i < slowest; ++i)
    figures.slowest += "  " + Describe(*by_latency[i]) + "\n";
  return figures;
}

}  // namespace webrtc
