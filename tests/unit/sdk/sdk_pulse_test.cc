// The platform over a private PulseAudio daemon: the factory owner and the
// engine start-up, the audio device tables and selection, desktop audio from
// the monitor of a null sink, and endpoint events.
#include <pulse/simple.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "rtc_base/logging.h"
#include "src/common/field_trial_switches.h"
#include "src/sdk/audio_data_process.h"
#include "src/sdk/linux/desktop_audio_device.h"
#include "src/sdk/linux/pulse_endpoint_monitor.h"
#include "src/sdk/peer_connection_factory_owner.h"
#include "src/sdk/platform_internal.h"
#include "tests/fixtures/pulse_daemon.h"
#include "tests/fixtures/tone_player.h"
#include "zvrtc/zv_error_codes.h"

namespace zelvo {
namespace {

using Clock = std::chrono::steady_clock;

// Polls every 5 ms until the predicate holds, and tests it at least once even with a timeout of 0.
// It runs on the calling thread without a lock, so shared data it reads needs its own protection.
// Predicates may have effects, and some below read a block on each try.
template <typename Predicate>
bool WaitFor(Predicate predicate, int timeout_ms = 5000) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!predicate()) {
    if (Clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Gathers log lines for as long as it lives, so it has to be created before the call whose
// messages are wanted. The lock is needed because WebRTC logs from its own threads as well. Lines
// are joined into one text, which Contains searches as a whole.
class LogCollector : public rtc::LogSink {
 public:
  LogCollector() { rtc::LogMessage::AddLogToStream(this, rtc::LS_INFO); }
  ~LogCollector() override { rtc::LogMessage::RemoveLogToStream(this); }
  void OnLogMessage(const std::string& line) override {
    std::lock_guard<std::mutex> lock(mutex_);
    text_ += line;
  }
  bool Contains(const std::string& needle) {
    std::lock_guard<std::mutex> lock(mutex_);
    return text_.find(needle) != std::string::npos;
  }

 private:
  std::mutex mutex_;
  std::string text_;
};

// One daemon serves the whole suite, since starting it for each test would be slow. The engine
// singletons also outlive a test, so a test that needs them absent or fresh has to arrange that
// itself.
class SdkPulseTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The null sink gives playback a target without hardware, and its monitor source is where
    // desktop audio is captured.
    daemon_ = new zvtest::PulseDaemon(
        {"module-null-sink sink_name=zv_sink rate=48000 channels=2 "
         "format=float32le",
         "module-null-source source_name=zv_source"});
  }
  static void TearDownTestSuite() {
    // The engine goes first, while the server it is connected to still runs.
    DestroyPeerConnectionFactoryInternal();
    delete daemon_;
    daemon_ = nullptr;
  }
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running, so the bodies can rely on a live daemon.
    if (!daemon_->running())
      GTEST_SKIP() << "pulseaudio is not available";
  }
  static zvtest::PulseDaemon* daemon_;
};

zvtest::PulseDaemon* SdkPulseTest::daemon_ = nullptr;

TEST_F(SdkPulseTest, WithoutAnEngineTheHooksAndTablesReportNoModule) {
  // An earlier test may have left an engine behind; the results below hold only once it is gone.
  DestroyPeerConnectionFactoryInternal();
  EXPECT_EQ(kZVErrorNotConnected, GetAudioPlaybackDeviceCountInternal());
  EXPECT_EQ(kZVErrorNotConnected, GetAudioRecordingDeviceCountInternal());
  EXPECT_EQ(kZVErrorNotConnected, SetAudioPlaybackDeviceInternal(0));
  EXPECT_EQ(kZVErrorNotConnected, SetAudioRecordingDeviceInternal(0));
  const int16_t pcm[4] = {};
  EXPECT_EQ(kZVErrorNotConnected, PushAudioFrameInternal(pcm, 8, 16, 48000, 2));
  // The level getter has no room for an error code, so a missing engine reads as silence.
  EXPECT_EQ(0.0f, GetLocalAudioVolumeLevelInternal());
  EnableCustomAudioInternal(true);  // Nothing to reach; no crash.
  MixAudioWithSoundCardInternal(true, 1.0f);
}

