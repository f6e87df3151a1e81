// The local track objects over a room manager whose peer-connection objects
// come from a kit factory on a silent audio device: what the builders make,
// what each operation does to the capturer, the kit track and the record,
// what it reports, and how a track that lost its internal answers.
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/media_stream_interface.h"
#include "gtest/gtest.h"
#include "rtc_base/fake_clock.h"
#include "src/common/video_capture_interface.h"
#include "src/room/call_window.h"
#include "src/room/room_manager.h"
#include "src/room/zv_camera_video_track_impl.h"
#include "src/room/zv_custom_audio_track_impl.h"
#include "src/room/zv_custom_video_track_impl.h"
#include "src/room/zv_microphone_audio_track_impl.h"
#include "src/room/zv_screen_video_track_impl.h"
#include "src/rtc/video_track_source.h"
#include "tests/fixtures/dummy_device_factory.h"
#include "tests/fixtures/frame_recorder.h"
#include "tests/unit/tracks/api_items.h"
#include "zvrtc/zv_error_codes.h"

namespace zelvo {
namespace test {
namespace {

// Telemetry stays in this process: nothing listens on the discard port.
[[maybe_unused]] const bool kQuietTelemetry =
    setenv("ZVRTC_QOS_ENDPOINT", "127.0.0.1:9", 1);

// Operations common to the video kinds or to the audio kinds report under the internal class, not
// under the public one, so their items are looked up with these prefixes.
constexpr char kVideoInternal[] = "zelvo::ZVLocalVideoTrackInternal::";
constexpr char kAudioInternal[] = "zelvo::ZVLocalAudioTrackInternal::";

// A room manager that can make tracks: a kit factory over a silent audio
// device, and the platform's media factory. It never joins.
class KitRoom {
 public:
  // Both steps are needed: without the peer-connection objects, or with a null factory, the
  // builders return null.
  KitRoom() {
    factory_ = CreateDummyDeviceFactory();
    room_ = std::make_unique<RoomManager>(ZVRTCSetting());
    room_->CreatePeerConnectionObjects(factory_);
  }
  RoomManager* get() { return room_.get(); }

