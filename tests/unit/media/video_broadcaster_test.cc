/*
 * Checks how frames travel from a source to its sinks: through VideoBroadcaster alone, through a
 * VideoTrack on a RemoteVideoTrackSource, and through an AdaptedVideoTrackSource that crops first.
 * Sinks are registered by pointer together with their wants, which the broadcaster merges into one
 * set. RecordingSink keeps what it gets for later checks, while BlockingSink and SelfRemovingSink
 * exercise removal during a delivery, from another thread and from inside OnFrame. MakeFrame
 * paints luma 100 and LumaAt reads it back, which tells real frames from black ones.
 */
#include "media/base/video_broadcaster.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "api/video/i420_buffer.h"
#include "api/video/video_frame.h"
#include "gtest/gtest.h"
#include "media/base/adapted_video_track_source.h"
#include "media/base/remote_video_track_source.h"
#include "media/base/video_track.h"
#include "rtc_base/event.h"
#include "rtc_base/ref_counted_object.h"

namespace webrtc {
namespace {

class RecordingSink : public rtc::VideoSinkInterface<VideoFrame> {
 public:
  // Storing the frame keeps a reference to its buffer, so the pixels can still be read after the
  // delivery has ended.
  void OnFrame(const VideoFrame& frame) override { frames.push_back(frame); }
  void OnDiscardedFrame() override { ++discarded; }

  std::vector<VideoFrame> frames;
  int discarded = 0;
};

VideoFrame MakeFrame(int width, int height, VideoRotation rotation) {
  // Created without explicit strides, so the Y rows have no padding and the loop below can fill
  // the plane as one run of width * height bytes. Chroma is not written.
  rtc::scoped_refptr<I420Buffer> buffer = I420Buffer::Create(width, height);
  // Mid-grey, so that black frames are told apart.
  for (int i = 0; i < width * height; ++i)
    buffer->MutableDataY()[i] = 100;
  return VideoFrame::Builder()
      .set_video_frame_buffer(buffer)
      .set_rotation(rotation)
      .set_timestamp_us(5000)
      .build();
}

int LumaAt(const VideoFrame& frame, int x, int y) {
  // Goes through ToI420 so that it does not depend on the kind of buffer a frame carries.
  rtc::scoped_refptr<I420BufferInterface> i420 =
      frame.video_frame_buffer()->ToI420();
  return i420->DataY()[y * i420->StrideY() + x];
}

TEST(VideoBroadcasterTest, EachSinkGetsWhatItWants) {
  rtc::VideoBroadcaster broadcaster;
  RecordingSink as_is;
  RecordingSink upright;
  RecordingSink black;
  rtc::VideoSinkWants rotate_wants;
  rotate_wants.rotation_applied = true;
  rtc::VideoSinkWants black_wants;
  black_wants.black_frames = true;
  broadcaster.AddOrUpdateSink(&as_is, rtc::VideoSinkWants());
  broadcaster.AddOrUpdateSink(&upright, rotate_wants);
  broadcaster.AddOrUpdateSink(&black, black_wants);
  // One sink asking for rotation is enough to set it for the source; removing that sink at the end
  // clears it again.
  EXPECT_TRUE(broadcaster.wants().rotation_applied);

  broadcaster.OnFrame(MakeFrame(64, 48, kVideoRotation_90));

  ASSERT_EQ(1u, as_is.frames.size());
  EXPECT_EQ(64, as_is.frames[0].width());
  EXPECT_EQ(kVideoRotation_90, as_is.frames[0].rotation());
  ASSERT_EQ(1u, upright.frames.size());
  // Turning the pixels by 90 degrees swaps 64 x 48 to 48 x 64. The rotation mark goes back to 0,
  // or a renderer would turn the picture a second time, and the timestamp is carried over.
  EXPECT_EQ(48, upright.frames[0].width());
  EXPECT_EQ(64, upright.frames[0].height());
  EXPECT_EQ(kVideoRotation_0, upright.frames[0].rotation());
  EXPECT_EQ(5000, upright.frames[0].timestamp_us());
  ASSERT_EQ(1u, black.frames.size());
  EXPECT_EQ(64, black.frames[0].width());
  // The black frame keeps the size but has pixels of its own: the sink that takes frames as they
  // are still reads 100 at the same place.
  EXPECT_EQ(0, LumaAt(black.frames[0], 10, 10));
  EXPECT_EQ(100, LumaAt(as_is.frames[0], 10, 10));

  broadcaster.RemoveSink(&upright);
  EXPECT_FALSE(broadcaster.wants().rotation_applied);
}

TEST(VideoBroadcasterTest, WantsTakeTheTightestLimits) {
  rtc::VideoBroadcaster broadcaster;
  RecordingSink a;
  RecordingSink b;
  rtc::VideoSinkWants wants_a;
  wants_a.max_pixel_count = 640 * 480;
  wants_a.max_framerate_fps = 30;
  rtc::VideoSinkWants wants_b;
  wants_b.max_pixel_count = 1280 * 720;
  wants_b.target_pixel_count = 320 * 240;
  wants_b.max_framerate_fps = 15;
  broadcaster.AddOrUpdateSink(&a, wants_a);
  broadcaster.AddOrUpdateSink(&b, wants_b);
  // Each limit is merged on its own by taking the smallest: the pixel count comes from a and the
  // frame rate from b. Only b names a target, so its value stands.
  const rtc::VideoSinkWants wants = broadcaster.wants();
  EXPECT_EQ(640 * 480, wants.max_pixel_count);
  EXPECT_EQ(320 * 240, wants.target_pixel_count.value_or(-1));
  EXPECT_EQ(15, wants.max_framerate_fps);
}

// A sink that blocks inside OnFrame until released.
class BlockingSink : public rtc::VideoSinkInterface<VideoFrame> {
 public:
  void OnFrame(const VideoFrame& frame) override {
    // Tells the test that a delivery is now inside the sink; the wait that follows keeps it there
    // until the test sets release.
    entered.Set();
    release.Wait(rtc::Event::kForever);
    ++calls;
    // Written last, so it is true only after OnFrame has done its work. It is atomic because the
    // decoder thread writes it and the test thread reads it.
    finished = true;
  }

