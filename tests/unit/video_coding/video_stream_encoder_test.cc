#include "video/video_stream_encoder.h"

#include <limits>
#include <vector>

#include "api/video/i420_buffer.h"
#include "api/video_codecs/builtin_video_encoder_factory.h"
#include "gtest/gtest.h"
#include "media/base/video_broadcaster.h"
#include "modules/video_coding/codecs/h264/include/h264.h"
#include "rtc_base/fake_clock.h"

namespace webrtc {
namespace {

class CollectingSink : public EncodedImageCallback {
 public:
  Result OnEncodedImage(const EncodedImage& image,
                        const CodecSpecificInfo* info,
                        const RTPFragmentationHeader* fragmentation) override {
    rtc::CritScope lock(&crit_);
    frames.push_back({image.SpatialIndex().value_or(0),
                      image._frameType == VideoFrameType::kVideoFrameKey,
                      static_cast<int>(image._encodedWidth)});
    return Result(Result::OK);
  }
  struct Frame {
    int layer;
    bool key;
    int width;
  };
  std::vector<Frame> Take() {
    rtc::CritScope lock(&crit_);
    std::vector<Frame> taken;
    taken.swap(frames);
    return taken;
  }

 private:
  rtc::CriticalSection crit_;
  std::vector<Frame> frames;
};

VideoFrame MakeFrame(int width, int height, int index) {
  rtc::scoped_refptr<I420Buffer> buffer = I420Buffer::Create(width, height);
  I420Buffer::SetBlack(buffer.get());
  // A smooth gradient that moves a little: cheap enough that no rate
  // control skips a frame.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      buffer->MutableDataY()[y * buffer->StrideY() + x] =
          static_cast<uint8_t>((x + y + index) / 4);
  return VideoFrame(buffer, kVideoRotation_0, 0);
}

// The software encoders encode on the encoder queue itself, so once a task
// posted after the frame has run, every layer of it is out.
void WaitForEncoderQueue(const VideoStreamEncoder& encoder) {
  encoder.GetLayers();
}

// Delivers one frame through the broadcaster, more than the encoder's frame
// interval after the last one on the fake clock, and returns the layers the
// encoder made of it.
std::vector<CollectingSink::Frame> Deliver(rtc::ScopedFakeClock* clock,
                                           const VideoStreamEncoder& encoder,
                                           rtc::VideoBroadcaster* source,
                                           CollectingSink* sink,
                                           const VideoFrame& frame) {
  clock->AdvanceTimeMs(35);
  source->OnFrame(frame);
  WaitForEncoderQueue(encoder);
  return sink->Take();
}

TEST(VideoStreamEncoderTest, KeyFramesAndReconfiguration) {
  rtc::ScopedFakeClock clock;
  std::unique_ptr<VideoEncoderFactory> factory =
      CreateBuiltinVideoEncoderFactory();
  VideoStreamEncoder::Settings settings;
  settings.encoder_factory = factory.get();
  settings.format = CreateH264Format(true, "1");
  CollectingSink sink;
  rtc::VideoBroadcaster source;
  VideoStreamEncoder encoder(settings, &sink);
  encoder.SetSource(&source, DegradationPreference::BALANCED);
  EXPECT_EQ(30, source.wants().max_framerate_fps);
  encoder.SetRates(800000, absl::nullopt);

  std::vector<CollectingSink::Frame> frames =
      Deliver(&clock, encoder, &source, &sink, MakeFrame(640, 480, 0));
  ASSERT_EQ(1u, frames.size());
  EXPECT_TRUE(frames[0].key);
  frames = Deliver(&clock, encoder, &source, &sink, MakeFrame(640, 480, 1));
  ASSERT_EQ(1u, frames.size());
  EXPECT_FALSE(frames[0].key);
  // A PLI asks for a key frame.
  encoder.SendKeyFrame();
  frames = Deliver(&clock, encoder, &source, &sink, MakeFrame(640, 480, 2));
  ASSERT_EQ(1u, frames.size());
  EXPECT_TRUE(frames[0].key);
  // A new input size reconfigures the encoder and starts with a key frame.
  frames = Deliver(&clock, encoder, &source, &sink, MakeFrame(320, 240, 3));
  ASSERT_EQ(1u, frames.size());
  EXPECT_TRUE(frames[0].key);
  EXPECT_EQ(320, frames[0].width);
  ASSERT_EQ(1u, encoder.GetLayers().size());
  EXPECT_EQ(240, encoder.GetLayers()[0].height);

  // A frame right after another is over the rate.
  clock.AdvanceTimeMs(35);
  source.OnFrame(MakeFrame(320, 240, 4));
  source.OnFrame(MakeFrame(320, 240, 5));
  WaitForEncoderQueue(encoder);
  const VideoStreamEncoder::Stats stats = encoder.GetStats();
  EXPECT_EQ("OpenH264", stats.encoder_implementation_name);
  EXPECT_GE(stats.frames_encoded, 5);
  EXPECT_GE(
      stats.frames_dropped_by_rate_limiter + stats.frames_dropped_by_capture,
      1);
  ASSERT_EQ(1u, stats.layers.size());
  EXPECT_EQ(320, stats.layers[0].width);
  EXPECT_GE(stats.layers[0].key_frames_encoded, 3);
  EXPECT_GT(stats.input_frame_rate, 0);

  encoder.SetSource(nullptr, DegradationPreference::BALANCED);
  EXPECT_FALSE(source.frame_wanted());
}

TEST(VideoStreamEncoderTest, SimulcastLayersFollowTheRate) {
  rtc::ScopedFakeClock clock;
  std::unique_ptr<VideoEncoderFactory> factory =
      CreateBuiltinVideoEncoderFactory();
  VideoStreamEncoder::Settings settings;
  settings.encoder_factory = factory.get();
  settings.format = SdpVideoFormat("VP8");
  settings.num_layers = 3;
  CollectingSink sink;
  rtc::VideoBroadcaster source;
  VideoStreamEncoder encoder(settings, &sink);
  encoder.SetSource(&source, DegradationPreference::MAINTAIN_RESOLUTION);
  // Screen content keeps its resolution and still its frame-rate cap.
  EXPECT_EQ(30, source.wants().max_framerate_fps);
  EXPECT_EQ(std::numeric_limits<int>::max(), source.wants().max_pixel_count);

  encoder.SetRates(5000000, 1000000);
  std::vector<CollectingSink::Frame> frames =
      Deliver(&clock, encoder, &source, &sink, MakeFrame(1280, 720, 0));
  ASSERT_EQ(3u, frames.size());
  const std::vector<VideoStream> layers = encoder.GetLayers();
  ASSERT_EQ(3u, layers.size());
  EXPECT_EQ(320, layers[0].width);
  EXPECT_EQ(1280, layers[2].width);

  // Too little for the top layer: it pauses, the others go on.
  encoder.SetRates(600000, absl::nullopt);
  frames = Deliver(&clock, encoder, &source, &sink, MakeFrame(1280, 720, 1));
  ASSERT_EQ(2u, frames.size());
  for (const CollectingSink::Frame& frame : frames)
    EXPECT_LT(frame.layer, 2);
  EXPECT_EQ(3u, encoder.GetStats().layers.size());
  EXPECT_EQ("SimulcastEncoderAdapter (libvpx, libvpx, libvpx)",
            encoder.GetStats().encoder_implementation_name);
}

}  // namespace
}  // namespace webrtc
