/*
 * Encodes video frames to H.264 through FFmpeg and hands the packets out as WebRTC images.
 * FirstOpenableEncoder finds a codec name that works on this machine, and SetChosenEncoder stores
 * a name process-wide for instances built without one. After InitEncoder, Encode copies a frame
 * into a staging buffer, sends it, through a VA-API surface where needed, and drains the packets
 * that are ready. DeliverPacket matches a packet to its frame's times and strips the start codes.
 * A single mutex per instance covers InitEncoder, Encode, SetRates and Release, including the
 * delivery callback.
 */
#include "src/sdk/external_hw_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/hwcontext.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "libyuv/convert.h"
#include "rtc_base/logging.h"
#include "zvrtc/zv_types.h"

namespace zelvo {
namespace {

constexpr char kLogPrefix[] = "zelvo::ExternalHwEncoder ";
// FFmpeg's lambda per quantiser step (FF_QP2LAMBDA).
constexpr int kLambdaPerQp = 118;

constexpr char kVaapiEncoder[] = "h264_vaapi";

// The hardware encoder enabled at the last engine start-up.
std::mutex g_chosen_mutex;
// Type and name are written together under g_chosen_mutex; an empty name means that no encoder was
// chosen.
int g_chosen_encoder_type = 0;
std::string g_chosen_encoder_name;

const AVCodec* FindEncoder(const std::string& name) {
  return avcodec_find_encoder_by_name(name.c_str());
}

}  // namespace

// An empty name defers the choice to InitEncoder, which then reads the process-wide one.
ExternalHwEncoder::ExternalHwEncoder(std::string codec_name)
    : codec_name_(std::move(codec_name)) {}

ExternalHwEncoder::~ExternalHwEncoder() {
  RTC_LOG(LS_VERBOSE) << "zelvo::ExternalHwEncoder::~ExternalHwEncoder"
                      << " ReleaseEncoder";
  Release();
}

const char* ExternalHwEncoder::CodecNameOf(int encoder_type) {
  switch (encoder_type) {
    case EncodeH264QSV:
      return "h264_qsv";
    case EncodeH264NVENC:
      return "h264_nvenc";
    default:
      return nullptr;
  }
}

// The order is the preference, as FirstOpenableEncoder tries the names from the front. An unknown
// type gives an empty list.
std::vector<std::string> ExternalHwEncoder::CandidatesOf(int encoder_type) {
  std::vector<std::string> names;
  const char* name = CodecNameOf(encoder_type);
  if (name == nullptr)
    return names;
  names.push_back(name);
  // Intel's encoder is also reached through VA-API, where a render node
  // exists.
  if (encoder_type == EncodeH264QSV && !RenderNode().empty())
    names.push_back(kVaapiEncoder);
  return names;
}

// Returns the first of renderD128 to renderD135 that this process may both read and write, so a
// node without permission is passed over. Empty when there is none.
std::string ExternalHwEncoder::RenderNode() {
  for (int minor = 128; minor < 136; ++minor) {
    const std::string node = "/dev/dri/renderD" + std::to_string(minor);
    if (access(node.c_str(), R_OK | W_OK) == 0)
      return node;
  }
  return std::string();
}

// Tries the codec for real with a 1920x1080 picture at 30 frames per second, then closes it.
// Finding the codec by name is not enough: FFmpeg may include it on a machine that lacks the
// hardware or driver.
bool ExternalHwEncoder::Opens(const std::string& name) {
  const AVCodec* codec = FindEncoder(name);
  if (codec == nullptr) {
    RTC_LOG(LS_ERROR) << kLogPrefix << "hardware codec not found";
    return false;
  }
  AVCodecContext* context = avcodec_alloc_context3(codec);
  if (context == nullptr) {
    RTC_LOG(LS_ERROR) << kLogPrefix << "Could not allocate video codec context";
    return false;
  }
  context->codec_id = codec->id;
  context->width = 1920;
  context->height = 1080;
  context->time_base = AVRational{1, 30};
  context->pix_fmt =
      codec->pix_fmts != nullptr ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
  AVBufferRef* device = nullptr;
  int result = 0;
  // A VA-API encoder needs its surface pool attached before avcodec_open2.
  if (context->pix_fmt == AV_PIX_FMT_VAAPI)
    result = AttachVaapiFrames(context, &device);
  if (result >= 0)
    result = avcodec_open2(context, codec, nullptr);
  // Reached on success and failure alike; both calls accept null, so a device that was never
  // created does no harm.
  avcodec_free_context(&context);
  av_buffer_unref(&device);
  if (result < 0) {
    RTC_LOG(LS_ERROR) << kLogPrefix << "Could not open codec:" << result;
    return false;
  }
  return true;
}

std::string ExternalHwEncoder::FirstOpenableEncoder(int encoder_type) {
  const std::vector<std::string> names = CandidatesOf(encoder_type);
  if (names.empty())
    RTC_LOG(LS_ERROR) << kLogPrefix << "unrecognized hardware encoder";
  for (const std::string& name : names) {
    if (Opens(name))
      return name;
  }
  return std::string();
}

bool ExternalHwEncoder::IsSupportCurrentEncoder(int encoder_type) {
  return !FirstOpenableEncoder(encoder_type).empty();
}

// The context's width and height must be set before this call, because the surfaces take their
// size from it. `*device` belongs to the caller even when a later step fails, so the caller must
// unreference it in either case. Returns a negative FFmpeg error on failure.
int ExternalHwEncoder::AttachVaapiFrames(AVCodecContext* context,
                                         AVBufferRef** device) {
  const std::string node = RenderNode();
  // With no usable node found, null leaves the choice of device to FFmpeg.
  int result =
      av_hwdevice_ctx_create(device, AV_HWDEVICE_TYPE_VAAPI,
                             node.empty() ? nullptr : node.c_str(), nullptr, 0);
  if (result < 0)
    return result;
  AVBufferRef* frames = av_hwframe_ctx_alloc(*device);
  if (frames == nullptr)
    return AVERROR(ENOMEM);
  AVHWFramesContext* frames_context =
      reinterpret_cast<AVHWFramesContext*>(frames->data);
  frames_context->format = AV_PIX_FMT_VAAPI;
  frames_context->sw_format = AV_PIX_FMT_NV12;
  frames_context->width = context->width;
  frames_context->height = context->height;
  frames_context->initial_pool_size = 20;
  result = av_hwframe_ctx_init(frames);
  // The context takes its own reference, so the local one is dropped below whatever the result.
  if (result >= 0)
    context->hw_frames_ctx = av_buffer_ref(frames);
  av_buffer_unref(&frames);
  return result;
}

void ExternalHwEncoder::SetChosenEncoder(int encoder_type,
                                         const std::string& name) {
  std::lock_guard<std::mutex> lock(g_chosen_mutex);
  g_chosen_encoder_type = encoder_type;
  g_chosen_encoder_name = name;
}

int ExternalHwEncoder::ChosenEncoderType() {
  std::lock_guard<std::mutex> lock(g_chosen_mutex);
  return g_chosen_encoder_type;
}

std::string ExternalHwEncoder::ChosenEncoderName() {
  std::lock_guard<std::mutex> lock(g_chosen_mutex);
  return g_chosen_encoder_name;
}

// Can be called again to reconfigure; the previous encoder is released first. Returns 0 or -1.
// After a failure context_ is null, so Encode answers kFailed until a later call succeeds.
int ExternalHwEncoder::InitEncoder(const webrtc::VideoCodec& settings) {
  std::lock_guard<std::mutex> lock(mutex_);
  ReleaseLocked();
  // The floor only rises and outlives a re-initialisation: after a minimum of 300 kbit/s it stays
  // at 300000 or more, even if the next settings ask for 100.
  if (static_cast<int>(settings.minBitrate) * 1000 > bitrate_floor_bps_)
    bitrate_floor_bps_ = static_cast<int>(settings.minBitrate) * 1000;
  // A name given to the constructor takes precedence over the process-wide choice.
  std::string name = codec_name_;
  if (name.empty()) {
    name = ChosenEncoderName();
    if (name.empty()) {
      RTC_LOG(LS_ERROR) << kLogPrefix << "hwardware codec not support";
      return -1;
    }
  }
  codec_ = FindEncoder(name);
  if (codec_ == nullptr) {
    RTC_LOG(LS_ERROR) << kLogPrefix << "hwardware codec not found";
    return -1;
  }
  if (settings.width < 2 || settings.height < 2) {
    RTC_LOG(LS_ERROR) << kLogPrefix << "encode param is error";
    return -1;
  }
  context_ = avcodec_alloc_context3(codec_);
  if (context_ == nullptr) {
    RTC_LOG(LS_ERROR) << kLogPrefix << "could not allocate codec context";
    return -1;
  }
  const int fps =
      settings.maxFramerate > 0 ? static_cast<int>(settings.maxFramerate) : 30;
  width_ = settings.width;
  height_ = settings.height;
  context_->codec_id = codec_->id;
  context_->width = width_;
  context_->height = height_;
  // Encode numbers the frames 0, 1, 2 and so on, so one tick of this time base is one frame at the
  // configured rate, whatever the real capture times are.
  context_->time_base = AVRational{1, fps};
  context_->framerate = AVRational{fps, 1};
  context_->gop_size = fps;  // A key frame about every second.
  // Without B-frames packets leave in the order of their frames, which the lookup in in_flight_
  // relies on.
  context_->max_b_frames = 0;
  context_->pix_fmt =
      codec_->pix_fmts != nullptr ? codec_->pix_fmts[0] : AV_PIX_FMT_YUV420P;
  // Pictures are staged in memory in this format; a VA-API encoder takes
  // them uploaded into its surfaces.
  sw_format_ = context_->pix_fmt;
  if (context_->pix_fmt == AV_PIX_FMT_VAAPI) {
    sw_format_ = AV_PIX_FMT_NV12;
    if (AttachVaapiFrames(context_, &hw_device_) < 0) {
      RTC_LOG(LS_ERROR) << kLogPrefix << "could not open the render node";
      ReleaseLocked();
      return -1;
    }
  }
  context_->thread_count = 1;
  // The settings are in kbit/s and FFmpeg wants bit/s. The rate buffer holds two seconds at the
  // maximum rate: 2500 kbit/s gives 5000000 bits.
  context_->bit_rate = static_cast<int64_t>(settings.startBitrate) * 1000;
  context_->rc_max_rate = static_cast<int64_t>(settings.maxBitrate) * 1000;
  context_->rc_min_rate = bitrate_floor_bps_;
  context_->rc_buffer_size = static_cast<int>(settings.maxBitrate) * 2000;
  if (codec_->id == AV_CODEC_ID_H264) {
    // Private options must be set before the codec is opened. A refused option is logged but does
    // not stop the start-up, as encoders differ in the options and values they accept.
    if (av_opt_set(context_->priv_data, "profile", "baseline", 0) < 0)
      RTC_LOG(LS_ERROR) << kLogPrefix << "av_opt_set profile failed";
    if (av_opt_set(context_->priv_data, "preset", "veryfast", 0) < 0)
      RTC_LOG(LS_ERROR) << kLogPrefix << "av_opt_set preset failed";
    // A forced intra picture is an IDR, so that key-frame requests are met.
    av_opt_set(context_->priv_data, "forced-idr", "1", 0);
    // Encoders spell this option differently, so both forms are tried and the result is ignored.
    av_opt_set(context_->priv_data, "forced_idr", "1", 0);
  }
  const int result = avcodec_open2(context_, codec_, nullptr);
  if (result < 0) {
    RTC_LOG(LS_ERROR) << kLogPrefix << "could not open codec:" << result;
    ReleaseLocked();
    return -1;
  }
  // Only the frame structure is allocated; Encode points its planes into staging_.
  frame_ = av_frame_alloc();
  if (frame_ == nullptr) {
    RTC_LOG(LS_ERROR) << kLogPrefix << "could not allocate video frame";
    ReleaseLocked();
    return -1;
  }
  frame_->format = sw_format_;
  frame_->width = width_;
  frame_->height = height_;
  // Alignment 1 means rows without padding: 1280x720 in a 4:2:0 format needs 1382400 bytes.
  // FillStaging writes this same tight layout.
  needed_size_ = static_cast<size_t>(av_image_get_buffer_size(
      static_cast<AVPixelFormat>(sw_format_), width_, height_, 1));
  staging_.assign(needed_size_, 0);
  image_buffer_.assign(static_cast<size_t>(width_) * height_ * 3 / 2, 0);
  image_ = webrtc::EncodedImage(image_buffer_.data(), 0, image_buffer_.size());
  image_._completeFrame = true;
  image_._encodedWidth = width_;
  image_._encodedHeight = height_;
  // The count restarts with the new context, so old entries must not remain to be matched against
  // new packets.
  next_pts_ = 0;
  in_flight_.clear();
  return 0;
}

// Writes the picture into staging_, which must already hold needed_size_ bytes. YUV420P gets three
// separate planes; the other branch writes NV12, with the two chroma planes interleaved after the
// luma. False when the frame cannot be converted or copied.
bool ExternalHwEncoder::FillStaging(const webrtc::VideoFrame& frame) {
  rtc::scoped_refptr<webrtc::I420BufferInterface> i420 =
      frame.video_frame_buffer()->ToI420();
  if (i420 == nullptr)
    return false;
  uint8_t* y = staging_.data();
  // Odd sizes round up, so a 1279x719 picture has 640x360 chroma samples and its last column and
  // row keep their colour.
  const int chroma_width = (width_ + 1) / 2;
  const int chroma_height = (height_ + 1) / 2;
  if (sw_format_ == AV_PIX_FMT_YUV420P) {
    // Planes read with their own strides into one tight block.
    uint8_t* u = y + width_ * height_;
    uint8_t* v = u + chroma_width * chroma_height;
    return libyuv::I420Copy(i420->DataY(), i420->StrideY(), i420->DataU(),
                            i420->StrideU(), i420->DataV(), i420->StrideV(), y,
                            width_, u, chroma_width, v, chroma_width, width_,
                            height_) == 0;
  }
  uint8_t* uv = y + width_ * height_;
  if (libyuv::I420ToNV12(i420->DataY(), i420->StrideY(), i420->DataU(),
                         i420->StrideU(), i420->DataV(), i420->StrideV(), y,
                         width_, uv, chroma_width * 2, width_, height_) != 0) {
    RTC_LOG(LS_ERROR) << kLogPrefix << "I420ToNV12 failed";
    return false;
  }
  return true;
}

// Returns kDelivered when at least one packet went out, kNoOutput when the encoder took the frame
// but has nothing ready yet, and kFailed otherwise. `deliver` runs on the calling thread with
// mutex_ held, so it must not call back into this object.
int ExternalHwEncoder::Encode(const webrtc::VideoFrame& frame,
                              bool key_frame,
                              const PacketCallback& deliver) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (frame.width() <= 1 || frame.height() <= 1 || context_ == nullptr ||
      frame_ == nullptr) {
    RTC_LOG(LS_ERROR) << kLogPrefix << "encode param is error";
    return kFailed;
  }
  // The kit re-initialises for a new input size; a frame of another size
  // would not fit the staging buffer.
  if (frame.width() != width_ || frame.height() != height_) {
    RTC_LOG(LS_ERROR) << kLogPrefix << "frame size " << frame.width() << "x"
                      << frame.height() << " differs from the configured "
                      << width_ << "x" << height_;
    return kFailed;
  }
  if (staging_.size() != needed_size_)
    staging_.assign(needed_size_, 0);
  if (!FillStaging(frame))
    return kFailed;
  // Sets the plane pointers and strides without copying pixels. The size check catches a layout
  // that differs from the one computed in InitEncoder.
  const int filled = av_image_fill_arrays(
      frame_->data, frame_->linesize, staging_.data(),
      static_cast<AVPixelFormat>(sw_format_), width_, height_, 1);
  if (filled < 0 || static_cast<size_t>(filled) != needed_size_) {
    RTC_LOG(LS_ERROR) << kLogPrefix
                      << "av_image_fill_arrays failed, data size:" << filled
                      << " need_size:" << needed_size_;
    return kFailed;
  }
  frame_->pts = next_pts_++;
  frame_->pict_type = key_frame ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
  // Recorded before the send, since the packet may come out during this call or a later one. If
  // the send fails the entry stays behind, and DeliverPacket discards it when a later packet
  // arrives.
  in_flight_.push_back({frame_->pts, frame.timestamp(), frame.ntp_time_ms(),
                        frame.render_time_ms(), frame.rotation()});
  // An encoder that loses frames must not grow this without bound.
  while (in_flight_.size() > 64)
    in_flight_.pop_front();

