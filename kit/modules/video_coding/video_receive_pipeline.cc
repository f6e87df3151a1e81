/*
 * Takes RTP payloads on the caller's thread and turns them into decoded frames on the decode
 * queue. OnRtpPayload parses a packet, feeds the NACK module and the packet buffer, and moves
 * finished frames to the frame buffer; a posted DecodeReadyFrames then drains that buffer until
 * nothing is ready. The same drain runs from a regular tick and from wake-ups timed by the frame
 * buffer. crit_ guards the buffers and statistics and is released around Decode, NACK sending and
 * the sink, while stopping_ and wake_up_at_ms_ belong to the queue.
 */
#include "modules/video_coding/video_receive_pipeline.h"

#include <strings.h>

#include <algorithm>

#include "modules/video_coding/include/video_error_codes.h"
#include "rtc_base/event.h"
#include "rtc_base/logging.h"
#include "rtc_base/time_utils.h"

namespace webrtc {
namespace {

constexpr int64_t kMinKeyFrameRequestIntervalMs = 200;
constexpr uint32_t kTickMs = 20;
// A gap this much longer than the usual frame interval is a freeze.
constexpr int64_t kFreezeExtraMs = 150;
// How long after a packet that left its frame unfinished nothing else may
// come before the frame's last packet counts as lost: well above the gaps
// between the packets of one frame, which leave the pacer every few
// milliseconds, and well below the next frame's interval.
constexpr uint32_t kUnfinishedFrameStallMs = 12;

VideoCodecType CodecTypeOf(const SdpVideoFormat& format) {
  return PayloadStringToCodecType(format.name.c_str());
}

}  // namespace

VideoReceivePipeline::Config::Config() = default;
VideoReceivePipeline::Config::Config(const Config&) = default;
VideoReceivePipeline::Config::~Config() = default;

VideoReceivePipeline::VideoReceivePipeline(const Config& config)
    : config_(config),
      packet_buffer_(config.max_packets),
      frame_buffer_(config.max_frames, config.max_wait_ms),
      decode_queue_(std::make_unique<rtc::TaskQueue>("DecodingThread")) {
  for (const auto& codec : config_.codecs) {
    Decoder decoder{codec.second, CodecTypeOf(codec.second),
                    VideoRtpDepacketizer::Create(CodecTypeOf(codec.second)),
                    nullptr, false};
    // Packets of a payload type left out here are later counted as unknown.
    if (decoder.depacketizer == nullptr) {
      RTC_LOG(LS_WARNING) << "webrtc::VideoReceivePipeline no depacketizer for "
                          << codec.second.ToString();
      continue;
    }
    decoders_.emplace(codec.first, std::move(decoder));
  }
  // Comes last: the tick's work uses decoders_, which is filled above without the lock.
  ScheduleTick();
}

VideoReceivePipeline::~VideoReceivePipeline() {
  // Stopped from the queue itself: a tick running meanwhile would post
  // its successor to a queue that is going away.
  rtc::Event stopped;
  decode_queue_->PostTask([this, &stopped] {
    stopping_ = true;
    stopped.Set();
  });
  stopped.Wait(rtc::Event::kForever);
  // Once the queue is gone no Decode can be running, so the decoders can be released from this
  // thread.
  decode_queue_.reset();
  for (auto& decoder : decoders_) {
    if (decoder.second.decoder != nullptr)
      decoder.second.decoder->Release();
  }
}

bool VideoReceivePipeline::OnRtpPayload(int payload_type,
                                        uint16_t seq_num,
                                        uint32_t timestamp,
                                        bool marker,
                                        rtc::ArrayView<const uint8_t> payload,
                                        int64_t receive_time_ms) {
  std::vector<uint16_t> nacks;
  bool key_frame_needed = false;
  bool frames_ready = false;
  bool recovered = false;
  // Waiting and request intervals run on the kit's clock; the arrival time
  // is only recorded.
  const int64_t now_ms = rtc::TimeMillis();
  {
    rtc::CritScope lock(&crit_);
    ++stats_.packets_received;
    auto decoder = decoders_.find(payload_type);
    if (decoder == decoders_.end()) {
      ++stats_.packets_unknown_payload_type;
      return false;
    }
    absl::optional<VideoRtpDepacketizer::ParsedRtpPayload> parsed =
        decoder->second.depacketizer->Parse(payload);
    if (!parsed) {
      ++stats_.packets_malformed;
      return false;
    }
    const bool key_start =
        parsed->video_header.frame_type == VideoFrameType::kVideoFrameKey &&
        parsed->video_header.is_first_packet_in_frame;
    // Without a NACK sender the module is not fed, and only a cleared packet buffer can ask for a
    // key frame here.
    if (config_.nack_sender != nullptr) {
      video_coding::NackModule::Result nack =
          nack_module_.OnReceivedPacket(seq_num, key_start, now_ms);
      nacks = std::move(nack.nack_batch);
      key_frame_needed = nack.key_frame_needed;
      recovered = nack.recovered;
      if (recovered)
        ++stats_.packets_recovered;
    }
    video_coding::PacketBuffer::Packet packet;
    packet.seq_num = seq_num;
    packet.timestamp = timestamp;
    packet.marker = marker;
    packet.payload_type = payload_type;
    packet.receive_time_ms = receive_time_ms;
    packet.retransmitted = recovered;
    packet.video_header = parsed->video_header;
    packet.payload = std::move(parsed->video_payload);
    // The buffer keeps a running total, so the difference is what this one packet caused.
    const int discarded_before = packet_buffer_.discarded_packets();
    video_coding::PacketBuffer::InsertResult result =
        packet_buffer_.InsertPacket(packet);
    stats_.packets_discarded +=
        packet_buffer_.discarded_packets() - discarded_before;
    key_frame_needed = key_frame_needed || result.buffer_cleared;
    for (std::unique_ptr<video_coding::EncodedFrame>& frame : result.frames) {
      ++stats_.frames_received;
      if (frame->is_keyframe())
        ++stats_.key_frames_received;
      frame_buffer_.InsertFrame(std::move(frame), now_ms);
      frames_ready = true;
    }
    if (key_frame_needed)
      MaybeRequestKeyFrame(now_ms);
  }
  SendNacks(nacks);
  if (frames_ready)
    decode_queue_->PostTask([this] { DecodeReadyFrames(); });
  if (config_.nack_sender != nullptr && !marker) {
    // A repair that is still the newest packet answers a stalled frame's
    // request: the packets sent after its original would have come by now,
    // so the next one of a lost run is asked for without waiting again.
    if (recovered)
      AskAfterStalledRepair(seq_num);
    else
      WatchUnfinishedFrame(seq_num);
  }
  return recovered;
}

// Runs on the receiving thread for a repair, and on the decode queue when the delay of
// WatchUnfinishedFrame ends.
void VideoReceivePipeline::AskAfterStalledRepair(uint16_t seq_num) {
  std::vector<uint16_t> nacks;
  {
    rtc::CritScope lock(&crit_);
    nacks = nack_module_.OnUnfinishedFrameStalled(seq_num, rtc::TimeMillis())
                .nack_batch;
  }
  SendNacks(nacks);
}

// Each call posts its own task and none is cancelled when newer packets come; whether seq_num is
// still the newest is settled only when the task runs.
void VideoReceivePipeline::WatchUnfinishedFrame(uint16_t seq_num) {
  decode_queue_->PostDelayedTask(
      [this, seq_num] {
        if (!stopping_)
          AskAfterStalledRepair(seq_num);
      },
      kUnfinishedFrameStallMs);
}

void VideoReceivePipeline::OnPaddingPacket(uint16_t seq_num) {
  const int64_t now_ms = rtc::TimeMillis();
  rtc::CritScope lock(&crit_);
  // The NACK module has to see this number too, or the next packet would show a gap here.
  if (config_.nack_sender != nullptr)
    nack_module_.OnReceivedPacket(seq_num, false, now_ms);
  frame_buffer_.PaddingReceived(packet_buffer_.PaddingReceived(seq_num));
}

// Called with crit_ held. The frame buffer's number is wider than 16 bits, so comparing it with
// the last one cleared still works after the RTP numbers wrap, and repeated calls do nothing.
void VideoReceivePipeline::ClearDroppedFrames() {
  const absl::optional<int64_t> dropped = frame_buffer_.dropped_through_seq();
  if (!dropped || *dropped <= cleared_through_seq_)
    return;
  cleared_through_seq_ = *dropped;
  // The low 16 bits are the RTP number: 131071 gives 65535, and the number after it wraps to 0
  // through the cast below.
  const uint16_t seq = static_cast<uint16_t>(*dropped & 0xFFFF);
  packet_buffer_.ClearTo(seq);
  nack_module_.ClearUpTo(static_cast<uint16_t>(seq + 1));
}

// Takes crit_ only for the counters and releases it before calling the sender. An empty batch does
// not count as a request.
void VideoReceivePipeline::SendNacks(const std::vector<uint16_t>& batch) {
  if (batch.empty() || config_.nack_sender == nullptr)
    return;
  {
    rtc::CritScope lock(&crit_);
    ++stats_.nack_requests;
    stats_.nacked_packets += batch.size();
  }
  config_.nack_sender->SendNack(batch);
}

// Called with crit_ held; one limit covers all reasons for a request. After a request at 1000 ms,
// one at 1150 is dropped and one at 1200 goes out. The sender runs under the lock, so it must not
// wait for a thread that needs crit_.
void VideoReceivePipeline::MaybeRequestKeyFrame(int64_t now_ms) {
  if (last_key_frame_request_ms_ >= 0 &&
      now_ms - last_key_frame_request_ms_ < kMinKeyFrameRequestIntervalMs) {
    return;
  }
  last_key_frame_request_ms_ = now_ms;
  ++stats_.key_frame_requests;
  if (config_.key_frame_request_sender != nullptr)
    config_.key_frame_request_sender->RequestKeyFrame();
}

void VideoReceivePipeline::RequestKeyFrame() {
  rtc::CritScope lock(&crit_);
  MaybeRequestKeyFrame(rtc::TimeMillis());
}

void VideoReceivePipeline::OnRttUpdate(int64_t rtt_ms) {
  rtc::CritScope lock(&crit_);
  nack_module_.UpdateRtt(rtt_ms);
}

// Called on the decode queue with crit_ held. The decoder is created when the first frame of its
// payload type comes up for decoding, not at construction.
VideoDecoder* VideoReceivePipeline::DecoderFor(int payload_type) {
  auto it = decoders_.find(payload_type);
  if (it == decoders_.end() || config_.decoder_factory == nullptr)
    return nullptr;
  Decoder& decoder = it->second;
  if (!decoder.initialized) {
    // Set before the attempt, so a format that fails is not tried again for every frame; its
    // frames are dropped from then on.
    decoder.initialized = true;
    decoder.decoder =
        config_.decoder_factory->CreateVideoDecoder(decoder.format);
    VideoCodec codec;
    codec.codecType = decoder.type;
    if (decoder.decoder == nullptr ||
        decoder.decoder->InitDecode(&codec, 1) != WEBRTC_VIDEO_CODEC_OK) {
      RTC_LOG(LS_ERROR) << "webrtc::VideoReceivePipeline cannot decode "
                        << decoder.format.ToString();
      decoder.decoder.reset();
      return nullptr;
    }
    decoder.decoder->RegisterDecodeCompleteCallback(this);
  }
  // The one in use: a stream may switch payload types and back.
  if (decoder.decoder)
    stats_.decoder_implementation = decoder.decoder->ImplementationName();
  return decoder.decoder.get();
}

// Each round picks one frame under the lock and decodes it outside, so packets can still come in
// during a decode.
void VideoReceivePipeline::DecodeReadyFrames() {
  while (true) {
    std::unique_ptr<video_coding::EncodedFrame> frame;
    VideoDecoder* decoder = nullptr;
    int64_t now_ms = 0;
    {
      rtc::CritScope lock(&crit_);
      bool key_frame_needed = false;
      int64_t wait_ms = -1;
      now_ms = rtc::TimeMillis();
      const int dropped_before = frame_buffer_.dropped_frames();
      frame = frame_buffer_.NextFrame(now_ms, &key_frame_needed, &wait_ms);
      stats_.frames_dropped += frame_buffer_.dropped_frames() - dropped_before;
      // Done before the lock is released, so that the next NACK round no longer asks for packets
      // of dropped frames.
      ClearDroppedFrames();
      if (key_frame_needed)
        MaybeRequestKeyFrame(now_ms);
      if (frame == nullptr) {
        // Nothing is ready: wait_ms tells when to look again, and a negative value means that no
        // wake-up is needed.
        ScheduleWakeUp(wait_ms, now_ms);
        return;
      }
      ++stats_.jitter_buffer_emitted_count;
      stats_.total_jitter_buffer_delay_ms +=
          std::max<int64_t>(0, now_ms - frame->first_packet_received_ms);
      decoder = DecoderFor(frame->payload_type);
      if (decoder == nullptr) {
        ++stats_.frames_dropped;
        continue;
      }
    }
    if (config_.frame_observer)
      config_.frame_observer(*frame);
    // Decoders live on this queue; Decode runs outside the packet lock.
    const int32_t result = decoder->Decode(*frame, false, 0);
    rtc::CritScope lock(&crit_);
    // Counted from the moment the frame was picked, so creating the decoder and running the
    // observer are part of the time.
    frame_buffer_.OnDecodeTime(rtc::TimeMillis() - now_ms);
    if (result != WEBRTC_VIDEO_CODEC_OK) {
      ++stats_.decode_errors;
      frame_buffer_.DecodeFailed();
      MaybeRequestKeyFrame(rtc::TimeMillis());
    }
  }
}

void VideoReceivePipeline::ScheduleWakeUp(int64_t wait_ms, int64_t now_ms) {
  if (wait_ms < 0 || stopping_)
    return;
  const int64_t at_ms = now_ms + wait_ms;
  // With a wake-up due at 1040, a call at 1000 with a wait of 50 is already covered, while a wait
  // of 30 posts another for 1030. The later task stays posted and just looks once more.
  if (wake_up_at_ms_ >= now_ms && wake_up_at_ms_ <= at_ms)
    return;  // An earlier wake-up looks again anyway.
  wake_up_at_ms_ = at_ms;
  decode_queue_->PostDelayedTask(
      [this] {
        if (!stopping_)
          DecodeReadyFrames();
      },
      static_cast<uint32_t>(std::max<int64_t>(wait_ms, 1)));
}

// Without a reported decode time the frame counts as decoded but adds 0 to the total decode time.
int32_t VideoReceivePipeline::Decoded(VideoFrame& frame) {
  Decoded(frame, absl::nullopt, absl::nullopt);
  return 0;
}

void VideoReceivePipeline::Decoded(VideoFrame& frame,
                                   absl::optional<int32_t> decode_time_ms,
                                   absl::optional<uint8_t> qp) {
  {
    rtc::CritScope lock(&crit_);
    const int64_t now_ms = rtc::TimeMillis();
    ++stats_.frames_decoded;
    stats_.frame_width = frame.width();
    stats_.frame_height = frame.height();
    stats_.total_decode_time_ms += decode_time_ms.value_or(0);
    if (last_delivered_ms_ >= 0) {
      const int64_t interval = now_ms - last_delivered_ms_;
      // The second frame brings the first interval, which is compared with itself and so is no
      // freeze. From then on, frame n has n - 2 earlier intervals to average.
      const int64_t average =
          stats_.frames_decoded > 2
              ? stats_.total_frames_duration_ms / (stats_.frames_decoded - 2)
              : interval;
      stats_.total_frames_duration_ms += interval;
      // At an average of 33 ms an interval above 183 ms is a freeze; at 100 ms it takes more than
      // 300. The factor of three is the larger limit once the average passes 75 ms.
      if (interval > std::max<int64_t>(3 * average, average + kFreezeExtraMs)) {
        stats_.total_freezes_duration_ms += interval;
        ++stats_.freeze_count;
      }
    }
    last_delivered_ms_ = now_ms;
  }
  // A frame that comes without a time gets the moment of delivery.
  if (frame.timestamp_us() == 0)
    frame.set_timestamp_us(rtc::TimeMicros());
  if (config_.sink != nullptr)
    config_.sink->OnFrame(frame);
}

// Posts a single tick. OnTick calls this again after its work, so ticks do not pile up behind a
// slow decode.
void VideoReceivePipeline::ScheduleTick() {
  if (stopping_)
    return;
  decode_queue_->PostDelayedTask(
      [this] {
        if (!stopping_)
          OnTick();
      },
      kTickMs);
}

void VideoReceivePipeline::OnTick() {
  std::vector<uint16_t> nacks;
  {
    rtc::CritScope lock(&crit_);
    if (config_.nack_sender != nullptr)
      nacks = nack_module_.Process(rtc::TimeMillis()).nack_batch;
  }
  SendNacks(nacks);
  // Frames that waited too long for a lost predecessor move on.
  DecodeReadyFrames();
  ScheduleTick();
}

VideoReceivePipeline::Stats VideoReceivePipeline::GetStats() const {
  rtc::CritScope lock(&crit_);
  Stats stats = stats_;
  // These two are read from the frame buffer at the time of the call; the rest is a copy of the
  // running counters.
  stats.jitter_estimate_ms = frame_buffer_.jitter_delay_ms();
  stats.target_delay_ms = frame_buffer_.target_delay_ms();
  return stats;
}

}  // namespace webrtc
