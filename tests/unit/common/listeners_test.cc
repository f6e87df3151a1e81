/*
 * Calls the listener interfaces through base pointers and reads the default field values of the
 * public records. A subclass with an empty body can be created and called only if its base
 * supplies a body for every event, which the first test relies on. The second test overrides a
 * single event and sends three, to show that the override catches its own event and no other. The
 * records are default-constructed and read without any setup.
 */
#include <string>

#include "gtest/gtest.h"
#include "zvrtc/zvrtc.h"

namespace zelvo {
namespace {

// Listeners that override nothing still take every call.
class SilentEventListener : public ZVRTCEventListener {};
class SilentCameraListener : public ZVCameraEventListener {};
class SilentScreenListener : public ZVScreenEventListener {};

TEST(ListenerDefaultsTest, UnoverriddenEventsAreCallable) {
  // There is nothing to expect here: the test passes when each call compiles, links and returns.
  SilentEventListener events;
  ZVRTCEventListener* rtc_listener = &events;
  rtc_listener->OnVideoDeviceStateChanged(kVideoDeviceAdded, "cam0");
  rtc_listener->OnAudioDeviceStateChanged(kAudioDeviceUnplugged, "{0.0.1}");
  rtc_listener->OnAudioRouteChanged(kAudioRouteHeadset);

  SilentCameraListener camera;
  ZVCameraEventListener* camera_listener = &camera;
  camera_listener->OnCameraError(23002, "busy");

  SilentScreenListener screen;
  ZVScreenEventListener* screen_listener = &screen;
  screen_listener->OnSreenError(-1, std::string());
}

// An override of one event leaves the other defaults in place.
class CountingEventListener : public ZVRTCEventListener {
 public:
  void OnAudioDeviceStateChanged(ZVAudioDeviceState state,
                                 const std::string& device_id) override {
    ++audio_events;
    last_state = state;
  }
  int audio_events = 0;
  // Starts at a state the test never sends, so finding kAudioDeviceDisabled later proves that the
  // override stored its argument.
  ZVAudioDeviceState last_state = kAudioDeviceActive;
};

TEST(ListenerDefaultsTest, OverrideReceivesOnlyItsEvent) {
  CountingEventListener listener;
  ZVRTCEventListener* base = &listener;
  // Of these three calls only the middle one may reach the counter, hence the expected count of 1.
  base->OnVideoDeviceStateChanged(kVideoDeviceRemoved, "cam0");
  base->OnAudioDeviceStateChanged(kAudioDeviceDisabled, "mic");
  base->OnAudioRouteChanged(kAudioRouteSpeakerphone);
  EXPECT_EQ(listener.audio_events, 1);
  EXPECT_EQ(listener.last_state, kAudioDeviceDisabled);
}

TEST(PublicRecordsTest, DefaultsAreTheLibraryDefaults) {
  ZVRTCSetting setting;
  EXPECT_TRUE(setting.aec3_enabled);
  EXPECT_FALSE(setting.maintain_resolution);
  EXPECT_FALSE(setting.encoder_quality_mode_enabled);
  EXPECT_TRUE(setting.default_audio_route_speaker);
  EXPECT_EQ(setting.log_level, kLogInfo);
  EXPECT_EQ(setting.transport_policy, kForceUDP);
  EXPECT_EQ(setting.encoder_type, EncodeOpenH264);

  ZVRTCClientConfig config;
  EXPECT_EQ(config.mode, ZVClientMode::kRtc);
  EXPECT_EQ(config.role, ZVClientRole::kBroadcaster);

  ZVVideoRenderSetting render;
  EXPECT_EQ(render.window, 0u);
  EXPECT_EQ(render.render_mode, 0);
  EXPECT_FALSE(render.mirror);

  // Grades start at -1, as does stretch_mode below, so filling these records with zeros would not
  // give the same state.
  ZVNetworkQuality quality;
  EXPECT_EQ(quality.uplink_grade, -1);
  EXPECT_EQ(quality.downlink_grade, -1);

  ZVTranscodingLiveStreamingTrack layout;
  EXPECT_EQ(layout.stretch_mode, -1);
}

}  // namespace
}  // namespace zelvo
