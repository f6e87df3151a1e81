/*
 * Packetizes H.264 and VP8 frames into RTP payloads, parses them back and compares the result with
 * the input. Two helpers carry the round trip: PacketizeAll drains a packetizer into byte vectors,
 * and Depacketize parses those vectors in the same order and joins the video bytes. The H.264
 * cases build artificial frames whose fragmentation table must match the data, while the malformed
 * and header cases feed hand-written bytes straight to a parser. The last test sends real encoder
 * output through both helpers into a decoder, so its frames have to stay in encoding order.
 */
#include "modules/rtp_rtcp/source/rtp_format.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "api/video/i420_buffer.h"
#include "api/video_codecs/builtin_video_decoder_factory.h"
#include "api/video_codecs/builtin_video_encoder_factory.h"
#include "common_video/h264/h264_common.h"
#include "gtest/gtest.h"
#include "media/engine/simulcast.h"
#include "modules/rtp_rtcp/include/video_rtp_depacketizer.h"
#include "modules/rtp_rtcp/source/rtp_format_vp8.h"
#include "modules/rtp_rtcp/source/rtp_packet.h"
#include "modules/rtp_rtcp/source/video_rtp_depacketizer_vp8.h"
#include "modules/video_coding/codecs/h264/include/h264.h"
#include "modules/video_coding/include/video_codec_interface.h"