  rtc::Event entered;
  rtc::Event release;
  std::atomic<int> calls{0};
  std::atomic<bool> finished{false};
};

TEST(VideoBroadcasterTest, RemoveSinkWaitsForDeliveryInProgress) {
  rtc::VideoBroadcaster broadcaster;
  BlockingSink sink;
  broadcaster.AddOrUpdateSink(&sink, rtc::VideoSinkWants());
  std::thread decoder(
      [&] { broadcaster.OnFrame(MakeFrame(16, 16, kVideoRotation_0)); });
  // The removal must start while the frame is inside the sink; started earlier, it could return
  // with nothing to wait for.
  ASSERT_TRUE(sink.entered.Wait(5000));

  std::atomic<bool> removed{false};
  std::thread remover([&] {
    broadcaster.RemoveSink(&sink);
    removed = true;
  });
  // The remover must still be waiting while the sink runs.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(removed.load());
  // The release has to come before the joins: the remover waits for the delivery and the delivery
  // waits for this event.
  sink.release.Set();
  remover.join();
  // RemoveSink has returned by now, so the delivery must be over. Callers rely on this to destroy
  // a sink right after removing it.
  EXPECT_TRUE(sink.finished.load());
  decoder.join();

  broadcaster.OnFrame(MakeFrame(16, 16, kVideoRotation_0));
  EXPECT_EQ(1, sink.calls.load());
}

// Removes itself and the next sink from inside OnFrame.
class SelfRemovingSink : public rtc::VideoSinkInterface<VideoFrame> {
 public:
  SelfRemovingSink(rtc::VideoBroadcaster* broadcaster,
                   rtc::VideoSinkInterface<VideoFrame>* other)
      : broadcaster_(broadcaster), other_(other) {}
  void OnFrame(const VideoFrame& frame) override {
    ++calls;
    // This runs on the delivering thread, so RemoveSink must not wait here for the delivery in
    // progress: it would wait for itself.
    broadcaster_->RemoveSink(this);
    broadcaster_->RemoveSink(other_);
  }
  int calls = 0;

