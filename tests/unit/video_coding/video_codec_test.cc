/*
 * Runs the built-in H.264 and VP8 encoders and decoders on synthetic frames and checks their
 * pictures, key frames, drop reports, NAL unit layout and simulcast layers. Frame generators stamp
 * each picture with 3000 times its index, and tests divide by 3000 to find which source an output
 * came from. Collecting callbacks store what the codecs deliver, and the tests read them as soon
 * as Encode or Decode returns. A codec is initialised and given its callback before the first
 * frame goes in.
 */
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "api/video/i420_buffer.h"
#include "api/video_codecs/builtin_video_decoder_factory.h"
#include "api/video_codecs/builtin_video_encoder_factory.h"
#include "common_video/h264/h264_common.h"
#include "gtest/gtest.h"
#include "media/engine/simulcast.h"
#include "modules/video_coding/codecs/h264/include/h264.h"
#include "modules/video_coding/include/video_codec_interface.h"
#include "system_wrappers/include/field_trial.h"

namespace webrtc {
namespace {

// A picture that moves with |index|: diagonal luma stripes, flat chroma.
VideoFrame MakeFrame(int width, int height, int index) {
  rtc::scoped_refptr<I420Buffer> buffer = I420Buffer::Create(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Stripes are 8 pixels wide along x + y: at x + y = 4, index 0 gives 4 / 8 = 0 and luma 50,
      // index 1 gives 8 / 8 = 1 and luma 200. The pattern repeats after 16 pixels, so frames four
      // indices apart look the same and only near neighbours can be told apart.
      buffer->MutableDataY()[y * buffer->StrideY() + x] =
          static_cast<uint8_t>(((x + y + 4 * index) / 8 % 2) ? 200 : 50);
    }
  }
  for (int y = 0; y < buffer->ChromaHeight(); ++y) {
    for (int x = 0; x < buffer->ChromaWidth(); ++x) {
      buffer->MutableDataU()[y * buffer->StrideU() + x] = 100;
      buffer->MutableDataV()[y * buffer->StrideV() + x] = 150;
    }
  }
  // 3000 ticks of the 90 kHz RTP clock are one frame at 30 fps. The rotation is only metadata, the
  // pixels stay as drawn; the round trip test checks that it reaches the decoded frame.
  return VideoFrame::Builder()
      .set_video_frame_buffer(buffer)
      .set_timestamp_rtp(3000 * index)
      .set_timestamp_ms(1000 + 33 * index)
      .set_rotation(kVideoRotation_90)
      .build();
}

// Mean absolute difference of the luma samples, from 0 to 255, with chroma ignored. The loops take
// their size from a, so b must be no smaller in either dimension, and a must not be empty. Each
// side uses its own stride, since a decoder may pad its rows.
double MeanLumaError(const VideoFrame& a, const VideoFrame& b) {
  rtc::scoped_refptr<I420BufferInterface> x = a.video_frame_buffer()->ToI420();
  rtc::scoped_refptr<I420BufferInterface> y = b.video_frame_buffer()->ToI420();
  double sum = 0;
  for (int row = 0; row < x->height(); ++row)
    for (int col = 0; col < x->width(); ++col)
      sum += std::abs(x->DataY()[row * x->StrideY() + col] -
                      y->DataY()[row * y->StrideY() + col]);
  return sum / (x->width() * x->height());
}

struct EncodedFrame {
  EncodedImage image;
  CodecSpecificInfo info;
  // Offset and length of each NAL unit within the image data; empty when the encoder passes no
  // fragmentation.
  std::vector<std::pair<size_t, size_t>> fragments;
};

class CollectingEncodeCallback : public EncodedImageCallback {
 public:
  Result OnEncodedImage(const EncodedImage& image,
                        const CodecSpecificInfo* info,
                        const RTPFragmentationHeader* fragmentation) override {
    EncodedFrame frame;
    frame.image = image;
    // The assignment alone may leave the image pointing at the encoder's buffer, which can be
    // reused for the next frame; the tests look at the bytes much later.
    frame.image.Retain();
    // The codec info is dereferenced without a check, so an encoder under test has to supply it,
    // while fragmentation may be null.
    frame.info = *info;
    if (fragmentation != nullptr) {
      for (size_t i = 0; i < fragmentation->Size(); ++i)
        frame.fragments.emplace_back(fragmentation->Offset(i),
                                     fragmentation->Length(i));
    }
    frames.push_back(std::move(frame));
    return Result(Result::OK);
  }
  // Counts drops of every reason together, so frames.size() + dropped is the number of inputs
  // accounted for.
  void OnDroppedFrame(DropReason reason) override { ++dropped; }