TEST_F(SdkPulseTest, StartUpBuildsTheFactoryAndTheAudioTables) {
  ZVRTCSetting setting;
  rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> factory =
      CreatePeerConnectionFactoryInternal(setting, nullptr);
  ASSERT_TRUE(factory);
  // Start-up sets the field trials, so the text is read only after the factory exists. Each switch
  // appears as name/group/.
  const std::string trials = FieldTrialSwitches::Text();
  EXPECT_NE(std::string::npos,
            trials.find("ZVRTC-DisableApmMultiBand/Disabled/"));
  EXPECT_NE(std::string::npos,
            trials.find("ZVRTC-EnableForceLowSamplerate/Enabled/"));

  ASSERT_EQ(1, GetAudioPlaybackDeviceCountInternal());
  const ZVAudioDeviceInfo& sink = GetAudioPlaybackDeviceInfoInternal(0);
  EXPECT_EQ("zv_sink", sink.device_id);
  EXPECT_TRUE(sink.is_default);
  // The daemon also has the null sink's monitor as a source, but the table leaves it out and lists
  // one recording device.
  ASSERT_EQ(1, GetAudioRecordingDeviceCountInternal());
  EXPECT_EQ("zv_source", GetAudioRecordingDeviceInfoInternal(0).device_id);
  // Which source is the default is up to the daemon, and it may be the sink's monitor. The flag is
  // therefore compared with the server's answer instead of a fixed value.
  std::string default_source;
  ASSERT_EQ(0, GetDefaultDeviceId(1, default_source));
  EXPECT_EQ(default_source == "zv_source",
            GetAudioRecordingDeviceInfoInternal(0).is_default);
  // One below the range, the first index past a table of one, and a distant one: each must give an
  // empty record.
  for (int index : {-1, 1, 1000}) {
    EXPECT_TRUE(GetAudioPlaybackDeviceInfoInternal(index).device_id.empty());
    EXPECT_FALSE(GetAudioRecordingDeviceInfoInternal(index).is_default);
  }

  EXPECT_EQ(0, SetAudioPlaybackDeviceInternal(0));
  EXPECT_EQ(0, SetAudioRecordingDeviceInternal(0));
  // Playback and recording have their own error codes, so a caller can tell which selection
  // failed.
  EXPECT_EQ(kZVErrorPlaybackDevice, SetAudioPlaybackDeviceInternal(5));
  EXPECT_EQ(kZVErrorRecordingDevice, SetAudioRecordingDeviceInternal(5));
  EXPECT_EQ(kZVErrorRecordingDevice, SetAudioRecordingDeviceInternal(-3));
}

TEST_F(SdkPulseTest, EachStartUpReplacesTheSingletons) {
  ZVRTCSetting setting;
  rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> first =
      CreatePeerConnectionFactoryInternal(setting, nullptr);
  ASSERT_TRUE(first);
  // Held weakly so that the test itself does not keep the process alive and can watch for its end.
  std::weak_ptr<AudioDataProcess> first_process = GetAudioDataProcess();
  // Held strongly, unlike the process: the old monitor cannot be freed, so the new one cannot
  // reuse its address and pass for the same object.
  std::shared_ptr<CameraMonitor> first_monitor = GetCameraMonitor();
  rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> second =
      CreatePeerConnectionFactoryInternal(setting, nullptr);
  ASSERT_TRUE(second);
  EXPECT_NE(first.get(), second.get());
  EXPECT_NE(first_process.lock(), GetAudioDataProcess());
  EXPECT_NE(first_monitor, GetCameraMonitor());
  // The previous factory still works, and its audio device module still
  // reports to the previous audio data process, which lives until the
  // module is gone.
  EXPECT_TRUE(first->CreateLocalMediaStream("stream"));
  EXPECT_FALSE(first_process.expired());
  // Dropping the last reference takes down the old factory and its audio device module, and with
  // them the last owner of the old process. This has happened by the time the assignment returns.
  first = nullptr;
  EXPECT_TRUE(first_process.expired());
}

TEST_F(SdkPulseTest, AHardwareEncoderThatDoesNotOpenFallsBack) {
  // Created before the engine so that messages from start-up are caught.
  LogCollector log;
  ZVRTCSetting setting;
  setting.encoder_type = EncodeH264QSV;
  EXPECT_TRUE(CreatePeerConnectionFactoryInternal(setting, nullptr));
  EXPECT_TRUE(log.Contains("Enable Software Encoder!"));
  EXPECT_FALSE(log.Contains("Enable Hardware Encoder!"));
  // After the fallback the chosen type reads 0 and no longer the QSV type that was asked for.
  EXPECT_EQ(0, PeerConnectionFactoryOwner::GetChosenEncoderType());
}