 private:
  // Declared before the room, so the room is destroyed first and the factory outlives it.
  rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> factory_;
  std::unique_ptr<RoomManager> room_;
};

// The width, height, frame rate and bitrate all differ, so a value that lands in the wrong field
// of the record is noticed.
ZVCustomVideoTrackConfig CustomVideoConfig() {
  ZVCustomVideoTrackConfig config;
  config.encoder_config = {426, 240, 15, 300};
  config.tag = "pushed";
  config.multi_profile_enabled = true;
  return config;
}

// Sample rate, channels, bits per sample and bitrate in kbps, in that order, as the audio test
// reads them back from the record.
ZVCustomAudioTrackConfig CustomAudioConfig() {
  ZVCustomAudioTrackConfig config;
  config.audio_quality = {44100, 2, 16, 48};
  config.tag = "pcm";
  return config;
}

// I420 has one luma byte per pixel and two chroma planes of a quarter size each, so 3/2 bytes per
// pixel: 426x240 gives 102240 + 51120 = 153360 bytes. The value 0x80 in all planes is a mid grey.
std::vector<uint8_t> GreyI420(int width, int height) {
  return std::vector<uint8_t>(width * height * 3 / 2, 0x80);
}

// A window opens with its first call and is closed by the first call that comes 60 seconds later
// or more. Count and Flush return true only when they hand over a closed window.
TEST(CallWindowTest, ReportsOncePerWindowAndFlushesTheOpenOne) {
  rtc::ScopedFakeClock clock;
  clock.SetTimeMs(1000000);
  CallWindow window;
  CallWindow::Closed closed;
  // With no call counted yet there is no window to flush.
  EXPECT_FALSE(window.Flush(&closed));
  // Integer division makes each step 1966 ms, so the thirtieth call comes at 57014 ms and the
  // clock ends at 58980 ms, still inside the window.
  for (int i = 0; i < 30; ++i) {
    EXPECT_FALSE(window.Count(&closed)) << i;
    clock.AdvanceTimeMs(59000 / 30);
  }
  clock.SetTimeMs(1000000 + 60000);
  // The closing call counts in the window it closes.
  ASSERT_TRUE(window.Count(&closed));
  // Thirty calls from the loop plus the one that closed the window.
  EXPECT_EQ(31, closed.count);
  EXPECT_EQ(60000, closed.duration_ms);
  // The next call opens a new window; a flush spans up to its last call.
  EXPECT_FALSE(window.Count(&closed));
  clock.AdvanceTimeMs(700);
  EXPECT_FALSE(window.Count(&closed));
  // This idle time must not show up in the report: the two calls were 700 ms apart, so the flushed
  // duration is 700, not 5700.
  clock.AdvanceTimeMs(5000);
  ASSERT_TRUE(window.Flush(&closed));
  EXPECT_EQ(2, closed.count);
  EXPECT_EQ(700, closed.duration_ms);
  // The flush left no window open, so a second one has nothing to report.
  EXPECT_FALSE(window.Flush(&closed));
}

// Each public kind without its internal: the neutral answer of every
// operation, and no crash.
TEST(LocalTracksTest, ATrackWithoutInternalAnswersNeutrally) {
  // None of these is given an internal, which is also the state a track is in after
  // DetachInternal.
  ZVCameraVideoTrackImpl camera;
  ZVScreenVideoTrackImpl screen;
  ZVCustomVideoTrackImpl custom_video;
  ZVMicrophoneAudioTrackImpl microphone;
  ZVCustomAudioTrackImpl custom_audio;
  struct Case {
    const char* name;
    ZVLocalTrack* track;
    int source_type;
  } cases[] = {{"camera", &camera, camera.GetSourceType()},
               {"screen", &screen, screen.GetSourceType()},
               {"custom video", &custom_video, custom_video.GetSourceType()},
               {"microphone", &microphone, microphone.GetSourceType()},
               {"custom audio", &custom_audio, custom_audio.GetSourceType()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ("", c.track->GetTrackID());
    EXPECT_EQ("", c.track->GetUserID());
    EXPECT_EQ("", c.track->GetTag());
    // Both answers are false even for the camera and the microphone: the kind is read from the
    // record, not implied by the class.
    EXPECT_FALSE(c.track->IsAudio());
    EXPECT_FALSE(c.track->IsVideo());
    // There is no record to keep the flag in, so the call is dropped and IsMuted stays false.
    c.track->SetMuted(true);
    EXPECT_FALSE(c.track->IsMuted());
    EXPECT_EQ(-1, c.source_type);
    EXPECT_EQ(nullptr, TrackInternalOf(c.track));
  }
  for (ZVLocalVideoTrack* video :
       std::vector<ZVLocalVideoTrack*>{&camera, &screen, &custom_video}) {
    // These calls return nothing to check; the test passes if they come back at all.
    video->SetVideoFrameListener(nullptr);
    video->Play(ZVVideoRenderSetting());
    video->SendSEI("content", "uuid", 3);
    video->StartCrop(0, 0, 16, 16);
    video->StopCrop();
    video->StartScale(16, 16);
    video->StopScale();
  }
  for (ZVLocalAudioTrack* audio :
       std::vector<ZVLocalAudioTrack*>{&microphone, &custom_audio}) {
    audio->SetAudioFrameListener(nullptr);
    audio->SetVolume(0.5);
    EXPECT_EQ(0.0f, audio->GetVolumeLevel());
    audio->MixAudioWithSoundCard(true, 0.3f);
  }
  const std::vector<uint8_t> frame = GreyI420(16, 16);
  // The frame is a valid one, 16 * 16 * 3 / 2 = 384 bytes, so the refusal comes from the missing
  // internal and not from a bad argument.
  EXPECT_EQ(kZVErrorNotConnected,
            custom_video.PushVideoFrame(frame.data(), frame.size(), 16, 16, 0,
                                        1, 0, false));
  EXPECT_EQ(kZVErrorNotConnected,
            custom_audio.PushAudioFrame(frame.data(), 384, 16, 48000, 2));
  EXPECT_FALSE(screen.IsScreenCaptureSupported());
  EXPECT_EQ(0, camera.GetCameraFacing());
  EXPECT_EQ(0.0f, camera.GetZoom());
  // With an internal this answer is true, so the two cases can be told apart.
  EXPECT_FALSE(camera.IsAutoFocusEnable());
  EXPECT_FALSE(camera.TurnLightOn());
  EXPECT_TRUE(camera.GetSupportZooms().empty());
  EXPECT_EQ(0, camera.GetFrameRate());
  EXPECT_EQ(0, camera.GetSupportResolution());
  const ZVFocusPoint focus = camera.GetManualFocus();
  EXPECT_EQ(0.0f, focus.x);
  EXPECT_EQ(0, focus.height);
  camera.StartCapture();
  camera.PushImage(nullptr, 0);
}

// Without a record the items have no "local_id" to search by, so the test counts them by name from
// before the first call. SetZoom keeps its rule of reporting only the first call even here.
TEST(LocalTracksTest, CameraOperationsWithoutInternalReportAnInvalidTrack) {
  ApiItemCounter zoom("zelvo::ZVCameraVideoTrackImpl::SetZoom");
  ApiItemCounter mirror("zelvo::ZVCameraVideoTrackImpl::SetMirror");
  ZVCameraVideoTrackImpl camera;
  camera.SetMirror(true);
  for (float value : {1.5f, 2.0f, 3.0f})
    camera.SetZoom(value);
  ASSERT_EQ(1u, mirror.Count());
  ASSERT_EQ(1u, zoom.Count());
  const Json::Value last =
      ApiItems("zelvo::ZVCameraVideoTrackImpl::SetMirror").back();
  EXPECT_FALSE(last["valid_track"].asBool());
  EXPECT_FALSE(last.isMember("local_id"));
  EXPECT_TRUE(last["mirror"].asBool());
}

// Three ways to lack a factory: no room at all, a room never given its objects, and a room given a
// null kit factory. Each builder must return null for all three.
TEST(LocalTracksTest, BuildersRefuseWithoutTheFactories) {
  const ZVRTCSetting setting;
  RoomManager bare(setting);  // no peer-connection objects
  RoomManager no_kit(setting);
  no_kit.CreatePeerConnectionObjects(nullptr);  // media factory only
  for (RoomManager* room : std::vector<RoomManager*>{nullptr, &bare, &no_kit}) {
    // The label "kit" marks the room whose kit factory is missing.
    SCOPED_TRACE(room == nullptr ? "no room" : room == &bare ? "bare" : "kit");
    EXPECT_EQ(nullptr,
              ZVCustomVideoTrackImpl::Create(room, "1", CustomVideoConfig()));
    EXPECT_EQ(nullptr,
              ZVCustomAudioTrackImpl::Create(room, "2", CustomAudioConfig()));
    EXPECT_EQ(nullptr, ZVMicrophoneAudioTrackImpl::Create(
                           room, "3", ZVMicrophoneAudioTrackConfig()));
    EXPECT_EQ(nullptr, ZVScreenVideoTrackImpl::Create(
                           room, "4", ZVScreenVideoTrackConfig(), nullptr));
    EXPECT_EQ(nullptr, ZVCameraVideoTrackImpl::Create(
                           room, "5", ZVCameraVideoTrackConfig(), nullptr));
  }
}

// Each test gets a fresh room, but telemetry is shared by the process. The tests therefore give
// every track an id of its own, "7" to "16", and exact item counts by id stay right whatever ran
// before.
class CustomTracksTest : public ::testing::Test {
 protected:
  KitRoom room_;
};

// Follows the configuration into the record, then checks the wiring from the capturer through the
// video source to the kit track. The id given to the builder must be the id of the record, the
// capturer and the kit track alike.
TEST_F(CustomTracksTest, TheCustomVideoBuilderFillsTheRecord) {
  std::unique_ptr<ZVCustomVideoTrackImpl> track(
      ZVCustomVideoTrackImpl::Create(room_.get(), "7", CustomVideoConfig()));
  ASSERT_TRUE(track);
  std::shared_ptr<ZVCustomVideoTrackInternal> internal = track->internal();
  ASSERT_TRUE(internal);
  EXPECT_EQ(room_.get(), internal->room_manager());
  const ZVTrackInfo* info = internal->GetTrackInfo();
  EXPECT_EQ("7", info->local_id);
  EXPECT_EQ("video", info->kind);
  EXPECT_EQ("pushed", track->GetTag());
  EXPECT_TRUE(track->IsVideo());
  EXPECT_FALSE(track->IsAudio());
  EXPECT_EQ(kSourceTypeExternalYUV, track->GetSourceType());
  EXPECT_FALSE(info->master);
  // Comes from `multi_profile_enabled` in the configuration.
  EXPECT_TRUE(info->multi_stream);
  EXPECT_EQ(426, info->encode_width);
  EXPECT_EQ(240, info->encode_height);
  EXPECT_EQ(15, info->encode_frame_rate);
  EXPECT_EQ(300, info->encode_bitrate_kbps);
  ASSERT_TRUE(info->video_track);
  EXPECT_EQ("7", info->video_track->id());
  ASSERT_TRUE(info->capturer);
  EXPECT_EQ("7", info->capturer->id());
  // The capturer feeds the track's video source, which the kit track reads.
  EXPECT_EQ(info->capturer->track_source(),
            static_cast<VideoFrameCallback*>(
                static_cast<VideoTrackSource*>(info->video_source.get())));
  EXPECT_EQ(info->video_source.get(), info->video_track->GetSource());
}

TEST_F(CustomTracksTest, PushedFramesAreCheckedAndReachTheListener) {
  std::unique_ptr<ZVCustomVideoTrackImpl> track(
      ZVCustomVideoTrackImpl::Create(room_.get(), "8", CustomVideoConfig()));
  ASSERT_TRUE(track);
  FrameRecorder listener;
  track->SetVideoFrameListener(&listener);
  const std::vector<uint8_t> frame = GreyI420(426, 240);
  // The size must match the type and the dimensions. For 426x240, I420 takes 153360 bytes, so
  // 153359 is refused. YUY2 takes two bytes per pixel, 204480, so a buffer that is enough for I420
  // is too small for it.
  struct Case {
    const char* name;
    const uint8_t* data;
    uint32_t size;
    int type;
    int result;
  } cases[] = {
      {"I420 of its size", frame.data(), 153360, 1, 0},
      {"one byte short", frame.data(), 153359, 1, kZVErrorInvalidArgument},
      {"no data", nullptr, 153360, 1, kZVErrorInvalidArgument},
      {"unknown type", frame.data(), 153360, 2, kZVErrorInvalidArgument},
      {"YUY2 needs more", frame.data(), 153360, 9, kZVErrorInvalidArgument},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, track->PushVideoFrame(c.data, c.size, 426, 240, 0,
                                              c.type, 0, false))
        << c.name;
  }
  // Only the first row was accepted, so one frame is all there is to wait for.
  ASSERT_TRUE(listener.WaitForListenerFrames(1));
  EXPECT_EQ(426, listener.listener_frames().front().width);

  // Crop, then scale: what the listener sees (and the encoder gets).
  track->StartCrop(0, 0, 320, 240);
  // The crop to 320x240 leaves a 4:3 picture, and 160x120 halves both of its sides, so the scale
  // does not distort it.
  track->StartScale(160, 120);
  const size_t seen = listener.listener_frames().size();
  std::vector<uint8_t> pushed;
  // Pushes until a frame of the new width arrives, since one of the old size may still come first.
  // It gives up after 50 pushes, each waiting up to 200 ms.
  for (int i = 0; i < 50 && pushed.empty(); ++i) {
    EXPECT_EQ(0, track->PushVideoFrame(frame.data(), frame.size(), 426, 240, 0,
                                       1, 0, false));
    if (listener.WaitForListenerFrames(seen + i + 1,
                                       std::chrono::milliseconds(200))) {
      const auto frames = listener.listener_frames();
      if (frames.back().width == 160)
        pushed = frames.back().data;
    }
  }
  // 28800 bytes: the listener gets the scaled picture as packed I420 with no row padding.
  ASSERT_EQ(160u * 120 * 3 / 2, pushed.size());
  const auto crop =
      ApiItemsWith(std::string(kVideoInternal) + "StartCrop", "local_id", "8");
  ASSERT_EQ(1u, crop.size());
  EXPECT_EQ(320, crop[0]["crop_width"].asInt());
  EXPECT_EQ(0u, crop[0]["crop_x"].asUInt());
  const auto scale =
      ApiItemsWith(std::string(kVideoInternal) + "StartScale", "local_id", "8");
  ASSERT_EQ(1u, scale.size());
  EXPECT_EQ(120, scale[0]["dst_height"].asInt());

  track->StopCrop();
  track->StopScale();
  const auto listeners = ApiItemsWith(
      std::string(kVideoInternal) + "SetVideoFrameListener", "local_id", "8");
  // Only the call at the top of the test has been made so far. The null call below adds a second
  // item, whose "valid_listener" is false.
  ASSERT_EQ(1u, listeners.size());
  EXPECT_TRUE(listeners[0]["valid_listener"].asBool());
  // A null listener stops the frames before it returns: a frame that the
  // preview target sees after it no longer reaches the listener.
  track->SetVideoFrameListener(nullptr);
  // Taken after the null call has returned, so a frame that was still on its way during the call
  // does not upset the comparison.
  const size_t stopped = listener.listener_frames().size();
  FrameRecorder preview;
  track->internal()->GetTrackInfo()->capturer->SetVideoFrameCallback(
      &preview, kFrameTargetPreview);
  EXPECT_EQ(0, track->PushVideoFrame(frame.data(), frame.size(), 426, 240, 0, 1,
                                     0, false));
  // The preview is a second target of the same capturer. Once it has the frame, the frame has been
  // through delivery, and an unchanged listener count means that it was skipped, not late.
  EXPECT_TRUE(preview.WaitForFrames(1));
  EXPECT_EQ(stopped, listener.listener_frames().size());
  // The preview was declared after the track and so is destroyed before it; the capturer must drop
  // its pointer first.
  track->internal()->GetTrackInfo()->capturer->SetVideoFrameCallback(
      nullptr, kFrameTargetPreview);
  EXPECT_FALSE(
      ApiItemsWith(std::string(kVideoInternal) + "SetVideoFrameListener",
                   "local_id", "8")
          .back()["valid_listener"]
          .asBool());
}

// Crop and scale values a frame cannot take leave the frames as pushed;
// none of them stops the delivery.
TEST_F(CustomTracksTest, CropAndScaleOutsideTheFrameChangeNothing) {
  std::unique_ptr<ZVCustomVideoTrackImpl> track(
      ZVCustomVideoTrackImpl::Create(room_.get(), "9", CustomVideoConfig()));
  ASSERT_TRUE(track);
  FrameRecorder listener;
  track->SetVideoFrameListener(&listener);
  const std::vector<uint8_t> frame = GreyI420(426, 240);
  // The settings add up from row to row, as nothing is reset between them. In "beyond the frame"
  // the crop would end at 500x300 on a 426x240 frame, and in "huge" width times height is far past
  // what 32 bits hold.
  struct Case {
    const char* name;
    std::function<void()> set;
  } cases[] = {
      {"negative corner", [&] { track->StartCrop(-8, -8, 100, 100); }},
      {"beyond the frame", [&] { track->StartCrop(400, 200, 100, 100); }},
      {"huge", [&] { track->StartCrop(0, 0, 1 << 30, 1 << 30); }},
      {"empty scale",
       [&] {
         // Takes off the crop left by the row before, so that the scale rows test the scale alone.
         track->StopCrop();
         track->StartScale(0, 0);
       }},
      {"negative scale", [&] { track->StartScale(-160, 120); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.set();
    // Counted after the setting and before the push, so the wait below is for a frame that came
    // after the change.
    const size_t seen = listener.listener_frames().size();
    EXPECT_EQ(0, track->PushVideoFrame(frame.data(), frame.size(), 426, 240, 0,
                                       1, 0, false));
    ASSERT_TRUE(listener.WaitForListenerFrames(seen + 1));
    EXPECT_EQ(426, listener.listener_frames().back().width);
    EXPECT_EQ(240, listener.listener_frames().back().height);
  }
  // The recorder is destroyed before the track, so the track has to let go of it here.
  track->SetVideoFrameListener(nullptr);
}

// Mute acts on the kit track's enabled flag, which is always the opposite of `muted` in the loop.
// Frames still pass through the capturer, so a local listener goes on seeing them while the track
// is muted.
TEST_F(CustomTracksTest, MutingDisablesTheKitTrackButNotTheCapturer) {
  std::unique_ptr<ZVCustomVideoTrackImpl> video(
      ZVCustomVideoTrackImpl::Create(room_.get(), "10", CustomVideoConfig()));
  std::unique_ptr<ZVCustomAudioTrackImpl> audio(
      ZVCustomAudioTrackImpl::Create(room_.get(), "11", CustomAudioConfig()));
  ASSERT_TRUE(video && audio);
  FrameRecorder listener;
  video->SetVideoFrameListener(&listener);
  // Audio and video tracks share this operation, so both report under the one name and are told
  // apart by their ids.
  const char kMuted[] = "zelvo::ZVLocalTrackInternal::SetMuted";
  for (bool muted : {true, false}) {
    SCOPED_TRACE(muted);
    video->SetMuted(muted);
    audio->SetMuted(muted);
    EXPECT_EQ(muted, video->IsMuted());
    EXPECT_EQ(muted, audio->IsMuted());
    EXPECT_EQ(!muted,
              video->internal()->GetTrackInfo()->video_track->enabled());
    EXPECT_EQ(!muted,
              audio->internal()->GetTrackInfo()->audio_track->enabled());
    EXPECT_EQ(muted,
              ApiItemsWith(kMuted, "local_id", "10").back()["muted"].asBool());
    // The capturer keeps delivering to its listener.
    const size_t before = listener.listener_frames().size();
    const std::vector<uint8_t> frame = GreyI420(426, 240);
    EXPECT_EQ(0, video->PushVideoFrame(frame.data(), frame.size(), 426, 240, 0,
                                       1, 0, false));
    EXPECT_TRUE(listener.WaitForListenerFrames(before + 1));
  }
  // One item for each pass of the loop; this has to stand before the third SetMuted call on the
  // audio track below.
  EXPECT_EQ(2u, ApiItemsWith(kMuted, "local_id", "11").size());

  // Only the exact kind reaches a kit track.
  ZVTrackInfo* info = audio->internal()->GetTrackInfo();
  // The comparison is case-sensitive. With "Audio" the record still takes the mute flag, but the
  // kit track stays enabled, as the last pass of the loop left it.
  info->kind = "Audio";
  audio->SetMuted(true);
  EXPECT_FALSE(audio->IsAudio());
  EXPECT_TRUE(audio->IsMuted());
  EXPECT_TRUE(info->audio_track->enabled());
  video->SetVideoFrameListener(nullptr);
}

TEST_F(CustomTracksTest, TheCustomAudioTrackWithoutAudioProcess) {
  std::unique_ptr<ZVCustomAudioTrackImpl> track(
      ZVCustomAudioTrackImpl::Create(room_.get(), "12", CustomAudioConfig()));
  ASSERT_TRUE(track);
  const ZVTrackInfo* info = track->internal()->GetTrackInfo();
  EXPECT_EQ("audio", info->kind);
  EXPECT_EQ(kSourceTypeExternalPCM, track->GetSourceType());
  EXPECT_FALSE(info->master);
  EXPECT_EQ(44100, info->sample_rate);
  EXPECT_EQ(2, info->channel_count);
  EXPECT_EQ(16, info->bits_per_sample);
  EXPECT_EQ(48, info->audio_bitrate_kbps);
  ASSERT_TRUE(info->audio_track);
  EXPECT_EQ("12", info->audio_track->id());

  // No platform start-up here, so no audio data process: pushes are refused
  // as not connected, the level is 0, and the setters change nothing but
  // still report (the volume and level only once).
  const std::vector<uint8_t> pcm(3528, 0);
  EXPECT_EQ(kZVErrorNotConnected,
            track->PushAudioFrame(pcm.data(), pcm.size(), 16, 44100, 2));
  // The size is one more than the largest signed 32-bit value. It gets a different error from the
  // push above, so the arguments are checked before the connection; the buffer is far smaller and
  // must not be read.
  EXPECT_EQ(kZVErrorInvalidArgument,
            track->PushAudioFrame(pcm.data(), 0x80000000u, 16, 44100, 2));
  track->SetVolume(0.5);
  track->SetVolume(2.0);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(0.0f, track->GetVolumeLevel());
  track->MixAudioWithSoundCard(true, 0.3f);
  track->MixAudioWithSoundCard(false, 0.3f);
  const auto volume =
      ApiItemsWith(std::string(kAudioInternal) + "SetVolume", "local_id", "12");
  ASSERT_EQ(1u, volume.size());
  // The value of the first call; the later 2.0 gives no item.
  EXPECT_EQ(0.5, volume[0]["volume"].asDouble());
  EXPECT_EQ(1u, ApiItemsWith(std::string(kAudioInternal) + "GetVolumeLevel",
                             "local_id", "12")
                    .size());
  const auto mix = ApiItemsWith(
      std::string(kAudioInternal) + "MixAudioWithSoundCard", "local_id", "12");
  // Unlike the volume and the level, this setter reports every call.
  ASSERT_EQ(2u, mix.size());
  // The ratio passes through a float, and 0.3f as a double is not exactly 0.3, hence the
  // tolerance.
  EXPECT_NEAR(0.3, mix[1]["volume_scale_ratio"].asDouble(), 1e-6);
}

// Pushes are too frequent to report one by one, so a track counts them per window. A window that
// closes in time reports under the full class and method name; one still open when the track ends
// reports under the bare method name.
TEST_F(CustomTracksTest, PushesAreReportedPerWindowAndAtTheEnd) {
  std::unique_ptr<ZVCustomAudioTrackImpl> audio(
      ZVCustomAudioTrackImpl::Create(room_.get(), "13", CustomAudioConfig()));
  std::unique_ptr<ZVCustomVideoTrackImpl> video(
      ZVCustomVideoTrackImpl::Create(room_.get(), "14", CustomVideoConfig()));
  ASSERT_TRUE(audio && video);
  const std::vector<uint8_t> pcm(3528, 0);
  {
    // The windows run on this clock. The tracks are also destroyed inside the block, so their last
    // reports are made before real time returns.
    rtc::ScopedFakeClock clock;
    clock.SetTimeMs(5000000);
    // The pushes come at 0, 11, 22, 33 and 44 seconds. The video pushes carry no data and cannot
    // be delivered, but they count all the same.
    for (int i = 0; i < 5; ++i) {
      audio->PushAudioFrame(pcm.data(), pcm.size(), 16, 44100, 2);
      video->PushVideoFrame(nullptr, 0, 0, 0, 0, 1, 0, false);
      clock.AdvanceTimeMs(11000);
    }
    // SEI on a track that is not published reaches no encoder, and is
    // counted in a window of its own.
    for (int i = 0; i < 3; ++i)
      video->SendSEI("caption", "uuid-1", 2);
    clock.SetTimeMs(5000000 + 60000);
    // The sixth push comes exactly 60 seconds after the first and closes the window, giving a
    // count of 6 and a duration of 60000. The push 250 ms later opens a new window.
    video->PushVideoFrame(nullptr, 0, 0, 0, 0, 1, 0, false);
    clock.AdvanceTimeMs(250);
    video->PushVideoFrame(nullptr, 0, 0, 0, 0, 1, 0, false);
    audio.reset();
    video.reset();
  }
  const auto windowed = ApiItemsWith(
      "zelvo::ZVCustomVideoTrackImpl::PushVideoFrame", "local_id", "14");
  ASSERT_EQ(1u, windowed.size());
  EXPECT_EQ(6, windowed[0]["count"].asInt());
  EXPECT_EQ(60000, windowed[0]["duration_ms"].asInt64());
  EXPECT_TRUE(windowed[0]["valid_track"].asBool());
  const auto video_end = ApiItemsWith("PushVideoFrame", "local_id", "14");
  ASSERT_EQ(1u, video_end.size());
  EXPECT_EQ(1, video_end[0]["count"].asInt());
  // The last window holds a single push, so its first and last call are the same and it spans no
  // time, whenever the track ends.
  EXPECT_EQ(0, video_end[0]["duration_ms"].asInt64());
  EXPECT_TRUE(ApiItemsWith("zelvo::ZVLocalVideoTrackInternal::SendSEI",
                           "local_id", "14")
                  .empty());
  const auto sei_end = ApiItemsWith("SendSEI", "local_id", "14");
  ASSERT_EQ(1u, sei_end.size());
  // All three SEI calls came at the same moment, so their window was still open and was reported
  // only at the end.
  EXPECT_EQ(3, sei_end[0]["count"].asInt());
  const auto audio_end = ApiItemsWith("PushAudioFrame", "local_id", "13");
  ASSERT_EQ(1u, audio_end.size());
  EXPECT_EQ(5, audio_end[0]["count"].asInt());
  // From the first audio push to the fifth, four steps of 11000 ms. No later push came to close
  // the window, so there is no item under the full name.
  EXPECT_EQ(44000, audio_end[0]["duration_ms"].asInt64());
  EXPECT_TRUE(ApiItemsWith("zelvo::ZVCustomAudioTrackImpl::PushAudioFrame",
                           "local_id", "13")
                  .empty());
}

TEST_F(CustomTracksTest, ADetachedTrackLetsGoOfItsInternal) {
  std::unique_ptr<ZVCustomVideoTrackImpl> track(
      ZVCustomVideoTrackImpl::Create(room_.get(), "15", CustomVideoConfig()));
  ASSERT_TRUE(track);
  FrameRecorder listener;
  track->SetVideoFrameListener(&listener);
  // A weak pointer, since a shared one would itself keep the internal alive and hide whether the
  // detach let it go.
  std::weak_ptr<ZVTrackInternal> internal = TrackInternalOf(track.get());
  // The test holds its own reference to the capturer, so it can still ask for the listener after
  // the internal is gone.
  rtc::scoped_refptr<VideoCaptureInterface> capturer =
      track->internal()->GetTrackInfo()->capturer;
  const std::vector<uint8_t> frame = GreyI420(426, 240);
  EXPECT_EQ(0, track->PushVideoFrame(frame.data(), frame.size(), 426, 240, 0, 1,
                                     0, false));
  // Shows that the listener really was attached before the detach.
  ASSERT_TRUE(listener.WaitForListenerFrames(1));

  TrackInternalHolderOf(track.get())->DetachInternal();
  // Nobody else held it: the internal is gone, and it took the listener
  // off the capturer.
  EXPECT_TRUE(internal.expired());
  EXPECT_EQ(nullptr, capturer->frame_listener());
  EXPECT_EQ("", track->GetTag());
  EXPECT_EQ(-1, track->GetSourceType());
  // The same frame was accepted above, so the new result comes from the detach alone.
  EXPECT_EQ(kZVErrorNotConnected,
            track->PushVideoFrame(frame.data(), frame.size(), 426, 240, 0, 1, 0,
                                  false));
  track->SetMuted(true);
  EXPECT_FALSE(track->IsMuted());
  // Detaching again changes nothing.
  TrackInternalHolderOf(track.get())->DetachInternal();
}

// A detach gives up only the track's own share. Another holder keeps the internal and its record,
// while the public object already answers as if it had none.
TEST_F(CustomTracksTest, AStoreShareKeepsTheInternalPastTheDetach) {
  std::unique_ptr<ZVCustomAudioTrackImpl> track(
      ZVCustomAudioTrackImpl::Create(room_.get(), "16", CustomAudioConfig()));
  ASSERT_TRUE(track);
  std::shared_ptr<ZVTrackInternal> share = TrackInternalOf(track.get());
  TrackInternalHolderOf(track.get())->DetachInternal();
  EXPECT_EQ(nullptr, TrackInternalOf(track.get()));
  EXPECT_EQ("16", share->GetTrackInfo()->local_id);
  // A null track is allowed here and gives a null holder.
  EXPECT_EQ(nullptr, TrackInternalHolderOf(nullptr));
}

}  // namespace
}  // namespace test
}  // namespace zelvo