  std::vector<EncodedFrame> frames;
  int dropped = 0;
};

class CollectingDecodeCallback : public DecodedImageCallback {
 public:
  int32_t Decoded(VideoFrame& frame) override {
    // Copying a VideoFrame takes a reference to its pixel buffer, so the picture stays valid after
    // the callback returns.
    frames.push_back(frame);
    return 0;
  }
  std::vector<VideoFrame> frames;
};

struct CodecCase {
  const char* name;
  SdpVideoFormat format;
  VideoCodecType type;
  // The name the encoder must report for itself; the simulcast test expects it three times inside
  // the adapter's name.
  const char* implementation;
};

std::vector<CodecCase> AllCodecs() {
  return {
      {"H264 mode 1", CreateH264Format(true, "1"), kVideoCodecH264, "OpenH264"},
      {"H264 mode 0", CreateH264Format(false, "0"), kVideoCodecH264,
       "OpenH264"},
      {"VP8", SdpVideoFormat("VP8"), kVideoCodecVP8, "libvpx"}};
}

// Encoders may skip frames to hold their rate; the tests want every one.
VideoCodec WithoutFrameDropping(VideoCodec codec) {
  codec.H264()->frameDroppingOn = false;
  codec.VP8()->frameDroppingOn = false;
  return codec;
}

// For tests that count outputs against inputs. The skipping test builds its codec directly
// instead, because it needs frame dropping left on.
VideoCodec SingleLayerCodec(VideoCodecType type, int width, int height) {
  return WithoutFrameDropping(cricket::CreateVideoCodec(
      type, {cricket::GetSingleLayer(width, height, 56, 30)},
      VideoCodecMode::kRealtimeVideo));
}

TEST(VideoCodecTest, FactoriesOfferH264AndVp8) {
  std::unique_ptr<VideoEncoderFactory> encoders =
      CreateBuiltinVideoEncoderFactory();
  std::unique_ptr<VideoDecoderFactory> decoders =
      CreateBuiltinVideoDecoderFactory();
  // The checks go by position, so the order of the list is part of what is tested, not just its
  // contents.
  const std::vector<SdpVideoFormat> formats = encoders->GetSupportedFormats();
  ASSERT_EQ(5u, formats.size());
  EXPECT_EQ("42001f", formats[0].parameters.at("profile-level-id"));
  EXPECT_EQ("1", formats[0].parameters.at("packetization-mode"));
  EXPECT_EQ("42e01f", formats[1].parameters.at("profile-level-id"));
  EXPECT_EQ("0", formats[2].parameters.at("packetization-mode"));
  EXPECT_EQ("VP8", formats[4].name);
  EXPECT_EQ(nullptr, encoders->CreateVideoEncoder(SdpVideoFormat("AV1")));
  EXPECT_EQ(nullptr, decoders->CreateVideoDecoder(SdpVideoFormat("VP9")));
  EXPECT_TRUE(IsSameH264Format(formats[1], CreateH264Format(true, "1")));
  // 42001f and 42e01f share the profile byte 42 and the level byte 1f. The constraint byte between
  // them separates baseline from constrained baseline, and that is enough to make the formats
  // different.
  EXPECT_FALSE(IsSameH264Format(formats[0], formats[1]));
}

TEST(VideoCodecTest, EncodeDecodeRoundTrip) {
  std::unique_ptr<VideoEncoderFactory> encoders =
      CreateBuiltinVideoEncoderFactory();
  std::unique_ptr<VideoDecoderFactory> decoders =
      CreateBuiltinVideoDecoderFactory();
  for (const CodecCase& c : AllCodecs()) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<VideoEncoder> encoder =
        encoders->CreateVideoEncoder(c.format);
    std::unique_ptr<VideoDecoder> decoder =
        decoders->CreateVideoDecoder(c.format);
    ASSERT_TRUE(encoder && decoder);
    CollectingEncodeCallback encoded;
    CollectingDecodeCallback decoded;
    const VideoCodec codec = SingleLayerCodec(c.type, 320, 240);
    ASSERT_EQ(WEBRTC_VIDEO_CODEC_OK, encoder->InitEncode(&codec, 1, 1200));
    encoder->RegisterEncodeCompleteCallback(&encoded);
    ASSERT_EQ(WEBRTC_VIDEO_CODEC_OK, decoder->InitDecode(&codec, 1));
    decoder->RegisterDecodeCompleteCallback(&decoded);
    EXPECT_EQ(c.implementation, encoder->GetEncoderInfo().implementation_name);

    const int kFrames = 10;
    for (int i = 0; i < kFrames; ++i) {
      // One entry per simulcast stream, here a single one. Frame 0 asks for a delta frame too, yet
      // has to come out as a key frame because nothing precedes it.
      std::vector<VideoFrameType> types(
          1, i == 6 ? VideoFrameType::kVideoFrameKey
                    : VideoFrameType::kVideoFrameDelta);
      ASSERT_EQ(WEBRTC_VIDEO_CODEC_OK,
                encoder->Encode(MakeFrame(320, 240, i), &types));
    }
    // Leaves room for up to two absent outputs; the later checks go by the number of images
    // received and not by kFrames.
    ASSERT_GE(encoded.frames.size(), 8u);
    EXPECT_EQ(VideoFrameType::kVideoFrameKey,
              encoded.frames[0].image._frameType);
    EXPECT_EQ(c.type, encoded.frames[0].info.codecType);
    int keys = 0;
    for (const EncodedFrame& frame : encoded.frames) {
      if (frame.image._frameType == VideoFrameType::kVideoFrameKey)
        ++keys;
      EXPECT_EQ(320u, frame.image._encodedWidth);
      EXPECT_EQ(kVideoRotation_90, frame.image.rotation_);
      // Images are decoded in the order they were encoded, since a delta frame builds on the ones
      // before it.
      ASSERT_EQ(WEBRTC_VIDEO_CODEC_OK, decoder->Decode(frame.image, false, 0));
    }
    // One key frame from the start and one from the request at frame 6.
    EXPECT_GE(keys, 2) << "the requested key frame is missing";
    ASSERT_EQ(encoded.frames.size(), decoded.frames.size());
    const EncodedFrame& last_encoded = encoded.frames.back();
    const VideoFrame& last = decoded.frames.back();
    EXPECT_EQ(320, last.width());
    EXPECT_EQ(240, last.height());
    EXPECT_EQ(last_encoded.image.Timestamp(), last.timestamp());
    EXPECT_EQ(kVideoRotation_90, last.rotation());
    // The index comes from the timestamp, as the last image need not belong to the last input:
    // 27000 / 3000 gives 9.
    const int index = static_cast<int>(last_encoded.image.Timestamp() / 3000);
    // Stripes shift by 4 pixels a frame: the right picture is much closer
    // than its neighbour.
    const double error = MeanLumaError(MakeFrame(320, 240, index), last);
    // A shift of 4 pixels flips half of each 8-pixel stripe by 150, so a neighbouring source frame
    // is about 75 away on average. An error below 25 and less than half the neighbour's therefore
    // pins the picture to its own index.
    EXPECT_LT(error, 25.0);
    EXPECT_GT(MeanLumaError(MakeFrame(320, 240, index + 1), last), 2 * error);
  }
}