namespace webrtc {
namespace {

// The explicit payload limits below, 1200 and 1100, stay under this and leave room for the RTP
// header.
constexpr size_t kPacketCapacity = 1500;

// One RtpPacket serves the whole frame, so each payload is copied out before the next NextPacket
// call overwrites it. The loop ends only because NextPacket lowers NumPackets. When markers is
// given, it gets one entry per payload at the same index.
std::vector<std::vector<uint8_t>> PacketizeAll(RtpPacketizer* packetizer,
                                               std::vector<bool>* markers) {
  std::vector<std::vector<uint8_t>> payloads;
  RtpPacket packet(nullptr, kPacketCapacity);
  while (packetizer->NumPackets() > 0) {
    EXPECT_TRUE(packetizer->NextPacket(&packet));
    payloads.emplace_back(packet.payload().begin(), packet.payload().end());
    if (markers != nullptr)
      markers->push_back(packet.Marker());
  }
  return payloads;
}

// An Annex B frame of NAL units with the given types and sizes (header
// byte included), and its fragmentation.
struct H264Frame {
  std::vector<uint8_t> data;
  RTPFragmentationHeader fragmentation;
};

// Offsets are taken after the start code and before the NAL header, so a fragment covers header
// and body but no start code. For units {7, 20} and {8, 5} the offsets are 4 and 28: the first
// unit ends at 24 and four start code bytes follow. Sizes must be at least 1, since the header
// byte is written regardless.
H264Frame MakeH264Frame(const std::vector<std::pair<uint8_t, size_t>>& units) {
  H264Frame frame;
  // Allocates the offset and length arrays that the loop then fills by index.
  frame.fragmentation.VerifyAndAllocateFragmentationHeader(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    frame.data.insert(frame.data.end(), {0, 0, 0, 1});
    frame.fragmentation.fragmentationOffset[i] = frame.data.size();
    frame.fragmentation.fragmentationLength[i] = units[i].second;
    // 0x60 sets the two reference bits above the five-bit type, so type 5 becomes 0x65.
    // Neighbouring filler bytes differ by 7 modulo 256, so two zeros never meet and no start code
    // can arise inside a unit.
    frame.data.push_back(0x60 | units[i].first);
    // 0x88 after the header: a slice with first_mb_in_slice 0.
    for (size_t b = 1; b < units[i].second; ++b)
      frame.data.push_back(b == 1 ? 0x88 : static_cast<uint8_t>(b * 7 + i));
  }
  return frame;
}

// The header of packet 0 is taken whole; later packets can only raise its frame type to key. That
// matters when parameter sets travel alone: an SPS packet is not marked key, but the IDR slice
// behind it is. A payload that does not parse fails the test and is skipped, so its bytes are
// absent from the result.
std::vector<uint8_t> Depacketize(
    VideoCodecType type,
    const std::vector<std::vector<uint8_t>>& payloads,
    RTPVideoHeader* first_header) {
  std::unique_ptr<VideoRtpDepacketizer> depacketizer =
      VideoRtpDepacketizer::Create(type);
  std::vector<uint8_t> frame;
  for (size_t i = 0; i < payloads.size(); ++i) {
    absl::optional<VideoRtpDepacketizer::ParsedRtpPayload> parsed =
        depacketizer->Parse(payloads[i]);
    EXPECT_TRUE(parsed.has_value());
    if (!parsed)
      continue;
    // The frame is a key frame when any of its packets says so.
    if (i == 0 && first_header != nullptr)
      *first_header = parsed->video_header;
    if (first_header != nullptr &&
        parsed->video_header.frame_type == VideoFrameType::kVideoFrameKey) {
      first_header->frame_type = VideoFrameType::kVideoFrameKey;
    }
    frame.insert(frame.end(), parsed->video_payload.cdata(),
                 parsed->video_payload.cdata() + parsed->video_payload.size());
  }
  return frame;
}

TEST(RtpFormatH264Test, PacketsByUnitSize) {
  struct Case {
    const char* name;
    H264PacketizationMode mode;
    std::vector<std::pair<uint8_t, size_t>> units;
    int max_payload;
    // Payload NAL type of each packet: 24 STAP-A, 28 FU-A, else single.
    std::vector<uint8_t> packet_types;
  };
  // The first frame fits one STAP-A: a header byte, three 2-byte lengths and 325 bytes of units
  // make 332. In the second, the slice has 2499 bytes behind its NAL header, and an FU-A spends 2
  // bytes on its own headers, so each packet holds at most 1198 and three are needed.
  const Case cases[] = {
      {"parameter sets aggregate",
       H264PacketizationMode::NonInterleaved,
       {{7, 20}, {8, 5}, {5, 300}},
       1200,
       {24}},
      {"large slice is fragmented",
       H264PacketizationMode::NonInterleaved,
       {{7, 20}, {8, 5}, {5, 2500}},
       1200,
       {24, 28, 28, 28}},
      {"single unit goes alone",
       H264PacketizationMode::NonInterleaved,
       {{1, 900}},
       1200,
       {1}},
      {"single NAL mode never aggregates",
       H264PacketizationMode::SingleNalUnit,
       {{7, 20}, {8, 5}, {5, 300}},
       1200,
       {7, 8, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const H264Frame frame = MakeH264Frame(c.units);
    RTPVideoHeader header;
    header.h264.packetization_mode = c.mode;
    PayloadSizeLimits limits;
    limits.max_payload_len = c.max_payload;
    std::unique_ptr<RtpPacketizer> packetizer = RtpPacketizer::Create(
        kVideoCodecH264, frame.data, limits, header, &frame.fragmentation);
    ASSERT_TRUE(packetizer);
    std::vector<bool> markers;
    const std::vector<std::vector<uint8_t>> payloads =
        PacketizeAll(packetizer.get(), &markers);
    // A wrong count stops the test here, because the loop indexes packet_types and markers by
    // payload.
    ASSERT_EQ(c.packet_types.size(), payloads.size());
    for (size_t i = 0; i < payloads.size(); ++i) {
      EXPECT_LE(payloads[i].size(), static_cast<size_t>(c.max_payload));
      EXPECT_EQ(c.packet_types[i], payloads[i][0] & 0x1F);
      // The marker bit tells the receiver where a frame ends, so it belongs on the last packet and
      // on no other.
      EXPECT_EQ(i + 1 == payloads.size(), markers[i]);
    }
    // Reassembly gives the frame back, NAL units behind start codes.
    RTPVideoHeader first;
    // Byte equality also fixes the start code length: MakeH264Frame writes 00 00 00 01, so four
    // bytes have to be restored before each unit, whether it came alone, from an STAP-A or from
    // FU-A pieces.
    EXPECT_EQ(frame.data, Depacketize(kVideoCodecH264, payloads, &first));
    EXPECT_TRUE(first.is_first_packet_in_frame);
  }
}

// Single NAL mode has no way to split a unit, so one above the default payload limit cannot be
// sent at all. Create signals that with a null packetizer, before any packet exists.
TEST(RtpFormatH264Test, UnitTooLargeForSingleNalModeIsRefused) {
  const H264Frame frame = MakeH264Frame({{5, 1500}});
  RTPVideoHeader header;
  header.h264.packetization_mode = H264PacketizationMode::SingleNalUnit;
  EXPECT_EQ(nullptr, RtpPacketizer::Create(kVideoCodecH264, frame.data,
                                           PayloadSizeLimits(), header,
                                           &frame.fragmentation));
  // A fragment pointing past the frame is refused too.
  H264Frame broken = MakeH264Frame({{5, 100}});
  // The frame holds 4 + 100 bytes, but the fragment now claims to reach 4 + 500. The mode then
  // changes to one that can fragment, so the refusal comes from the bounds and not from the unit's
  // size.
  broken.fragmentation.fragmentationLength[0] = 500;
  header.h264.packetization_mode = H264PacketizationMode::NonInterleaved;
  EXPECT_EQ(nullptr, RtpPacketizer::Create(kVideoCodecH264, broken.data,
                                           PayloadSizeLimits(), header,
                                           &broken.fragmentation));
}

TEST(RtpDepacketizerH264Test, MalformedPayloadsAreRejected) {
  // The low five bits of the first byte choose the format: 0x18 is 24 and 0x1C is 28. In the case
  // with length 0x0005 only two bytes remain behind the length field. Parse has to return no value
  // at all, not the part it could read.
  const std::vector<std::vector<uint8_t>> bad = {
      {},
      {0x00},                          // Type 0.
      {0x19, 0x00, 0x01},              // STAP-B.
      {0x1C},                          // FU-A without FU header.
      {0x1C, 0x85},                    // FU-A without data.
      {0x18},                          // Empty STAP-A.
      {0x18, 0x00},                    // Truncated length.
      {0x18, 0x00, 0x05, 0x67, 0x42},  // Length beyond the packet.
      {0x18, 0x00, 0x00, 0x67},        // Zero length.
      {0x1F, 0x01, 0x02},              // Reserved type.
  };
  std::unique_ptr<VideoRtpDepacketizer> depacketizer =
      VideoRtpDepacketizer::Create(kVideoCodecH264);
  for (size_t i = 0; i < bad.size(); ++i)
    EXPECT_FALSE(depacketizer->Parse(bad[i]).has_value()) << "case " << i;
}

TEST(RtpDepacketizerH264Test, FrameStartAndKeyFrames) {
  struct Case {
    std::vector<uint8_t> payload;
    bool first;
    bool key;
  };
  // first_mb_in_slice is an Exp-Golomb code right after the NAL header: 0x88 starts with bit 1,
  // meaning 0, and 0x40 starts with 010, meaning 1. In an FU-A the second byte carries the
  // original type, 0x45 being the end flag plus type 5, so even a last fragment counts as key.
  // Parameter sets open a frame without making it key.
  const Case cases[] = {
      {{0x65, 0x88, 0x10}, true, true},   // IDR slice, first_mb 0.
      {{0x65, 0x40, 0x10}, false, true},  // IDR slice, first_mb 1.
      {{0x41, 0x9a, 0x00}, true, false},  // Slice, first_mb 0.
      {{0x67, 0x42, 0x00}, true, false},  // SPS.
      {{0x7C, 0x85, 0x88}, true, true},   // FU-A start of IDR.
      {{0x7C, 0x45, 0x01}, false, true},  // FU-A end of IDR.
      {{0x78, 0x00, 0x02, 0x67, 0x42, 0x00, 0x01, 0x68}, true, false},
  };
  std::unique_ptr<VideoRtpDepacketizer> depacketizer =
      VideoRtpDepacketizer::Create(kVideoCodecH264);
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    SCOPED_TRACE(i);
    absl::optional<VideoRtpDepacketizer::ParsedRtpPayload> parsed =
        depacketizer->Parse(cases[i].payload);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(cases[i].first, parsed->video_header.is_first_packet_in_frame);
    EXPECT_EQ(cases[i].key, parsed->video_header.frame_type ==
                                VideoFrameType::kVideoFrameKey);
  }
}

TEST(RtpFormatVp8Test, DescriptorRoundTrip) {
  struct Case {
    int16_t picture_id;
    int16_t tl0;
    uint8_t tid;
    int key_idx;
    bool non_reference;
    size_t size;
  };
  // The first byte is mandatory, and any optional field adds an extension byte. Picture id 5 still
  // takes two bytes: 1 + 1 + 2 for the id + 1 for tl0 + 1 for tid gives 6. A key index alone gives
  // 1 + 1 + 1 = 3.
  const Case cases[] = {
      {kNoPictureId, kNoTl0PicIdx, kNoTemporalIdxVp8, kNoKeyIdxVp8, false, 1},
      {0x1234, kNoTl0PicIdx, kNoTemporalIdxVp8, kNoKeyIdxVp8, false, 4},
      {5, 17, 2, kNoKeyIdxVp8, true, 6},
      {kNoPictureId, kNoTl0PicIdx, kNoTemporalIdxVp8, 9, false, 3},
  };
  for (const Case& c : cases) {
    RTPVideoHeaderVP8 header;
    header.pictureId = c.picture_id;
    header.tl0PicIdx = c.tl0;
    header.temporalIdx = c.tid;
    header.keyIdx = c.key_idx;
    header.nonReference = c.non_reference;
    const std::vector<uint8_t> descriptor =
        RtpPacketizerVp8::BuildDescriptor(header, true);
    EXPECT_EQ(c.size, descriptor.size());
    RTPVideoHeader parsed;
    // ParseDescriptor returns the bytes it consumed, which must equal what was built. It accepts a
    // descriptor with no data behind it, whereas Parse refuses one in the next test.
    ASSERT_EQ(c.size,
              VideoRtpDepacketizerVp8::ParseDescriptor(descriptor, &parsed));
    EXPECT_EQ(c.picture_id, parsed.vp8.pictureId);
    EXPECT_EQ(c.tl0, parsed.vp8.tl0PicIdx);
    EXPECT_EQ(c.tid, parsed.vp8.temporalIdx);
    EXPECT_EQ(c.key_idx, parsed.vp8.keyIdx);
    EXPECT_EQ(c.non_reference, parsed.vp8.nonReference);
    EXPECT_TRUE(parsed.vp8.beginningOfPartition);
  }
}

TEST(RtpDepacketizerVp8Test, BrokenDescriptorsAreRejected) {
  const std::vector<std::vector<uint8_t>> bad = {
      {},
      {0x10},              // Descriptor only.
      {0x90},              // X without extension byte.
      {0x90, 0x80},        // I without picture id.
      {0x90, 0x80, 0x81},  // Long picture id cut short.
      {0x90, 0x40},        // L without TL0PICIDX.
      {0x90, 0x20},        // T without its byte.
      {0x90, 0x80, 0x05},  // Short picture id, nothing behind.
  };
  std::unique_ptr<VideoRtpDepacketizer> depacketizer =
      VideoRtpDepacketizer::Create(kVideoCodecVP8);
  for (size_t i = 0; i < bad.size(); ++i)
    EXPECT_FALSE(depacketizer->Parse(bad[i]).has_value()) << "case " << i;
}

class FrameCollector : public EncodedImageCallback {
 public:
  Result OnEncodedImage(const EncodedImage& image,
                        const CodecSpecificInfo* info,
                        const RTPFragmentationHeader* fragmentation) override {
    images.push_back(image);
    // Makes the stored image keep its own bytes, since the encoder may reuse its output buffer
    // once the callback returns.
    images.back().Retain();
    // A missing fragmentation is stored as an empty header, so both vectors grow together and
    // index f means the same frame in each.
    fragmentations.push_back(fragmentation ? *fragmentation
                                           : RTPFragmentationHeader());
    return Result(Result::OK);
  }
  std::vector<EncodedImage> images;
  std::vector<RTPFragmentationHeader> fragmentations;
};

class DecodedCounter : public DecodedImageCallback {
 public:
  int32_t Decoded(VideoFrame& frame) override {
    ++count;
    width = frame.width();
    return 0;
  }
  int count = 0;
  int width = 0;
};

// Real encoder output through packetizer and depacketizer into the decoder.
TEST(RtpFormatTest, EncodedFramesSurvivePacketization) {
  const struct {
    SdpVideoFormat format;
    VideoCodecType type;
  } codecs[] = {{CreateH264Format(true, "1"), kVideoCodecH264},
                {CreateH264Format(true, "0"), kVideoCodecH264},
                {SdpVideoFormat("VP8"), kVideoCodecVP8}};
  for (const auto& c : codecs) {
    SCOPED_TRACE(c.format.ToString());
    std::unique_ptr<VideoEncoder> encoder =
        CreateBuiltinVideoEncoderFactory()->CreateVideoEncoder(c.format);
    std::unique_ptr<VideoDecoder> decoder =
        CreateBuiltinVideoDecoderFactory()->CreateVideoDecoder(c.format);
    VideoCodec codec = cricket::CreateVideoCodec(
        c.type, {cricket::GetSingleLayer(640, 480, 56, 30)},
        VideoCodecMode::kRealtimeVideo);
    // A dropped frame would break the check for exactly three images below.
    codec.H264()->frameDroppingOn = false;
    codec.VP8()->frameDroppingOn = false;
    codec.startBitrate = 1500;
    codec.maxBitrate = 2000;
    FrameCollector collector;
    DecodedCounter decoded;
    // The 1100 matches max_payload_len below. In packetization mode 0 the encoder has to keep its
    // slices within it, or the packetizer refuses the frame.
    ASSERT_EQ(0, encoder->InitEncode(&codec, 1, 1100));
    encoder->RegisterEncodeCompleteCallback(&collector);
    ASSERT_EQ(0, decoder->InitDecode(&codec, 1));
    decoder->RegisterDecodeCompleteCallback(&decoded);
    for (int i = 0; i < 3; ++i) {
      rtc::scoped_refptr<I420Buffer> buffer = I420Buffer::Create(640, 480);
      for (int p = 0; p < 640 * 480; ++p)
        buffer->MutableDataY()[p] = static_cast<uint8_t>((p * 31 + i) % 251);
      I420Buffer::SetBlack(buffer.get());
      // This has to follow SetBlack, which overwrites luma as well as chroma. Neighbouring pixels
      // step by 31 modulo 251 (0, 31, ... 248, 28), detail that keeps the frames too large for one
      // packet. Indexing by p alone relies on the stride being equal to the width.
      for (int p = 0; p < 640 * 480; ++p)
        buffer->MutableDataY()[p] = static_cast<uint8_t>((p * 31 + i) % 251);
      // No frame types are passed, so nothing asks for a key frame and only the first image is
      // expected to be one.
      encoder->Encode(VideoFrame(buffer, kVideoRotation_0, i * 33000), nullptr);
    }
    ASSERT_EQ(3u, collector.images.size());
    for (size_t f = 0; f < collector.images.size(); ++f) {
      const EncodedImage& image = collector.images[f];
      RTPVideoHeader header;
      header.codec = c.type;
      // VP8 has no such parameter and falls to the second branch, where the H.264 field has no
      // bearing on it.
      header.h264.packetization_mode =
          c.format.parameters.count("packetization-mode") &&
                  c.format.parameters.at("packetization-mode") == "0"
              ? H264PacketizationMode::SingleNalUnit
              : H264PacketizationMode::NonInterleaved;
      PayloadSizeLimits limits;
      limits.max_payload_len = 1100;
      // The view does not own the bytes, so the collected image must stay alive and unchanged
      // while packets are drawn.
      std::unique_ptr<RtpPacketizer> packetizer = RtpPacketizer::Create(
          c.type, rtc::ArrayView<const uint8_t>(image.data(), image.size()),
          limits, header, &collector.fragmentations[f]);
      ASSERT_TRUE(packetizer);
      const std::vector<std::vector<uint8_t>> payloads =
          PacketizeAll(packetizer.get(), nullptr);
      EXPECT_GT(payloads.size(), 1u);
      RTPVideoHeader first;
      const std::vector<uint8_t> bytes = Depacketize(c.type, payloads, &first);
      EXPECT_TRUE(first.is_first_packet_in_frame);
      EXPECT_EQ(f == 0, first.frame_type == VideoFrameType::kVideoFrameKey);
      EncodedImage received;
      received.SetEncodedData(bytes.data(), bytes.size());
      // The joined payload holds only the bitstream; frame type and timestamp are carried over
      // from the encoder's image.
      received._frameType = image._frameType;
      received.SetTimestamp(image.Timestamp());
      EXPECT_EQ(0, decoder->Decode(received, false, 0));
    }
    // Counting right after the loop relies on each picture being delivered before Decode returns.
    EXPECT_EQ(3, decoded.count);
    EXPECT_EQ(640, decoded.width);
  }
}

}  // namespace
}  // namespace webrtc