  int result = SendFrame();
  if (result != 0) {
    RTC_LOG(LS_ERROR) << kLogPrefix
                      << "h264 encoder: avcodec_send_frame failed, ret:"
                      << result;
    return kFailed;
  }
  bool delivered = false;
  // One frame may yield no packet or several, so the loop runs until EAGAIN, which means that the
  // encoder wants more input. Draining fully also keeps room for the next send.
  while (true) {
    AVPacket* packet = av_packet_alloc();
    if (packet == nullptr) {
      RTC_LOG(LS_ERROR) << kLogPrefix << "could not allocate avpacket";
      return kFailed;
    }
    result = avcodec_receive_packet(context_, packet);
    if (result == AVERROR(EAGAIN)) {
      av_packet_free(&packet);
      if (delivered)
        return kDelivered;
      RTC_LOG(LS_VERBOSE) << kLogPrefix << "averror:eagain";
      return kNoOutput;
    }
    if (result < 0) {
      av_packet_free(&packet);
      RTC_LOG(LS_ERROR) << kLogPrefix
                        << "error encoding video frame, ret:" << result;
      return kFailed;
    }
    const int delivery = DeliverPacket(*packet, deliver);
    // Freed before the result is tested, so a refused delivery does not leak the packet.
    av_packet_free(&packet);
    if (delivery != kDelivered)
      return kFailed;
    delivered = true;
  }
}

