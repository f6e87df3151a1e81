#ifndef SRC_SDK_EXTERNAL_HW_ENCODER_H_
#define SRC_SDK_EXTERNAL_HW_ENCODER_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "api/video/encoded_image.h"
#include "api/video/rtp_fragmentation_header.h"
#include "api/video/video_frame.h"
#include "api/video_codecs/video_codec.h"
#include "modules/video_coding/include/video_codec_interface.h"

struct AVBufferRef;
struct AVCodec;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace zelvo {

// Drives one FFmpeg H.264 encoder: "h264_qsv" (or "h264_vaapi" on a render
// node) for EncodeH264QSV, "h264_nvenc" for EncodeH264NVENC (FFmpeg loads the
// vendor runtime; without it the encoder does not open), or any encoder
// named at construction. Every
// packet an encode call yields is delivered, split at its start codes into
// NAL units, with the times of the frame it was made from.
//
// Used on the kit's encoder queue; the mutex serialises initialisation,
// encoding and release.
class ExternalHwEncoder {
 public:
  using PacketCallback =
      std::function<bool(const webrtc::EncodedImage& image,
                         const webrtc::CodecSpecificInfo& info,
                         const webrtc::RTPFragmentationHeader& fragments)>;

  static constexpr int kDelivered = 0;
  static constexpr int kNoOutput = 1;
  static constexpr int kFailed = -1;
  static constexpr int kInitialBitrateFloorBps = 200000;

  // Empty `codec_name`: the encoder of the chosen hardware type.
  explicit ExternalHwEncoder(std::string codec_name = std::string());
  ~ExternalHwEncoder();
  ExternalHwEncoder(const ExternalHwEncoder&) = delete;
  ExternalHwEncoder& operator=(const ExternalHwEncoder&) = delete;

  // "h264_qsv", "h264_nvenc", or null for any other type.
  static const char* CodecNameOf(int encoder_type);
  // The encoders that may serve a type, in the order they are tried:
  // "h264_qsv" and then, where a render node exists, "h264_vaapi" for
  // EncodeH264QSV; "h264_nvenc" for EncodeH264NVENC.
  static std::vector<std::string> CandidatesOf(int encoder_type);
  // The first of them that FFmpeg opens at 1920 x 1080, or "".
  static std::string FirstOpenableEncoder(int encoder_type);
  static bool IsSupportCurrentEncoder(int encoder_type);
  // The first readable and writable DRM render node, or "".
  static std::string RenderNode();
  // The hardware encoder in use for new encoders (type 0, "": none).
  static void SetChosenEncoder(int encoder_type, const std::string& name);
  static int ChosenEncoderType();
  static std::string ChosenEncoderName();

  // 0, or -1 when the encoder cannot be opened.
  int InitEncoder(const webrtc::VideoCodec& settings);
  // kDelivered when `deliver` got at least one packet, kNoOutput while the
  // encoder is still filling its pipeline, kFailed on any failure (also
  // when `deliver` returns false).
  int Encode(const webrtc::VideoFrame& frame,
             bool key_frame,
             const PacketCallback& deliver);
  void SetRates(int frame_rate, int bitrate_bps);
  void Release();

  // Start-code offsets and lengths of the NAL units of an Annex B stream,
  // each without its start code.
  static std::vector<std::pair<size_t, size_t>> SplitAnnexB(const uint8_t* data,
                                                            size_t size);

 private:
  struct FrameTimes {
    int64_t pts = 0;
    uint32_t rtp_timestamp = 0;
    int64_t ntp_time_ms = 0;
    int64_t render_time_ms = 0;
    webrtc::VideoRotation rotation = webrtc::kVideoRotation_0;
  };

  static bool Opens(const std::string& name);
  // Gives `context` VA-API surfaces of its size on the render node.
  static int AttachVaapiFrames(AVCodecContext* context, AVBufferRef** device);
  int SendFrame();
  void ReleaseLocked();
  bool FillStaging(const webrtc::VideoFrame& frame);
  int DeliverPacket(const AVPacket& packet, const PacketCallback& deliver);

  const std::string codec_name_;
  std::mutex mutex_;
  AVCodecContext* context_ = nullptr;
  const AVCodec* codec_ = nullptr;
  AVFrame* frame_ = nullptr;
  std::vector<uint8_t> staging_;
  size_t needed_size_ = 0;
  AVBufferRef* hw_device_ = nullptr;
  int sw_format_ = -1;  // AVPixelFormat of the staged picture.
  int width_ = 0;
  int height_ = 0;
  int bitrate_floor_bps_ = kInitialBitrateFloorBps;
  int64_t next_pts_ = 0;
  std::deque<FrameTimes> in_flight_;
  webrtc::EncodedImage image_;
  std::vector<uint8_t> image_buffer_;
};

}  // namespace zelvo

#endif  // SRC_SDK_EXTERNAL_HW_ENCODER_H_