TEST_F(SdkPulseTest, DesktopAudioComesFromTheDefaultSinksMonitor) {
  // Plays into the sink for the whole test; without it the monitor would deliver only silence.
  zvtest::TonePlayer tone("zv_sink");
  DesktopAudioDevice device;
  ASSERT_TRUE(device.Init(true, 48000, "Default"));
  int rate = 48000;
  int channels = 1;
  int bytes_per_sample = 2;
  EXPECT_TRUE(device.IsSameFormat(&rate, &channels, &bytes_per_sample));
  // Only the rate changes between the two calls, so it alone turns the answer to false.
  rate = 16000;
  EXPECT_FALSE(device.IsSameFormat(&rate, &channels, &bytes_per_sample));
  ASSERT_TRUE(device.Start());
  // 480 frames of two 16-bit channels make the 1920 bytes expected from each full read.
  std::vector<int16_t> block(480 * 2);
  int frames = 480;
  int bytes = 0;
  bool heard = false;
  // The first reads may find no full block or only silence, so reading goes on until one sample
  // exceeds 5000.
  ASSERT_TRUE(WaitFor([&] {
    if (device.ReadData(&frames, reinterpret_cast<uint8_t*>(block.data()),
                        &bytes) == 1920) {
      for (int16_t sample : block)
        heard |= std::abs(sample) > 5000;
    }
    return heard;
  }));
  EXPECT_EQ(1920, bytes);
  device.Stop();
}

TEST_F(SdkPulseTest, DesktopAudioIsResampledToTheCaptureRate) {
  // Start is not called here, so the packets passed in by hand are the only input and the totals
  // can be predicted.
  DesktopAudioDevice device;
  ASSERT_TRUE(device.Init(true, 16000, "Default"));
  // A 480-frame packet at 48 kHz makes about 160 frames at 16 kHz.
  std::vector<float> packet(480 * 2, 0.25f);
  int total = 0;
  for (int i = 0; i < 10; ++i)
    device.OnPacket(packet.data(), 480);
  // Reading one frame at a time turns the number of successful reads into the number of frames.
  // With a null destination the data is only consumed.
  int frames = 1;
  while (device.ReadData(&frames, nullptr, nullptr) > 0)
    ++total;
  // Ten packets are 4800 frames at 48 kHz, a third of which is 1600. The margin of 64 allows for
  // frames the resampler still holds back.
  EXPECT_NEAR(1600, total, 64);
}

TEST_F(SdkPulseTest, DesktopReadsWholeBlocksOnly) {
  DesktopAudioDevice device;
  ASSERT_TRUE(device.Init(true, 48000, "Default"));
  std::vector<float> packet(479 * 2, 0.5f);
  device.OnPacket(packet.data(), 479);  // 1916 bytes pending
  int frames = 480;
  int bytes = 0;
  // 480 frames need 1920 bytes and only 1916 are pending. The refused read takes nothing, which is
  // why the request for 479 frames then gets the whole packet.
  EXPECT_EQ(-1, device.ReadData(&frames, nullptr, &bytes));
  frames = 479;
  EXPECT_EQ(1916, device.ReadData(&frames, nullptr, &bytes));
  // A reader that falls behind loses everything pending at once.
  for (int i = 0; i < 7; ++i)
    device.OnPacket(packet.data(), 479);
  frames = 479;
  int blocks = 0;
  while (device.ReadData(&frames, nullptr, &bytes) > 0)
    ++blocks;
  // Seven unread packets would come to 13412 bytes, yet a single block of 1916 is left: the
  // overflow discards the whole backlog, not just its oldest part.
  EXPECT_EQ(1, blocks);
}