// Sends frame_ directly, or through a surface from the pool when the encoder works on hardware
// frames. Returns 0 or a negative FFmpeg error.
int ExternalHwEncoder::SendFrame() {
  if (context_->hw_frames_ctx == nullptr)
    return avcodec_send_frame(context_, frame_);
  AVFrame* surface = av_frame_alloc();
  if (surface == nullptr)
    return AVERROR(ENOMEM);
  int result = av_hwframe_get_buffer(context_->hw_frames_ctx, surface, 0);
  if (result >= 0)
    result = av_hwframe_transfer_data(surface, frame_, 0);
  if (result >= 0) {
    // The transfer moves only pixels. Without the pts the packet could not be matched to its
    // frame, and without the picture type a key-frame request would be lost.
    surface->pts = frame_->pts;
    surface->pict_type = frame_->pict_type;
    result = avcodec_send_frame(context_, surface);
  }
  // Drops only the local reference; the encoder holds its own for as long as it needs the surface.
  av_frame_free(&surface);
  return result;
}

// Builds the image in image_buffer_, which the next packet overwrites, so `deliver` must copy
// whatever it wants to keep.
int ExternalHwEncoder::DeliverPacket(const AVPacket& packet,
                                     const PacketCallback& deliver) {
  if (packet.size <= 0 || packet.data == nullptr) {
    RTC_LOG(LS_ERROR) << kLogPrefix << "packet size is 0";
    return kFailed;
  }
  FrameTimes times;
  // Takes the newest entry not later than the packet. With 5, 6 and 7 in flight, a packet with pts
  // 6 discards 5, uses the times of 6 and leaves 7. If nothing matches, the default times are
  // used.
  while (!in_flight_.empty() && in_flight_.front().pts <= packet.pts) {
    times = in_flight_.front();
    in_flight_.pop_front();
  }
  const std::vector<std::pair<size_t, size_t>> nalus =
      SplitAnnexB(packet.data, static_cast<size_t>(packet.size));
  if (nalus.empty()) {
    RTC_LOG(LS_ERROR) << kLogPrefix << "nalu num is 0";
    return kFailed;
  }
  // A packet never overruns the image: the buffer grows to hold it.
  if (image_buffer_.size() < static_cast<size_t>(packet.size))
    image_buffer_.resize(static_cast<size_t>(packet.size));
  // Set for each packet because a resize may have moved the buffer.
  image_.set_buffer(image_buffer_.data(), image_buffer_.size());
  image_.SetTimestamp(times.rtp_timestamp);
  image_.ntp_time_ms_ = times.ntp_time_ms;
  image_.capture_time_ms_ = times.render_time_ms;
  image_.rotation_ = times.rotation;
  image_._encodedWidth = width_;
  image_._encodedHeight = height_;
  image_.timing_.flags = webrtc::VideoSendTiming::kInvalid;
  image_.content_type_ = webrtc::VideoContentType::UNSPECIFIED;
  image_._frameType = (packet.flags & AV_PKT_FLAG_KEY) != 0
                          ? webrtc::VideoFrameType::kVideoFrameKey
                          : webrtc::VideoFrameType::kVideoFrameDelta;
  size_t quality_size = 0;
  const uint8_t* quality = av_packet_get_side_data(
      &packet, AV_PKT_DATA_QUALITY_STATS, &quality_size);
  // The statistics begin with a 32-bit lambda, copied out by memcpy to avoid an unaligned read. A
  // lambda of 3068 gives a QP of 26; -1 marks it as unknown.
  if (quality != nullptr && quality_size >= 4) {
    int32_t lambda = 0;
    memcpy(&lambda, quality, sizeof(lambda));
    image_.qp_ = lambda / kLambdaPerQp;
  } else {
    image_.qp_ = -1;
  }

  webrtc::RTPFragmentationHeader fragments;
  fragments.VerifyAndAllocateFragmentationHeader(nalus.size());
  size_t length = 0;
  // Packs the units back to back without start codes; the fragment table is then what marks their
  // borders. The total cannot exceed the packet size, so the buffer is large enough.
  for (size_t i = 0; i < nalus.size(); ++i) {
    memcpy(image_buffer_.data() + length, packet.data + nalus[i].first,
           nalus[i].second);
    fragments.fragmentationOffset[i] = length;
    fragments.fragmentationLength[i] = nalus[i].second;
    // The low five bits of the first byte are the H.264 unit type: 0x65 gives 5, an IDR slice, and
    // 0x67 gives 7, a sequence parameter set.
    fragments.fragmentationPlType[i] = packet.data[nalus[i].first] & 0x1F;
    fragments.fragmentationTimeDiff[i] = 0;
    length += nalus[i].second;
  }
  image_.set_size(length);

  webrtc::CodecSpecificInfo info;
  info.codecType = webrtc::kVideoCodecH264;
  info.codecSpecific.H264.idr_frame =
      image_._frameType == webrtc::VideoFrameType::kVideoFrameKey;
  RTC_LOG(LS_VERBOSE) << kLogPrefix << "video frame size:" << length
                      << ", type:" << static_cast<int>(image_._frameType)
                      << ", timestamp:" << image_.Timestamp()
                      << ", render time:" << image_.capture_time_ms_
                      << ", ntp time ms:" << image_.ntp_time_ms_;
  return deliver(image_, info, fragments) ? kDelivered : kFailed;
}

