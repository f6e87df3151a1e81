/*
 * Drives the external H.264 encoder with generated frames and checks the encoder choice, the Annex
 * B splitter and the factory around it. An encoding test calls InitEncode, registers its callback,
 * sends frames through Encode and then looks at what the callback recorded. These tests use
 * libx264 in place of a hardware encoder. The encoder may hold frames back, so the tests do not
 * expect one callback per Encode call. The hardware types are only probed, on the assumption that
 * their runtimes are absent.
 */
#include "src/sdk/external_encoder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/video/i420_buffer.h"
#include "gtest/gtest.h"
#include "modules/video_coding/include/video_error_codes.h"
#include "src/sdk/external_hw_encoder.h"
#include "src/sdk/external_video_encoder_factory.h"
#include "zvrtc/zv_types.h"

namespace zelvo {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
// Several numbers below follow from this rate: at 10 frames per second a frame lasts 100 ms, or
// 9000 ticks of the 90 kHz RTP clock, and the tests expect a key frame every 10 frames.
constexpr int kFps = 10;

// Copies out the few fields the tests compare, because the image and its fragments belong to the
// encoder and are only lent for the call.
class RecordingCallback : public webrtc::EncodedImageCallback {
 public:
  struct Frame {
    uint32_t timestamp;
    bool key;
    std::vector<uint8_t> nal_types;
  };
  Result OnEncodedImage(
      const webrtc::EncodedImage& image,
      const webrtc::CodecSpecificInfo* info,
      const webrtc::RTPFragmentationHeader* fragments) override {
    Frame frame;
    frame.timestamp = image.Timestamp();
    frame.key = image._frameType == webrtc::VideoFrameType::kVideoFrameKey;
    for (size_t i = 0; i < fragments->Size(); ++i) {
      // Each fragment has to end within the image, or a packetizer following the header would read
      // past the data.
      EXPECT_LE(fragments->Offset(i) + fragments->Length(i), image.size());
      frame.nal_types.push_back(fragments->fragmentationPlType[i]);
    }
    EXPECT_EQ(webrtc::kVideoCodecH264, info->codecType);
    // The frame is recorded even when fail is set, so a refused frame still appears in the list.
    frames.push_back(frame);
    return Result(fail ? Result::ERROR_SEND_FAILED : Result::OK);
  }
  std::vector<Frame> frames;
  bool fail = false;
};

webrtc::VideoCodec Settings() {
  webrtc::VideoCodec codec;
  codec.width = kWidth;
  codec.height = kHeight;
  // WebRTC takes these in kilobits per second, and the start rate has to lie between the minimum
  // and the maximum.
  codec.startBitrate = 300;
  codec.maxBitrate = 600;
  codec.minBitrate = 100;
  codec.maxFramerate = kFps;
  return codec;
}

// The luma is a diagonal gradient that shifts by 7 levels per index, so successive pictures differ
// and the encoder has real work; the cast wraps values above 255. Chroma keeps the neutral value
// from SetBlack. Index 13 gets timestamp 117000 and render time 1300 ms.
webrtc::VideoFrame MakeFrame(int index,
                             int width = kWidth,
                             int height = kHeight) {
  rtc::scoped_refptr<webrtc::I420Buffer> buffer =
      webrtc::I420Buffer::Create(width, height);
  webrtc::I420Buffer::SetBlack(buffer.get());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      buffer->MutableDataY()[y * buffer->StrideY() + x] =
          static_cast<uint8_t>(x * 3 + y + index * 7);
  }
  return webrtc::VideoFrame(buffer, static_cast<uint32_t>(index * 9000),
                            index * 100, webrtc::kVideoRotation_0);
}

// FFmpeg's software H.264 encoder drives the same packet loop as the
// hardware ones.
std::unique_ptr<ExternalEncoder> SoftwareEncoder() {
  return std::make_unique<ExternalEncoder>(
      std::make_shared<ExternalHwEncoder>("libx264"));
}