// A fine texture panning steadily, as a camera moving over a detailed
// scene: every block changes on every frame, but nothing is a scene cut.
VideoFrame MakePanningFrame(int width, int height, int index) {
  rtc::scoped_refptr<I420Buffer> buffer = I420Buffer::Create(width, height);
  // Gives the chroma planes their neutral value. It clears luma as well, so it has to run before
  // the texture is written.
  I420Buffer::SetBlack(buffer.get());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The texture moves 3 pixels left and 2 down per frame: (5, 3) at index 0 gives 5 ^ 3 = 6,
      // and (2, 5) at index 1 gives the same. y - 2 * index can go negative; the cast keeps the
      // low eight bits, so the texture simply repeats every 256 pixels.
      buffer->MutableDataY()[y * buffer->StrideY() + x] =
          static_cast<uint8_t>((x + 3 * index) ^ (y - 2 * index));
    }
  }
  return VideoFrame::Builder()
      .set_video_frame_buffer(buffer)
      .set_timestamp_rtp(3000 * index)
      .set_timestamp_ms(1000 + 33 * index)
      .build();
}

// A key frame is many times the size of the others and holds up the frames
// behind it: real-time encoders send one at the start and when asked only.
TEST(VideoCodecTest, KeyFramesOnlyWhenAsked) {
  std::unique_ptr<VideoEncoderFactory> encoders =
      CreateBuiltinVideoEncoderFactory();
  constexpr int kFrames = 45;
  constexpr int kAskedAt = 30;
  for (const CodecCase& c : AllCodecs()) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<VideoEncoder> encoder =
        encoders->CreateVideoEncoder(c.format);
    CollectingEncodeCallback encoded;
    const VideoCodec codec = SingleLayerCodec(c.type, 640, 360);
    ASSERT_EQ(WEBRTC_VIDEO_CODEC_OK, encoder->InitEncode(&codec, 1, 1200));
    encoder->RegisterEncodeCompleteCallback(&encoded);
    for (int i = 0; i < kFrames; ++i) {
      const std::vector<VideoFrameType> types(
          1, i == kAskedAt ? VideoFrameType::kVideoFrameKey
                           : VideoFrameType::kVideoFrameDelta);
      ASSERT_EQ(WEBRTC_VIDEO_CODEC_OK,
                encoder->Encode(MakePanningFrame(640, 360, i), &types));
    }
    // Equality is possible because SingleLayerCodec turns frame dropping off.
    ASSERT_EQ(static_cast<size_t>(kFrames), encoded.frames.size());
    std::vector<int> key_frames;
    for (const EncodedFrame& frame : encoded.frames) {
      if (frame.image._frameType == VideoFrameType::kVideoFrameKey)
        key_frames.push_back(static_cast<int>(frame.image.Timestamp() / 3000));
    }
    // Any additional key frame, such as a periodic one or one at a supposed scene change,
    // lengthens the list and fails. The outer parentheses keep the comma in the braces from
    // splitting the macro's arguments.
    EXPECT_EQ((std::vector<int>{0, kAskedAt}), key_frames);
  }
}

