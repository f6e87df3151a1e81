// The frame sinks and the local video source: what reaches the
// application's listeners, and what they are told about it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/video/i420_buffer.h"
#include "api/video/video_frame.h"
#include "gtest/gtest.h"
#include "rtc_base/time_utils.h"
#include "src/common/audio_level.h"
#include "src/common/video_frame_callback.h"
#include "src/rtc/audio_frame_decryptor.h"
#include "src/rtc/audio_sink.h"
#include "src/rtc/video_sink.h"
#include "src/rtc/video_track_source.h"
#include "zvrtc/zv_listeners.h"

namespace zelvo {
namespace {

// Keeps its own copy of the last frame's bytes, so the checks do not depend on the sink's buffer
// after the callback. frames is raised last, once the other fields are stored.
class VideoListener : public ZVVideoFrameListener {
 public:
  void OnVideoFrame(const std::string& user_id,
                    const std::string& track_id,
                    const uint8_t* data,
                    int size,
                    int width,
                    int height,
                    int format) override {
    this->user_id = user_id;
    this->width = width;
    this->height = height;
    this->size = size;
    bytes.assign(data, data + size);
    ++frames;
  }
  std::string user_id;
  int width = 0;
  int height = 0;
  int size = 0;
  std::vector<uint8_t> bytes;
  // Atomic because the removal test polls it from its own thread while the decoder thread
  // delivers.
  std::atomic<int> frames{0};
};

class Renderer : public VideoFrameCallback {
 public:
  // Accepts the frame without writing the out parameters, so nothing may be read from them after
  // this call.
  bool AdaptFrame(const std::string&,
                  int,
                  int,
                  int64_t,
                  int*,
                  int*,
                  int*,
                  int*,
                  int*,
                  int*) override {
    return true;
  }
  void OnVideoFrame(const std::string& id,
                    const webrtc::VideoFrame& frame) override {
    width = frame.width();
    rotation = frame.rotation();
  }
  int width = 0;
  webrtc::VideoRotation rotation = webrtc::kVideoRotation_0;
};

// A frame whose planes hold 1 (Y), 2 (U) and 3 (V), in a buffer with padded
// rows.
webrtc::VideoFrame Frame(int width,
                         int height,
                         webrtc::VideoRotation rotation) {
  // Rounded up, as I420 chroma covers an odd last column too: width 641 gives 321.
  const int chroma_width = (width + 1) / 2;
  // The strides exceed the row widths and only the visible bytes are written below, so a copy that
  // takes whole strides comes out with the wrong size or contents.
  rtc::scoped_refptr<webrtc::I420Buffer> buffer = webrtc::I420Buffer::Create(
      width, height, width + 16, chroma_width + 8, chroma_width + 8);
  for (int y = 0; y < height; ++y)
    memset(buffer->MutableDataY() + y * buffer->StrideY(), 1, width);
  for (int y = 0; y < (height + 1) / 2; ++y) {
    memset(buffer->MutableDataU() + y * buffer->StrideU(), 2, chroma_width);
    memset(buffer->MutableDataV() + y * buffer->StrideV(), 3, chroma_width);
  }
  return webrtc::VideoFrame::Builder()
      .set_video_frame_buffer(buffer)
      .set_rotation(rotation)
      .build();
}

// Delivers one frame to both receivers. The listener gets tightly packed planes turned upright, so
// 640x480 at 90 degrees arrives as 480x640, while the renderer gets the frame with its width and
// rotation as they were.
TEST(VideoSinkTest, ListenerGetsPackedUprightI420AndRendererTheFrame) {
  struct Case {
    int width;
    int height;
    webrtc::VideoRotation rotation;
    int expected_width;
    int expected_height;
  } cases[] = {
      {640, 480, webrtc::kVideoRotation_90, 480, 640},
      {641, 481, webrtc::kVideoRotation_0, 641, 481},
      {1, 1, webrtc::kVideoRotation_0, 1, 1},
  };
  for (const Case& c : cases) {
    VideoSink sink;
    VideoListener listener;
    Renderer renderer;
    sink.SetFrameListener("u1", "t1", &listener);
    sink.SetRenderCallback("t1", &renderer);
    sink.OnFrame(Frame(c.width, c.height, c.rotation));
    ASSERT_EQ(1, listener.frames.load());
    EXPECT_EQ("u1", listener.user_id);
    EXPECT_EQ(c.expected_width, listener.width);
    EXPECT_EQ(c.expected_height, listener.height);
    // The odd size tests the rounding: 641x481 has 308321 luma bytes and 321 x 241 = 77361 in each
    // chroma plane, 463043 together. The 1x1 frame still needs one byte per plane, 3 in total.
    const int luma = c.expected_width * c.expected_height;
    const int chroma =
        ((c.expected_width + 1) / 2) * ((c.expected_height + 1) / 2);
    // An ASSERT, since the indexes below would run past the end of a shorter vector.
    ASSERT_EQ(luma + 2 * chroma, listener.size);
    // Every plane kept its own bytes: nothing of the padding or of another
    // plane got in.
    EXPECT_EQ(1, listener.bytes[luma - 1]);
    // These indexes sit on both sides of each seam between planes, so an offset wrong by one byte
    // shows.
    EXPECT_EQ(2, listener.bytes[luma]);
    EXPECT_EQ(2, listener.bytes[luma + chroma - 1]);
    EXPECT_EQ(3, listener.bytes[luma + chroma]);
    EXPECT_EQ(3, listener.bytes.back());
    EXPECT_EQ(c.width, renderer.width);
    EXPECT_EQ(c.rotation, renderer.rotation);
  }
}

// A listener removed while frames are being delivered is not called once the
// setter has returned, so the application may free it right after.
TEST(VideoSinkTest, RemovedListenerIsNotCalledAfterTheSetterReturns) {
  VideoSink sink;
  auto listener = std::make_unique<VideoListener>();
  sink.SetFrameListener("u", "t", listener.get());
  std::atomic<bool> stop{false};
  std::thread decoder([&] {
    const webrtc::VideoFrame frame = Frame(64, 48, webrtc::kVideoRotation_0);
    while (!stop)
      sink.OnFrame(frame);
  });
  // Waits until delivery is under way, so that the removal below competes with live OnFrame calls.
  while (listener->frames < 3)
    std::this_thread::yield();
  sink.SetFrameListener("u", "t", nullptr);
  listener.reset();  // ASan would see a call after this
  // Set only after the listener is freed, so the decoder thread can still be calling OnFrame past
  // that point.
  stop = true;
  decoder.join();
}

class AudioListener : public ZVAudioFrameListener {
 public:
  void OnAudioFrame(const std::string& user_id,
                    const std::string& track_id,
                    const void* pcm,
                    int size_bytes,
                    int bits_per_sample,
                    int sample_rate,
                    int channels) override {
    size = size_bytes;
    this->channels = channels;
  }
  int size = 0;
  int channels = 0;
};

// Sends three blocks through one sink. Size and level must come from the latest block: the quiet
// 8-bit one has to bring the level back to 0 after the loud one.
TEST(AudioSinkTest, SizeAndLevelFollowTheBlock) {
  AudioSink sink;
  AudioListener listener;
  sink.SetFrameListener("u", "t", &listener);
  std::vector<int16_t> silence(960, 0);
  // 480 samples per channel x 2 channels x 2 bytes = 1920 bytes; the vector's 960 entries count
  // both channels.
  sink.OnData(silence.data(), 16, 48000, 2, 480);
  EXPECT_EQ(1920, listener.size);
  EXPECT_EQ(2, listener.channels);
  EXPECT_EQ(0.0f, sink.GetVolumeLevel());

  std::vector<int16_t> loud(960);
  // Samples are interleaved, so one channel holds -20000 and the other 20000. An average over the
  // signed samples would cancel to 0.
  for (size_t i = 0; i < loud.size(); ++i)
    loud[i] = i % 2 ? 20000 : -20000;
  sink.OnData(loud.data(), 16, 48000, 2, 480);
  EXPECT_FLOAT_EQ(AudioLevelFromPcm(loud.data(), 960), sink.GetVolumeLevel());
  // 20000 is about 0.61 of full scale, so a level above 0.9 means the scale is not a plain peak
  // ratio.
  EXPECT_GT(sink.GetVolumeLevel(), 0.9f);

  // 8-bit PCM is unsigned: its silence is 128 and reads 0 too.
  std::vector<uint8_t> quiet8(480, 128);
  sink.OnData(quiet8.data(), 8, 48000, 1, 480);
  EXPECT_EQ(480, listener.size);
  EXPECT_EQ(0.0f, sink.GetVolumeLevel());
}

TEST(AudioFrameDecryptorTest, CopiesTheFrameUnchanged) {
  rtc::scoped_refptr<AudioFrameDecryptor> decryptor =
      AudioFrameDecryptor::Create("a");
  const std::vector<uint8_t> in = {1, 2, 3, 4, 5};
  // The vectors are compared whole at the end, so the size announced here has to be exactly the
  // input's 5 bytes, not a larger bound.
  std::vector<uint8_t> out(
      decryptor->GetMaxPlaintextByteSize(cricket::MEDIA_TYPE_AUDIO, in.size()));
  const auto result = decryptor->Decrypt(cricket::MEDIA_TYPE_AUDIO, {}, {}, in,
                                         rtc::ArrayView<uint8_t>(out));
  EXPECT_TRUE(result.IsOk());
  EXPECT_EQ(in.size(), result.bytes_written);
  EXPECT_EQ(in, out);
}

class CountingSink : public rtc::VideoSinkInterface<webrtc::VideoFrame> {
 public:
  void OnFrame(const webrtc::VideoFrame& frame) override { ++frames; }
  int frames = 0;
};

// An output format of 0 (no encoder size or rate configured) leaves the
// limits open instead of dropping every frame.
TEST(VideoTrackSourceTest, OutputFormatOfZeroKeepsFramesFlowing) {
  rtc::scoped_refptr<VideoTrackSource> source = VideoTrackSource::Create(true);
  EXPECT_TRUE(source->is_screencast());
  EXPECT_FALSE(source->remote());
  CountingSink sink;
  source->AddOrUpdateSink(&sink, rtc::VideoSinkWants());
  // Each round leaves a different limit open: size and rate, the size alone, the rate alone.
  for (const auto& format :
       {std::vector<int>{0, 0, 0}, std::vector<int>{0, 0, 15},
        std::vector<int>{640, 360, 0}}) {
    source->SetOutputFormat(format[0], format[1], format[2]);
    int out_width = 0, out_height = 0, cw = 0, ch = 0, cx = 0, cy = 0;
    const int64_t now_us = rtc::TimeMicros();
    // The rounds run back to back, so the frame under the 15 fps limit must pass although another
    // came moments earlier.
    ASSERT_TRUE(source->AdaptFrame("", 640, 360, now_us, &out_width,
                                   &out_height, &cw, &ch, &cx, &cy))
        << format[0] << "x" << format[1] << "@" << format[2];
    // Sends a frame of the size AdaptFrame chose; the test does not fix that size.
    source->OnVideoFrame(
        "", Frame(out_width, out_height, webrtc::kVideoRotation_0));
  }
  EXPECT_EQ(3, sink.frames);
  // sink is declared after source and is destroyed first, so it must be removed while both exist.
  source->RemoveSink(&sink);
}

}  // namespace
}  // namespace zelvo