// Returns offset and length of each unit, without its start code. The bytes 00 00 00 01 67 AA 00
// 00 01 68 BB give (4, 2) and (9, 2). Bytes before the first start code are ignored, and data
// without one gives an empty list.
std::vector<std::pair<size_t, size_t>> ExternalHwEncoder::SplitAnnexB(
    const uint8_t* data,
    size_t size) {
  std::vector<std::pair<size_t, size_t>> nalus;
  std::vector<size_t> starts;  // First byte after each start code.
  // Written as a sum because `size - 2` would wrap around for sizes below 2.
  for (size_t i = 0; i + 2 < size; ++i) {
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
      starts.push_back(i + 3);
      i += 2;
    }
  }
  for (size_t k = 0; k < starts.size(); ++k) {
    size_t end = size;
    if (k + 1 < starts.size()) {
      // Steps back over the next three-byte start code. An H.264 unit does not end in a zero byte,
      // so a zero found there belongs to the longer start code.
      end = starts[k + 1] - 3;
      // A four-byte start code leads with one more zero.
      if (end > starts[k] && data[end - 1] == 0)
        --end;
    }
    // Leaves out empty units, such as between two adjacent start codes, so DeliverPacket can read
    // the first byte of each unit.
    if (end > starts[k])
      nalus.emplace_back(starts[k], end - starts[k]);
  }
  return nalus;
}