TEST_F(SdkPulseTest, DesktopAudioIsMixedIntoTheMicrophone) {
  zvtest::TonePlayer tone("zv_sink");
  AudioDataProcess process(nullptr, false);
  // The second call finds the capture running and must not start another. One switch-off at the
  // end is enough to undo both.
  process.MixAudioWithSoundCard(true, 0.5f);
  process.MixAudioWithSoundCard(true, 0.5f);  // " already started."
  EXPECT_TRUE(process.desktop_mixing());
  // Silent microphone blocks pick the desktop up at half level.
  int peak = 0;
  ASSERT_TRUE(WaitFor([&] {
    std::vector<int16_t> block(960, 0);
    // The block is 480 frames of 4 bytes in two channels and is mixed in place, so the peak is
    // taken from the same buffer.
    process.OnCaptureData(block.data(), 480, 4, 2, 48000);
    for (int16_t sample : block)
      peak = std::max(peak, std::abs(static_cast<int>(sample)));
    // Together with the pause in WaitFor this makes roughly 10 ms per round, the playing time of
    // 480 frames at 48 kHz, so reading keeps pace with the monitor.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return peak > 3000;
  }));
  // The wait above sets a lower bound of 3000 and this an upper one, so the half level is checked
  // from both sides.
  EXPECT_LE(peak, 5100);
  process.MixAudioWithSoundCard(false, 1.0f);
  EXPECT_FALSE(process.desktop_mixing());
}

TEST_F(SdkPulseTest, MixingSwitchedOnAndOffWhileBlocksArrive) {
  // The capture thread keeps mixing while the application switches the
  // desktop capture on and off: a capture being released is never used.
  AudioDataProcess process(nullptr, false);
  // Shared between the test and the capture thread without a lock, hence atomic.
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::thread capture([&] {
    std::vector<int16_t> block(960, 100);
    while (!stop) {
      process.OnCaptureData(block.data(), 480, 4, 2, 48000);
      ++blocks;
    }
  });
  for (int i = 0; i < 20; ++i) {
    process.MixAudioWithSoundCard(true, 0.5f);
    // The count is taken after mixing is on. A block already under way may have missed the switch,
    // so waiting for three more makes sure that some ran entirely with the capture enabled.
    const int seen = blocks.load();
    ASSERT_TRUE(WaitFor([&] { return blocks.load() > seen + 2; }));
    process.MixAudioWithSoundCard(false, 1.0f);
  }
  // Has to be set before the join, since the capture loop ends only when it sees this.
  stop = true;
  capture.join();
  EXPECT_FALSE(process.desktop_mixing());
}

TEST_F(SdkPulseTest, EndpointsComingAndGoingAreReported) {
  std::mutex mutex;
  std::condition_variable changed;
  // Filled by the monitor's callback outside the test's own thread, so access goes through mutex.
  // The monitor is declared after these locals and is thus destroyed before the things its
  // callback refers to.
  std::vector<std::pair<std::string, int>> events;
  std::unique_ptr<PulseEndpointMonitor> monitor =
      PulseEndpointMonitor::Create([&](const std::string& id, int state) {
        std::lock_guard<std::mutex> lock(mutex);
        events.emplace_back(id, state);
        changed.notify_all();
      });
  ASSERT_TRUE(monitor);
  // PulseAudio sends events only to clients already subscribed; loading the sink earlier could
  // lose its arrival.
  ASSERT_TRUE(WaitFor([&] { return monitor->subscribed(); }));
  const int64_t module =
      daemon_->LoadModule("module-null-sink", "sink_name=zv_hotplug");
  ASSERT_GE(module, 0);
  // Reads events without locking, so the caller must hold mutex. The wait predicates below do.
  auto has = [&](const std::string& id, int state) {
    for (const auto& event : events) {
      if (event.first == id && event.second == state)
        return true;
    }
    return false;
  };
  {
    // The block limits this lock to the wait, leaving the callback free to record what muting and
    // unloading cause.
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate is tested before sleeping, so an event that came in before this point is not
    // missed.
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(5), [&] {
      return has("zv_hotplug", kAudioDeviceActive);
    }));
  }
  // A change that leaves the port as it was (muting) is no state change.
  ASSERT_TRUE(daemon_->MuteSink("zv_hotplug", true));
  ASSERT_TRUE(daemon_->UnloadModule(module));
  // Held to the end because the checks below read events. As the last local it is released before
  // the monitor is destroyed, so a callback waiting for the mutex cannot block that.
  std::unique_lock<std::mutex> lock(mutex);
  ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(5), [&] {
    return has("zv_hotplug", kAudioDeviceNotPresent);
  }));
  int hotplug_events = 0;
  for (const auto& event : events)
    hotplug_events += event.first == "zv_hotplug";
  // One arrival and one removal. The mute came between them, so a report for it would have raised
  // the count to 3.
  EXPECT_EQ(2, hotplug_events);
  // The sink's monitor source is no endpoint.
  EXPECT_FALSE(has("zv_hotplug.monitor", kAudioDeviceActive));
}

}  // namespace
}  // namespace zelvo