// At a rate far below what the picture needs, encoders skip frames; each
// frame given to one comes out or is reported dropped, so that the send
// statistics count what the encoder skipped.
TEST(VideoCodecTest, SkippedFramesAreReported) {
  std::unique_ptr<VideoEncoderFactory> encoders =
      CreateBuiltinVideoEncoderFactory();
  constexpr int kFrames = 60;
  for (const CodecCase& c : AllCodecs()) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<VideoEncoder> encoder =
        encoders->CreateVideoEncoder(c.format);
    CollectingEncodeCallback encoded;
    // Built without WithoutFrameDropping, and the check below makes sure that dropping is on by
    // default; otherwise the test would have nothing to observe.
    const VideoCodec codec = cricket::CreateVideoCodec(
        c.type, {cricket::GetSingleLayer(640, 360, 56, 30)},
        VideoCodecMode::kRealtimeVideo);
    ASSERT_TRUE(codec.H264().frameDroppingOn && codec.VP8().frameDroppingOn);
    ASSERT_EQ(WEBRTC_VIDEO_CODEC_OK, encoder->InitEncode(&codec, 1, 1200));
    encoder->RegisterEncodeCompleteCallback(&encoded);
    VideoBitrateAllocation allocation;
    // 50000 bits per second at 30 fps leaves about 1667 bits, or 208 bytes, for each 640x360 frame
    // of changing texture. The rates are set after InitEncode, so they replace the codec's
    // starting rate.
    allocation.SetBitrate(0, 0, 50000);
    encoder->SetRates(
        VideoEncoder::RateControlParameters(allocation, 30, 50000));
    for (int i = 0; i < kFrames; ++i) {
      ASSERT_EQ(WEBRTC_VIDEO_CODEC_OK,
                encoder->Encode(MakePanningFrame(640, 360, i), nullptr));
    }
    EXPECT_GT(encoded.dropped, 0);
    // Fails both when a frame vanishes without a report and when one is delivered and also
    // reported as dropped.
    EXPECT_EQ(static_cast<size_t>(kFrames),
              encoded.frames.size() + static_cast<size_t>(encoded.dropped));
  }
}

