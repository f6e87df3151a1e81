/*
 * Takes raw frames from a video source, encodes them on a task queue of its own and passes the
 * encoded images to a sink. OnFrame admits a frame only when no other is queued or being encoded;
 * EncodeOnQueue then limits the frame rate, sets up the encoder when the picture size changes and
 * starts the encode. The encoder answers through OnEncodedImage, which updates the statistics and
 * may append an SEI unit. Encoder, layers and rates belong to the queue, so other threads change
 * them by posting; statistics have their own lock.
 */
#include "video/video_stream_encoder.h"

#include <algorithm>

#include "api/video/video_codec_type.h"
#include "common_video/h264/h264_common.h"
#include "common_video/h264/sei_user_data.h"
#include "media/engine/simulcast.h"
#include "modules/video_coding/include/video_codec_interface.h"
#include "rtc_base/event.h"
#include "rtc_base/logging.h"
#include "rtc_base/time_utils.h"

namespace webrtc {
namespace {

// Frames closer together than this share of the frame interval are over
// the rate.
constexpr double kFrameIntervalTolerance = 0.75;
constexpr int64_t kInputRateWindowMs = 1000;

}  // namespace

VideoStreamEncoder::Stats::Stats() = default;
VideoStreamEncoder::Stats::Stats(const Stats&) = default;
VideoStreamEncoder::Stats::~Stats() = default;

// No encoder is made here: that waits for the first frame, whose size is needed to configure it.
VideoStreamEncoder::VideoStreamEncoder(const Settings& settings,
                                       EncodedImageCallback* sink)
    : settings_(settings),
      sink_(sink),
      is_h264_(PayloadStringToCodecType(settings.format.name.c_str()) ==
               kVideoCodecH264),
      encoder_queue_(std::make_unique<rtc::TaskQueue>("EncoderQueue")) {}

// Detaches from the source first, then releases the encoder on the queue, behind any tasks posted
// earlier. It must not run on the encoder queue, where the wait would block the very task it waits
// for.
VideoStreamEncoder::~VideoStreamEncoder() {
  SetSource(nullptr, DegradationPreference::DISABLED);
  rtc::Event done;
  encoder_queue_->PostTask([this, &done] {
    if (encoder_ != nullptr)
      encoder_->Release();
    encoder_.reset();
    done.Set();
  });
  // The task refers to the local event, so this frame has to stay until it is set.
  done.Wait(rtc::Event::kForever);
  encoder_queue_.reset();
}

// Passing the current source again only renews its wants; null just detaches.
void VideoStreamEncoder::SetSource(
    rtc::VideoSourceInterface<VideoFrame>* source,
    DegradationPreference preference) {
  rtc::CritScope lock(&source_crit_);
  if (source_ != nullptr && source_ != source)
    source_->RemoveSink(this);
  source_ = source;
  if (source_ == nullptr)
    return;
  rtc::VideoSinkWants wants;
  // Encoders want upright pictures, never above the configured rate: a
  // stream that keeps its resolution gives way in frame rate below that
  // cap, not past it. Nothing here adapts the size or the rate further, so
  // every preference leaves the size alone.
  wants.rotation_applied = false;
  wants.max_framerate_fps = settings_.max_framerate;
  static_cast<void>(preference);
  source_->AddOrUpdateSink(this, wants);
}

// A negative target counts as zero, and an absent top-layer limit lifts an earlier one. Before the
// encoder exists the values are only stored, and ReconfigureOnQueue applies them later.
void VideoStreamEncoder::SetRates(int target_bps,
                                  absl::optional<int> max_top_layer_bps) {
  encoder_queue_->PostTask([this, target_bps, max_top_layer_bps] {
    target_bps_ = std::max(0, target_bps);
    max_top_layer_bps_ = max_top_layer_bps;
    ApplyRatesOnQueue();
  });
}

void VideoStreamEncoder::SendKeyFrame() {
  // Only a flag for the next encode, so several requests made before it result in one key frame.
  key_frame_requested_ = true;
}

VideoStreamEncoder::Stats VideoStreamEncoder::GetStats() const {
  rtc::CritScope lock(&stats_crit_);
  return stats_;
}

// Copies the layers on the queue that owns them and waits for the copy. Calling it on the encoder
// queue would block forever. The result is empty until a frame has configured the encoder.
std::vector<VideoStream> VideoStreamEncoder::GetLayers() const {
  std::vector<VideoStream> layers;
  rtc::Event done;
  encoder_queue_->PostTask([this, &layers, &done] {
    layers = layers_;
    done.Set();
  });
  done.Wait(rtc::Event::kForever);
  return layers;
}

void VideoStreamEncoder::OnFrame(const VideoFrame& frame) {
  const int64_t now_ms = rtc::TimeMillis();
  {
    rtc::CritScope lock(&stats_crit_);
    input_times_ms_.push_back(now_ms);
    // Arrival times are in ascending order, so a binary search finds the first one still inside
    // the window. With a window of 1000 ms, 30 remaining entries give a rate of 30.
    input_times_ms_.erase(
        input_times_ms_.begin(),
        std::lower_bound(input_times_ms_.begin(), input_times_ms_.end(),
                         now_ms - kInputRateWindowMs));
    stats_.input_frame_rate = static_cast<double>(input_times_ms_.size()) *
                              1000.0 / kInputRateWindowMs;
  }
  // One frame waits at most: a slow encoder drops input, never lags.
  if (pending_frames_.fetch_add(1) > 0) {
    // fetch_add returned the count before this frame, so above zero means another frame is queued
    // or being encoded. The increment is taken back and the frame is dropped.
    pending_frames_.fetch_sub(1);
    rtc::CritScope lock(&stats_crit_);
    ++stats_.frames_dropped_by_capture;
    return;
  }
  encoder_queue_->PostTask([this, frame] {
    EncodeOnQueue(frame);
    // The slot is freed only after EncodeOnQueue returns, and that includes its early returns for
    // dropped frames.
    pending_frames_.fetch_sub(1);
  });
}

// Creates the encoder on first use and initializes it for the given size. On failure the
// configured size is left as it was, so the next frame of the refused size tries again.
bool VideoStreamEncoder::ReconfigureOnQueue(int width, int height) {
  if (encoder_ == nullptr) {
    encoder_ =
        settings_.encoder_factory == nullptr
            ? nullptr
            : settings_.encoder_factory->CreateVideoEncoder(settings_.format);
    if (encoder_ == nullptr) {
      RTC_LOG(LS_ERROR) << "webrtc::VideoStreamEncoder no encoder for "
                        << settings_.format.ToString();
      return false;
    }
    encoder_->RegisterEncodeCompleteCallback(this);
  }
  layers_ =
      settings_.num_layers > 1
          ? cricket::GetNormalSimulcastLayers(settings_.num_layers, width,
                                              height, settings_.max_qp,
                                              settings_.max_framerate)
          : std::vector<VideoStream>{cricket::GetSingleLayer(
                width, height, settings_.max_qp, settings_.max_framerate)};
  VideoCodec codec = cricket::CreateVideoCodec(
      PayloadStringToCodecType(settings_.format.name.c_str()), layers_,
      settings_.is_screencast ? VideoCodecMode::kScreensharing
                              : VideoCodecMode::kRealtimeVideo);
  // Codec bitrates are in kbps while target_bps_ is in bps. A target of 1500000 becomes 1500, and
  // with a maximum of 1200 the encoder starts at 1200.
  codec.startBitrate = std::max<unsigned int>(
      codec.minBitrate,
      std::min<unsigned int>(target_bps_ / 1000, codec.maxBitrate));
  const int32_t result =
      encoder_->InitEncode(&codec, 2, settings_.max_payload_size);
  if (result != WEBRTC_VIDEO_CODEC_OK) {
    RTC_LOG(LS_ERROR) << "webrtc::VideoStreamEncoder InitEncode failed: "
                      << result << " for " << codec.ToString();
    layers_.clear();
    return false;
  }
  configured_width_ = width;
  configured_height_ = height;
  // A decoder cannot continue across the restart from earlier frames, so the next one must be a
  // key frame.
  key_frame_requested_ = true;
  {
    rtc::CritScope lock(&stats_crit_);
    stats_.encoder_implementation_name =
        encoder_->GetEncoderInfo().implementation_name;
    // Counters are per layer (per SSRC) and survive reconfiguration.
    stats_.layers.resize(layers_.size());
    for (size_t i = 0; i < layers_.size(); ++i) {
      stats_.layers[i].width = layers_[i].width;
      stats_.layers[i].height = layers_[i].height;
    }
  }
  // InitEncode was given only a total start rate; this hands the encoder the split over the new
  // layers.
  ApplyRatesOnQueue();
  return true;
}

// Splits the target over the layers. Suppose the lower of two has a target of 150 kbps and the top
// one a minimum of 150 and a maximum of 1700. A total of 1000 gives 150 and 850, or 150 and 500
// with a top-layer limit of 500. A total of 250 leaves 100 after the first layer, below the top
// one's minimum, so that layer gets nothing.
void VideoStreamEncoder::ApplyRatesOnQueue() {
  if (encoder_ == nullptr || layers_.empty())
    return;
  // Lower layers first: each gets its target while it can have at least
  // its minimum; the top layer takes the rest up to its maximum.
  VideoBitrateAllocation allocation;
  int remaining = target_bps_;
  for (size_t i = 0; i < layers_.size(); ++i) {
    const VideoStream& layer = layers_[i];
    const bool top = i + 1 == layers_.size();
    // The lowest layer is exempt from the minimum, so that some video still flows at a low target.
    // Stopping here also leaves every higher layer without a rate.
    if (i > 0 && remaining < layer.min_bitrate_bps)
      break;
    int ceiling = top ? layer.max_bitrate_bps : layer.target_bitrate_bps;
    if (top && max_top_layer_bps_)
      ceiling = std::min(ceiling, *max_top_layer_bps_);
    const int rate = std::max(0, std::min(remaining, ceiling));
    allocation.SetBitrate(i, 0, rate);
    remaining -= rate;
  }
  encoder_->SetRates(VideoEncoder::RateControlParameters(
      allocation, settings_.max_framerate, target_bps_));
}

void VideoStreamEncoder::EncodeOnQueue(const VideoFrame& frame) {
  const int64_t now_ms = rtc::TimeMillis();
  // A negative last_encoded_ms_ means nothing has been encoded yet. At 30 fps the limit is 0.75 *
  // 1000 / 30 = 25 ms: a frame 20 ms after the last one is dropped, one 33 ms after it passes.
  // Dropped frames do not move the reference time.
  if (last_encoded_ms_ >= 0 && settings_.max_framerate > 0 &&
      now_ms - last_encoded_ms_ <
          kFrameIntervalTolerance * 1000 / settings_.max_framerate) {
    rtc::CritScope lock(&stats_crit_);
    ++stats_.frames_dropped_by_rate_limiter;
    return;
  }
  if ((frame.width() != configured_width_ ||
       frame.height() != configured_height_) &&
      !ReconfigureOnQueue(frame.width(), frame.height())) {
    return;
  }
  if (encoder_ == nullptr)
    return;
  last_encoded_ms_ = now_ms;
  // Reading and clearing in one step keeps a request that arrives during the encode for the next
  // frame.
  const VideoFrameType type = key_frame_requested_.exchange(false)
                                  ? VideoFrameType::kVideoFrameKey
                                  : VideoFrameType::kVideoFrameDelta;
  // One entry for each layer, so a key frame request reaches all simulcast layers together.
  const std::vector<VideoFrameType> types(layers_.size(), type);
  VideoFrame input = frame;
  // Screen frames may carry no capture time; the encoder needs one.
  if (input.timestamp_us() == 0)
    input.set_timestamp_us(rtc::TimeMicros());
  // RTP video runs at 90 kHz: 1000000 us becomes 90000 ticks. The cast lets the value wrap at 32
  // bits, as RTP timestamps do.
  if (input.timestamp() == 0)
    input.set_timestamp(
        static_cast<uint32_t>(input.timestamp_us() * 90 / 1000));
  // OnEncodedImage measures the encode time from here.
  encode_start_ms_ = now_ms;
  const int32_t result = encoder_->Encode(input, &types);
  if (result != WEBRTC_VIDEO_CODEC_OK) {
    RTC_LOG(LS_WARNING) << "webrtc::VideoStreamEncoder Encode failed: "
                        << result;
    // The exchange above may have used up a request that produced no image, so a key frame is
    // asked for again.
    key_frame_requested_ = true;
  }
}

EncodedImageCallback::Result VideoStreamEncoder::OnEncodedImage(
    const EncodedImage& image,
    const CodecSpecificInfo* codec_specific_info,
    const RTPFragmentationHeader* fragmentation) {
  {
    rtc::CritScope lock(&stats_crit_);
    // The spatial index tells which simulcast layer the image belongs to; without one it counts as
    // the lowest.
    const size_t index = static_cast<size_t>(image.SpatialIndex().value_or(0));
    // Count frames once per input frame: by the lowest layer.
    if (index == 0) {
      ++stats_.frames_encoded;
      stats_.total_encode_time_ms += rtc::TimeMillis() - encode_start_ms_;
    }
    if (index < stats_.layers.size()) {
      LayerStats& layer = stats_.layers[index];
      ++layer.frames_encoded;
      if (image._frameType == VideoFrameType::kVideoFrameKey)
        ++layer.key_frames_encoded;
      // A negative value means the encoder reported no QP and would distort the sum.
      if (image.qp_ >= 0)
        layer.qp_sum += image.qp_;
      layer.bytes_encoded += image.size();
      layer.width = image._encodedWidth;
      layer.height = image._encodedHeight;
    }
  }
  // The order of the tests matters: TakeSeiOnQueue uses up one of the remaining times, so it is
  // asked only when there is a fragmentation header to extend.
  if (fragmentation == nullptr || !TakeSeiOnQueue())
    return sink_->OnEncodedImage(image, codec_specific_info, fragmentation);
  // The image as encoded with one more NAL unit at its end.
  const std::vector<uint8_t> sei =
      H264::BuildSeiUserData(sei_content_, sei_uuid_);
  std::vector<uint8_t> bytes(image.data(), image.data() + image.size());
  bytes.insert(bytes.end(), sei.begin(), sei.end());
  EncodedImage with_sei = image;
  with_sei.SetEncodedData(bytes.data(), bytes.size());
  RTPFragmentationHeader fragments;
  fragments.CopyFrom(*fragmentation);
  const size_t index = fragments.Size();
  fragments.VerifyAndAllocateFragmentationHeader(index + 1);
  // Fragments leave out the start code. For an image of 1000 bytes and an SEI of 54 with its
  // four-byte start code, the new entry has offset 1004 and length 50.
  fragments.fragmentationOffset[index] =
      image.size() + H264::kNaluLongStartSequenceSize;
  fragments.fragmentationLength[index] =
      sei.size() - H264::kNaluLongStartSequenceSize;
  return sink_->OnEncodedImage(with_sei, codec_specific_info, &fragments);
}

void VideoStreamEncoder::UpdateSeiInfo(absl::optional<int> sei_times,
                                       const std::string& sei_content,
                                       const std::string& sei_uuid) {
  // Posting all three values in one task makes them change together, between frames. An absent
  // count becomes 0, which turns the SEI off.
  encoder_queue_->PostTask([this, sei_times, sei_content, sei_uuid] {
    sei_times_ = sei_times.value_or(0);
    sei_content_ = sei_content;
    sei_uuid_ = sei_uuid;
    RTC_LOG(LS_VERBOSE) << "Update sei times " << sei_times_
                        << " content length " << sei_content_.size()
                        << " uuid length " << sei_uuid_.size();
  });
}

// Decides whether the current image carries the SEI. A positive count drops by one for each image,
// so simulcast layers each use one; -1 means no limit, and 0 means none. The fields have no lock,
// so this belongs on the encoder queue, where UpdateSeiInfo writes them.
bool VideoStreamEncoder::TakeSeiOnQueue() {
  // SEI is an H.264 NAL unit: other codecs' images never carry it.
  if (!is_h264_ || sei_content_.empty())
    return false;
  if (sei_times_ > 0) {
    --sei_times_;
    return true;
  }
  return sei_times_ == -1;
}

// Counts drops reported by the encoder itself, whatever the reason, apart from those made in
// OnFrame and by the rate limit.
void VideoStreamEncoder::OnDroppedFrame(DropReason reason) {
  rtc::CritScope lock(&stats_crit_);
  ++stats_.frames_dropped_by_encoder;
}

}  // namespace webrtc