TEST(ExternalHwEncoderTest, HardwareEncodersDoNotOpenWithoutTheirRuntime) {
  // These results describe the machine as much as the code: where a QSV or NVENC runtime is
  // installed and opens, the expectations do not hold.
  EXPECT_FALSE(ExternalHwEncoder::IsSupportCurrentEncoder(EncodeH264QSV));
  EXPECT_FALSE(ExternalHwEncoder::IsSupportCurrentEncoder(EncodeH264NVENC));
  EXPECT_FALSE(
      ExternalHwEncoder::IsSupportCurrentEncoder(EncodeH264MobileHwCodec));
  EXPECT_FALSE(ExternalHwEncoder::IsSupportCurrentEncoder(0));
  EXPECT_EQ("", ExternalHwEncoder::FirstOpenableEncoder(EncodeH264QSV));
  // Without a chosen type an encoder has nothing to open.
  ExternalHwEncoder encoder;
  EXPECT_EQ(-1, encoder.InitEncoder(Settings()));
}

TEST(ExternalHwEncoderTest, EachTypeNamesItsEncoders) {
  std::vector<std::string> intel = {"h264_qsv"};
  // VAAPI is a candidate only where a render node exists, so the expected list is built the same
  // way. The order counts too, with QSV first.
  if (!ExternalHwEncoder::RenderNode().empty())
    intel.push_back("h264_vaapi");
  EXPECT_EQ(intel, ExternalHwEncoder::CandidatesOf(EncodeH264QSV));
  EXPECT_EQ(std::vector<std::string>{"h264_nvenc"},
            ExternalHwEncoder::CandidatesOf(EncodeH264NVENC));
  EXPECT_TRUE(ExternalHwEncoder::CandidatesOf(EncodeH264MobileHwCodec).empty());
  EXPECT_TRUE(ExternalHwEncoder::CandidatesOf(EncodeOpenH264).empty());
}

TEST(ExternalHwEncoderTest, SplitsAnnexBAtEveryStartCode) {
  const std::vector<uint8_t> stream = {
      0, 0, 0, 1,    0x67, 1, 2, 3,     // SPS, four-byte start code
      0, 0, 1, 0x68, 4,                 // PPS, three-byte start code
      0, 0, 0, 1,    0x65, 5, 6, 7, 8,  // IDR slice
  };
  // Each pair holds the offset and length of a NAL unit without its start code. Here they are (4,
  // 4), (11, 2) and (17, 5).
  const auto nalus =
      ExternalHwEncoder::SplitAnnexB(stream.data(), stream.size());
  ASSERT_EQ(3u, nalus.size());
  // The low five bits of the first byte are the NAL unit type: 0x67 gives 7, 0x68 gives 8 and 0x65
  // gives 5.
  EXPECT_EQ(7, stream[nalus[0].first] & 0x1F);
  EXPECT_EQ(4u, nalus[0].second);
  EXPECT_EQ(8, stream[nalus[1].first] & 0x1F);
  // The next start code has four bytes; its first zero must not be counted into this unit, which
  // would make the length 3.
  EXPECT_EQ(2u, nalus[1].second);
  EXPECT_EQ(5, stream[nalus[2].first] & 0x1F);
  EXPECT_EQ(5u, nalus[2].second);
  // The four bytes from offset 4 are the SPS body alone, and data without a start code yields no
  // units.
  EXPECT_TRUE(ExternalHwEncoder::SplitAnnexB(stream.data() + 4, 4).empty());
}

TEST(ExternalEncoderTest, DeliversEveryPacketWithItsOwnFramesTimes) {
  std::unique_ptr<ExternalEncoder> encoder = SoftwareEncoder();
  const webrtc::VideoCodec settings = Settings();
  RecordingCallback callback;
  ASSERT_EQ(WEBRTC_VIDEO_CODEC_OK, encoder->InitEncode(&settings, 1, 1200));
  encoder->RegisterEncodeCompleteCallback(&callback);
  EXPECT_EQ("HW_Encoder_H264", encoder->GetEncoderInfo().implementation_name);
  EXPECT_TRUE(encoder->GetEncoderInfo().is_hardware_accelerated);
  // Six key frame intervals, long enough for packets to come out although the encoder keeps some
  // frames back.
  const int kFrames = 60;
  for (int i = 0; i < kFrames; ++i) {
    // A frame still in the encoder's pipeline is no failure.
    ASSERT_EQ(WEBRTC_VIDEO_CODEC_OK, encoder->Encode(MakeFrame(i), nullptr));
  }
  ASSERT_FALSE(callback.frames.empty());
  // The first picture is an IDR with its parameter sets.
  EXPECT_TRUE(callback.frames[0].key);
  // Types 7 and 8 are the SPS and PPS; a decoder needs both before the slices that follow.
  EXPECT_EQ(7, callback.frames[0].nal_types[0]);
  EXPECT_EQ(8, callback.frames[0].nal_types[1]);
  EXPECT_EQ(0u, callback.frames[0].timestamp);
  // Packets come out in order, each with the timestamp of its own frame,
  // and a key frame every kFps frames.
  for (size_t i = 0; i < callback.frames.size(); ++i) {
    // Packet i matching frame i also shows that no frame was skipped or reordered, as B-frames
    // would do.
    EXPECT_EQ(i * 9000, callback.frames[i].timestamp);
    EXPECT_EQ(i % kFps == 0, callback.frames[i].key) << "frame " << i;
  }
  encoder->Release();
}