TEST(VideoCodecTest, H264FragmentsAreNalUnits) {
  for (const char* mode : {"1", "0"}) {
    SCOPED_TRACE(mode);
    std::unique_ptr<VideoEncoder> encoder =
        H264Encoder::Create(CreateH264Format(true, mode));
    CollectingEncodeCallback encoded;
    const VideoCodec codec = SingleLayerCodec(kVideoCodecH264, 640, 480);
    const size_t kMaxPayload = 1000;
    ASSERT_EQ(WEBRTC_VIDEO_CODEC_OK,
              encoder->InitEncode(&codec, 1, kMaxPayload));
    encoder->RegisterEncodeCompleteCallback(&encoded);
    ASSERT_EQ(WEBRTC_VIDEO_CODEC_OK,
              encoder->Encode(MakeFrame(640, 480, 0), nullptr));
    ASSERT_EQ(1u, encoded.frames.size());
    const EncodedFrame& key = encoded.frames[0];
    // An SPS, a PPS and at least one IDR slice. It also guards the reads of types[0] and types[1]
    // below.
    ASSERT_GE(key.fragments.size(), 3u);
    std::vector<H264::NaluType> types;
    for (const auto& fragment : key.fragments) {
      ASSERT_LE(fragment.first + fragment.second, key.image.size());
      // The shortest start code has three bytes, so a smaller offset could not follow one. It also
      // keeps the read at offset - 1 inside the image.
      ASSERT_GE(fragment.first, 3u);
      // Each fragment starts right after a start code.
      EXPECT_EQ(1, key.image.data()[fragment.first - 1]);
      types.push_back(H264::ParseNaluType(key.image.data()[fragment.first]));
      // Mode 0 sends each NAL unit in a packet of its own, so the encoder itself must keep units
      // within the limit. Mode 1 can split larger ones later.
      if (std::string(mode) == "0") {
        EXPECT_LE(fragment.second, kMaxPayload);
      }
    }
    EXPECT_EQ(H264::kSps, types[0]);
    EXPECT_EQ(H264::kPps, types[1]);
    EXPECT_EQ(H264::kIdr, types.back());
    EXPECT_EQ(std::string(mode) == "1" ? H264PacketizationMode::NonInterleaved
                                       : H264PacketizationMode::SingleNalUnit,
              key.info.codecSpecific.H264.packetization_mode);
    EXPECT_TRUE(key.info.codecSpecific.H264.idr_frame);
  }
}

TEST(VideoCodecTest, SimulcastSendsThreeLayers) {
  std::unique_ptr<VideoEncoderFactory> encoders =
      CreateBuiltinVideoEncoderFactory();
  for (const CodecCase& c : AllCodecs()) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<VideoEncoder> encoder =
        encoders->CreateVideoEncoder(c.format);
    const VideoCodec codec = WithoutFrameDropping(cricket::CreateVideoCodec(
        c.type, cricket::GetNormalSimulcastLayers(3, 1280, 720, 56, 30),
        VideoCodecMode::kRealtimeVideo));
    ASSERT_EQ(3, codec.numberOfSimulcastStreams);
    CollectingEncodeCallback encoded;
    ASSERT_EQ(WEBRTC_VIDEO_CODEC_OK, encoder->InitEncode(&codec, 1, 1200));
    encoder->RegisterEncodeCompleteCallback(&encoded);
    ASSERT_EQ(WEBRTC_VIDEO_CODEC_OK,
              encoder->Encode(MakeFrame(1280, 720, 0), nullptr));
    // A single Encode call delivers one image per layer, smallest first, with the spatial index
    // naming the layer. An unset index reads as -1 and fails.
    ASSERT_EQ(3u, encoded.frames.size());
    const int widths[] = {320, 640, 1280};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(i, encoded.frames[i].image.SpatialIndex().value_or(-1));
      EXPECT_EQ(static_cast<uint32_t>(widths[i]),
                encoded.frames[i].image._encodedWidth);
    }
    EXPECT_EQ(std::string("SimulcastEncoderAdapter (") + c.implementation +
                  ", " + c.implementation + ", " + c.implementation + ")",
              encoder->GetEncoderInfo().implementation_name);

    // A zero rate for the top layer pauses it alone.
    VideoBitrateAllocation allocation;
    // Layer 2 is never given a rate, so it counts as zero, although the 700000 passed below
    // exceeds the 650000 allocated.
    allocation.SetBitrate(0, 0, 150000);
    allocation.SetBitrate(1, 0, 500000);
    encoder->SetRates(
        VideoEncoder::RateControlParameters(allocation, 30, 700000));
    // Removes the three images of the first frame, so that the count below covers the second frame
    // alone.
    encoded.frames.clear();
    ASSERT_EQ(WEBRTC_VIDEO_CODEC_OK,
              encoder->Encode(MakeFrame(1280, 720, 1), nullptr));
    ASSERT_EQ(2u, encoded.frames.size());
    EXPECT_EQ(1, encoded.frames[1].image.SpatialIndex().value_or(-1));
  }
}