 private:
  rtc::VideoBroadcaster* broadcaster_;
  rtc::VideoSinkInterface<VideoFrame>* other_;
};

TEST(VideoBroadcasterTest, SinkRemovedDuringDeliveryIsNotCalled) {
  rtc::VideoBroadcaster broadcaster;
  RecordingSink other;
  SelfRemovingSink remover(&broadcaster, &other);
  // The order matters: remover has to be served before other, so that other is removed while its
  // turn is still to come.
  broadcaster.AddOrUpdateSink(&remover, rtc::VideoSinkWants());
  broadcaster.AddOrUpdateSink(&other, rtc::VideoSinkWants());
  broadcaster.OnFrame(MakeFrame(16, 16, kVideoRotation_0));
  broadcaster.OnFrame(MakeFrame(16, 16, kVideoRotation_0));
  EXPECT_EQ(1, remover.calls);
  EXPECT_TRUE(other.frames.empty());
  // Both sinks are gone after the first frame, so the second one reached nobody and no more frames
  // are wanted.
  EXPECT_FALSE(broadcaster.frame_wanted());
}

TEST(VideoTrackTest, DisabledTrackDeliversBlackFrames) {
  rtc::scoped_refptr<RemoteVideoTrackSource> source =
      RemoteVideoTrackSource::Create();
  rtc::scoped_refptr<VideoTrack> track = VideoTrack::Create("v1", source);
  EXPECT_EQ("video", track->kind());
  EXPECT_EQ("v1", track->id());
  RecordingSink sink;
  track->AddOrUpdateSink(&sink, rtc::VideoSinkWants());

  source->sink()->OnFrame(MakeFrame(32, 32, kVideoRotation_0));
  // set_enabled returns whether the state changed, so the same call repeated returns false.
  EXPECT_TRUE(track->set_enabled(false));
  EXPECT_FALSE(track->set_enabled(false));
  source->sink()->OnFrame(MakeFrame(32, 32, kVideoRotation_0));
  EXPECT_TRUE(track->set_enabled(true));
  source->sink()->OnFrame(MakeFrame(32, 32, kVideoRotation_0));

  ASSERT_EQ(3u, sink.frames.size());
  EXPECT_EQ(100, LumaAt(sink.frames[0], 1, 1));
  // A disabled track goes on delivering, with luma 0 in place of 100, so the sink still counts
  // three frames.
  EXPECT_EQ(0, LumaAt(sink.frames[1], 1, 1));
  EXPECT_EQ(100, LumaAt(sink.frames[2], 1, 1));

  track->RemoveSink(&sink);
  source->sink()->OnFrame(MakeFrame(32, 32, kVideoRotation_0));
  EXPECT_EQ(3u, sink.frames.size());

  EXPECT_EQ(MediaStreamTrackInterface::kLive, track->state());
  // The track has no end of its own here; it takes its state from the source.
  source->SetEnded();
  EXPECT_EQ(MediaStreamTrackInterface::kEnded, track->state());
}

// A capturer-fed source as the system derives one.
class TestCapturerSource : public rtc::AdaptedVideoTrackSource {
 public:
  // Passes 2 as the alignment of adapted sizes. The using declarations below make members that are
  // protected in the base callable from the test.
  TestCapturerSource() : rtc::AdaptedVideoTrackSource(2) {}

  SourceState state() const override { return kLive; }
  bool remote() const override { return false; }
  bool is_screencast() const override { return false; }
  absl::optional<bool> needs_denoising() const override { return false; }

  using rtc::AdaptedVideoTrackSource::AdaptFrame;
  using rtc::AdaptedVideoTrackSource::OnFrame;
  using rtc::AdaptedVideoTrackSource::video_adapter;
};

TEST(AdaptedVideoTrackSourceTest, AdaptsOnlyWhileSinksAreAttached) {
  // RefCountedObject supplies the AddRef and Release that the source class leaves abstract.
  rtc::scoped_refptr<TestCapturerSource> source =
      new rtc::RefCountedObject<TestCapturerSource>();
  // The offsets start at -1 so that a written 0 can be told from an untouched variable.
  int out_w = 0, out_h = 0, crop_w = 0, crop_h = 0, crop_x = -1, crop_y = -1;
  // Without a sink no frame is wanted, so the answer is false, yet the input size is still
  // recorded for GetStats.
  EXPECT_FALSE(source->AdaptFrame(640, 480, 0, &out_w, &out_h, &crop_w, &crop_h,
                                  &crop_x, &crop_y));
  VideoTrackSourceInterface::Stats stats;
  ASSERT_TRUE(source->GetStats(&stats));
  EXPECT_EQ(640, stats.input_width);

  RecordingSink sink;
  source->AddOrUpdateSink(&sink, rtc::VideoSinkWants());
  source->video_adapter()->OnOutputFormatRequest(
      std::make_pair(640, 360), 640 * 360, std::make_pair(360, 640), 640 * 360,
      30);
  ASSERT_TRUE(source->AdaptFrame(640, 480, 0, &out_w, &out_h, &crop_w, &crop_h,
                                 &crop_x, &crop_y));
  EXPECT_EQ(640, out_w);
  EXPECT_EQ(360, out_h);
  EXPECT_EQ(0, crop_x);
  // The crop is centred: (480 - 360) / 2 = 60 rows go from the top and as many from the bottom.
  EXPECT_EQ(60, crop_y);

  // A frame rate of 0 drops every frame and tells the sinks.
  source->video_adapter()->OnOutputFormatRequest(
      absl::nullopt, absl::nullopt, absl::nullopt, absl::nullopt, 0);
  EXPECT_FALSE(source->AdaptFrame(640, 480, 33000, &out_w, &out_h, &crop_w,
                                  &crop_h, &crop_x, &crop_y));
  EXPECT_EQ(1, sink.discarded);

  // OnFrame hands the frame straight to the sinks. The limits act in AdaptFrame, so this frame
  // arrives although the rate is still 0.
  source->OnFrame(MakeFrame(640, 360, kVideoRotation_0));
  EXPECT_EQ(1u, sink.frames.size());
  source->RemoveSink(&sink);
}

}  // namespace
}  // namespace webrtc