TEST(ExternalEncoderTest, KeyFrameRequestsAreHonoured) {
  std::unique_ptr<ExternalEncoder> encoder = SoftwareEncoder();
  const webrtc::VideoCodec settings = Settings();
  RecordingCallback callback;
  ASSERT_EQ(WEBRTC_VIDEO_CODEC_OK, encoder->InitEncode(&settings, 1, 1200));
  encoder->RegisterEncodeCompleteCallback(&callback);
  const std::vector<webrtc::VideoFrameType> key = {
      webrtc::VideoFrameType::kVideoFrameKey};
  // Frame 13 is not a multiple of kFps, so a key frame there can come only from the request and
  // not from the regular interval.
  for (int i = 0; i < 40; ++i)
    encoder->Encode(MakeFrame(i), i == 13 ? &key : nullptr);
  // Stays false if frame 13 does not come out at all, so a lost frame fails the test as well.
  bool requested_key = false;
  for (const RecordingCallback::Frame& frame : callback.frames) {
    if (frame.timestamp == 13 * 9000)
      requested_key = frame.key;
  }
  EXPECT_TRUE(requested_key);
}

TEST(ExternalEncoderTest, FailuresAreReported) {
  std::unique_ptr<ExternalEncoder> encoder = SoftwareEncoder();
  const webrtc::VideoCodec settings = Settings();
  // Not initialised.
  EXPECT_EQ(WEBRTC_VIDEO_CODEC_ERROR, encoder->Encode(MakeFrame(0), nullptr));
  RecordingCallback callback;
  ASSERT_EQ(WEBRTC_VIDEO_CODEC_OK, encoder->InitEncode(&settings, 1, 1200));
  encoder->RegisterEncodeCompleteCallback(&callback);
  // A frame of another size would not fit the configured buffers.
  EXPECT_EQ(WEBRTC_VIDEO_CODEC_ERROR,
            encoder->Encode(MakeFrame(0, 640, 480), nullptr));
  // The sender refusing a frame is a failure too.
  callback.fail = true;
  // A refusal can surface only once the encoder delivers a packet, and the first calls may deliver
  // none. The loop therefore goes on until an error appears, with 40 frames as the limit.
  int result = WEBRTC_VIDEO_CODEC_OK;
  for (int i = 0; i < 40 && result == WEBRTC_VIDEO_CODEC_OK; ++i)
    result = encoder->Encode(MakeFrame(i), nullptr);
  EXPECT_EQ(WEBRTC_VIDEO_CODEC_ERROR, result);
}

TEST(ExternalVideoEncoderFactoryTest, OffersTheKitsH264Formats) {
  // Creating an encoder here stops short of InitEncode, so the test needs no hardware: the factory
  // advertises acceleration without opening a codec.
  ExternalVideoEncoderFactory factory;
  const std::vector<webrtc::SdpVideoFormat> formats =
      factory.GetSupportedFormats();
  EXPECT_EQ(4u, formats.size());
  for (const webrtc::SdpVideoFormat& format : formats) {
    EXPECT_EQ("H264", format.name);
    EXPECT_TRUE(factory.QueryVideoEncoder(format).is_hardware_accelerated);
    EXPECT_FALSE(factory.QueryVideoEncoder(format).has_internal_source);
    EXPECT_TRUE(factory.CreateVideoEncoder(format));
  }
}

}  // namespace
}  // namespace zelvo