// Does nothing while no encoder is open. The bitrate is held at the floor: a request for 150000
// with a floor of 300000 sets 300000. A frame rate of 1 or less keeps the previous one, and the
// time base stays as configured.
void ExternalHwEncoder::SetRates(int frame_rate, int bitrate_bps) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (context_ == nullptr)
    return;
  context_->bit_rate = std::max(bitrate_bps, bitrate_floor_bps_);
  if (frame_rate > 1)
    context_->framerate = AVRational{frame_rate, 1};
}

void ExternalHwEncoder::Release() {
  std::lock_guard<std::mutex> lock(mutex_);
  ReleaseLocked();
}

// The caller must hold mutex_. InitEncoder already does, and the mutex is not recursive, so it
// calls this instead of Release. Repeated calls are harmless, as the FFmpeg calls reset the
// pointers to null. Packets still inside the encoder are dropped, not flushed, while the bitrate
// floor is kept.
void ExternalHwEncoder::ReleaseLocked() {
  if (context_ != nullptr)
    avcodec_free_context(&context_);
  if (frame_ != nullptr)
    av_frame_free(&frame_);
  av_buffer_unref(&hw_device_);
  codec_ = nullptr;
  staging_.clear();
  staging_.shrink_to_fit();
  in_flight_.clear();
}

}  // namespace zelvo