TEST(VideoCodecTest, SimulcastLayerSizes) {
  struct Case {
    const char* trials;
    int middle_width, middle_height, low_width, low_height;
  };
  // Lower layers are rounded up to the alignment: 360 becomes 23 * 16 = 368 or 12 * 32 = 384, and
  // 180 becomes 192 either way. The top layer keeps 720 even though that is no multiple of 32.
  // With both trials on, 368 shows that 16 takes precedence.
  const Case cases[] = {
      {"", 640, 360, 320, 180},
      {"ZVRTC-ForceSimulcastALignment16/Enabled/", 640, 368, 320, 192},
      {"ZVRTC-ForceSimulcastALignment32/Enabled/", 640, 384, 320, 192},
      {"ZVRTC-ForceSimulcastALignment16/Enabled/"
       "ZVRTC-ForceSimulcastALignment32/Enabled/",
       640, 368, 320, 192},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trials);
    field_trial::InitFieldTrialsFromString(c.trials);
    const std::vector<VideoStream> layers =
        cricket::GetNormalSimulcastLayers(3, 1280, 720, 56, 30);
    ASSERT_EQ(3u, layers.size());
    EXPECT_EQ(1280, layers[2].width);
    EXPECT_EQ(720, layers[2].height);
    EXPECT_EQ(c.middle_width, layers[1].width);
    EXPECT_EQ(c.middle_height, layers[1].height);
    EXPECT_EQ(c.low_width, layers[0].width);
    EXPECT_EQ(c.low_height, layers[0].height);
    EXPECT_LT(layers[0].max_bitrate_bps, layers[2].max_bitrate_bps);
  }
  // Field trials are global to the process, so they are set again here to keep the last case's
  // alignment out of whatever runs next.
  field_trial::InitFieldTrialsFromString("");
  // Small inputs get fewer layers.
  EXPECT_EQ(1u, cricket::GetNormalSimulcastLayers(3, 320, 180, 56, 30).size());
  // A zero dimension gives an empty list and not a layer of size zero, so callers cannot count on
  // a first element.
  EXPECT_TRUE(cricket::GetNormalSimulcastLayers(3, 0, 180, 56, 30).empty());
}

TEST(VideoCodecTest, DecodersRejectGarbage) {
  std::unique_ptr<VideoDecoderFactory> decoders =
      CreateBuiltinVideoDecoderFactory();
  // Each input goes to every decoder, so H.264-like bytes also reach the VP8 decoder and the other
  // way round. One decoder instance takes them all in turn, with whatever state the earlier ones
  // left behind.
  const std::vector<std::vector<uint8_t>> inputs = {
      {0x00, 0x00, 0x00, 0x01, 0x65},
      {0x00, 0x00, 0x01, 0x67, 0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x01, 0x68},
      std::vector<uint8_t>(4000, 0xA5),
      {0x10, 0x02, 0x00, 0x9d, 0x01, 0x2a, 0xff, 0xff, 0xff, 0xff},
  };
  for (const CodecCase& c : AllCodecs()) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<VideoDecoder> decoder =
        decoders->CreateVideoDecoder(c.format);
    CollectingDecodeCallback decoded;
    VideoCodec codec;
    codec.codecType = c.type;
    ASSERT_EQ(WEBRTC_VIDEO_CODEC_OK, decoder->InitDecode(&codec, 1));
    decoder->RegisterDecodeCompleteCallback(&decoded);
    for (const std::vector<uint8_t>& input : inputs) {
      EncodedImage image;
      image.SetEncodedData(input.data(), input.size());
      // Marked as key so that the bytes themselves are put to the test; a delta frame could be
      // turned down merely for arriving before any key frame.
      image._frameType = VideoFrameType::kVideoFrameKey;
      // The return value is left open, because what counts for these inputs is that no picture
      // comes out. Only the empty image below has to produce an error code.
      decoder->Decode(image, false, 0);
    }
    EXPECT_TRUE(decoded.frames.empty());
    EncodedImage empty;
    EXPECT_NE(WEBRTC_VIDEO_CODEC_OK, decoder->Decode(empty, false, 0));
  }
}

}  // namespace
}  // namespace webrtc
