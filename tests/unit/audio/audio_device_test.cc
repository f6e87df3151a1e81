/*
 * Drives the audio device modules through their public interface, with a transport that stands for
 * the audio engine and an observer that sits between device and transport. Capture blocks pass the
 * observer first, which overwrites a sample that the transport then reads; playout blocks are
 * filled by the transport and then shown to the observer. Both count blocks in atomics, because
 * the callbacks run while the test thread polls in WaitUntil. Totals are compared only after
 * RunBothDirections has stopped both directions, since they would still be moving before that.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "modules/audio_device/audio_device_dummy.h"
#include "modules/audio_device/audio_device_pulse.h"
#include "modules/audio_device/include/audio_device.h"
#include "modules/audio_device/include/audio_device_data_observer.h"
#include "tests/fixtures/pulse_daemon.h"

namespace webrtc {
namespace {

// Counts blocks; capture blocks' first sample is remembered, playout
// blocks are a ramp.
class CountingTransport : public AudioTransport {
 public:
  int32_t RecordedDataIsAvailable(const void* audio_samples,
                                  size_t number_of_frames,
                                  size_t bytes_per_frame,
                                  size_t number_of_channels,
                                  uint32_t samples_per_sec,
                                  uint32_t total_delay_ms,
                                  int32_t clock_drift,
                                  uint32_t current_mic_level,
                                  bool key_pressed,
                                  uint32_t& new_mic_level) override {
    ++captured;
    capture_frames = number_of_frames;
    capture_rate = samples_per_sec;
    // Reads the block as 16-bit samples, so it must hold at least one frame. Later blocks
    // overwrite the value, which leaves the newest block's sample for the test.
    first_sample = static_cast<const int16_t*>(audio_samples)[0];
    return 0;
  }
  int32_t NeedMorePlayData(size_t number_of_frames,
                           size_t bytes_per_frame,
                           size_t number_of_channels,
                           uint32_t samples_per_sec,
                           void* audio_samples,
                           size_t& number_of_frames_out,
                           int64_t* elapsed_time_ms,
                           int64_t* ntp_time_ms) override {
    ++played;
    int16_t* samples = static_cast<int16_t*>(audio_samples);
    // The ramp runs over interleaved samples, not frames. A stereo block of 480 frames holds 0 to
    // 959, so the sample at index 5 is 5, which is what the render check expects.
    for (size_t i = 0; i < number_of_frames * number_of_channels; ++i)
      samples[i] = static_cast<int16_t>(i);
    // Reports the whole block as filled; a smaller number would tell the module that the transport
    // ran short.
    number_of_frames_out = number_of_frames;
    return 0;
  }
  std::atomic<int> captured{0};
  std::atomic<int> played{0};
  std::atomic<size_t> capture_frames{0};
  std::atomic<uint32_t> capture_rate{0};
  std::atomic<int> first_sample{0};
};

// Rewrites every captured block's first sample and checks the render path.
class RewritingObserver : public AudioDeviceDataObserver {
 public:
  void OnCaptureData(const void* audio_samples,
                     const size_t num_samples,
                     const size_t bytes_per_sample,
                     const size_t num_channels,
                     const uint32_t samples_per_sec) override {
    ++captured;
    // The block is handed over as const, but the write goes into the memory behind it. The
    // transport sees 1234 only if it is given the same buffer after the observer has run, so this
    // one sample proves both order and sharing.
    const_cast<int16_t*>(static_cast<const int16_t*>(audio_samples))[0] = 1234;
  }
  void OnRenderData(const void* audio_samples,
                    const size_t num_samples,
                    const size_t bytes_per_sample,
                    const size_t num_channels,
                    const uint32_t samples_per_sec) override {
    ++rendered;
    // Needs at least six samples. In a stereo block index 5 is the right channel of the third
    // frame.
    last_render_sample = static_cast<const int16_t*>(audio_samples)[5];
    render_channels = num_channels;
  }
  std::atomic<int> captured{0};
  std::atomic<int> rendered{0};
  std::atomic<int> last_render_sample{0};
  std::atomic<size_t> render_channels{0};
};

// Polls |done| until it holds; the deadline only ends a broken run.
bool WaitUntil(const std::function<bool()>& done) {
  // The steady clock does not jump when the system time is changed, so the deadline stays ten
  // seconds away.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The condition is tested before the clock, so one that already holds returns true without
  // sleeping.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Runs capture and playout until each has seen |blocks| blocks; returns how
// long that took.
std::chrono::milliseconds RunBothDirections(AudioDeviceModule* adm,
                                            const CountingTransport& transport,
                                            int captured_blocks,
                                            int played_blocks) {
  // The clock starts before the Init calls, so the elapsed time includes setting up both
  // directions as well as the blocks.
  const auto start = std::chrono::steady_clock::now();
  // Each direction has to be initialised before it is started; a start without it returns -1.
  EXPECT_EQ(0, adm->InitRecording());
  EXPECT_EQ(0, adm->InitPlayout());
  EXPECT_EQ(0, adm->StartRecording());
  EXPECT_EQ(0, adm->StartPlayout());
  // An ASSERT cannot be used in a function that returns a value. With EXPECT a timeout is reported
  // along with the counts reached, and the code below still stops both directions.
  EXPECT_TRUE(WaitUntil([&] {
    return transport.captured >= captured_blocks &&
           transport.played >= played_blocks;
  })) << transport.captured
      << " captured, " << transport.played << " played";
  // Measured before the stop calls, so the time they take cannot hide blocks that came too fast.
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  EXPECT_TRUE(adm->Recording());
  EXPECT_TRUE(adm->Playing());
  adm->StopRecording();
  adm->StopPlayout();
  EXPECT_FALSE(adm->Recording());
  return elapsed;
}

TEST(AudioDeviceDummyTest, KeepsRealTimeAndFeedsTheObserver) {
  // The module is given plain pointers to these two, so they are declared outside its scope and
  // outlive it.
  RewritingObserver observer;
  CountingTransport transport;
  std::chrono::milliseconds elapsed{0};
  int captured = 0;
  int played = 0;
  {
    // The inner scope drops the test's reference before the checks below, so a callback made
    // during teardown would show up as a count above the saved one.
    rtc::scoped_refptr<AudioDeviceModule> adm =
        CreateAudioDeviceWithDataObserver(AudioDeviceModule::kDummyAudio,
                                          &observer);
    ASSERT_TRUE(adm);
    ASSERT_EQ(0, adm->Init());
    adm->RegisterAudioCallback(&transport);
    EXPECT_EQ(1, adm->RecordingDevices());
    char name[kAdmMaxDeviceNameSize];
    char guid[kAdmMaxGuidSize];
    // There is one device, so index 0 is valid and index 1 is the first one past the end.
    EXPECT_EQ(0, adm->PlayoutDeviceName(0, name, guid));
    EXPECT_EQ(-1, adm->PlayoutDeviceName(1, name, guid));
    EXPECT_EQ(0, adm->SetRecordingDevice(AudioDeviceModule::kDefaultDevice));
    EXPECT_EQ(0, adm->EnableBuiltInAEC(false));
    elapsed = RunBothDirections(adm.get(), transport, 20, 20);
    // Stopped: the counts are final.
    captured = transport.captured.load();
    played = transport.played.load();
  }
  // 10 ms blocks at the pace of real time, never faster: 20 of them take
  // most of 200 ms (the first may come at once).
  EXPECT_GE(elapsed.count(), 180);
  // 480 frames are 10 ms at 48000 Hz.
  EXPECT_EQ(480u, transport.capture_frames.load());
  EXPECT_EQ(48000u, transport.capture_rate.load());
  // The observer's rewrite reached the transport; render after mixing.
  EXPECT_EQ(1234, transport.first_sample.load());
  // Equal counts mean that no block skipped the observer and none was shown to it twice.
  EXPECT_EQ(captured, observer.captured.load());
  EXPECT_EQ(played, observer.rendered.load());
  EXPECT_EQ(5, observer.last_render_sample.load());
  EXPECT_EQ(2u, observer.render_channels.load());
  // Nothing after the module stopped, nor while it went.
  EXPECT_EQ(captured, transport.captured.load());
  EXPECT_EQ(played, transport.played.load());
}

TEST(AudioDeviceDummyTest, CapturesFromAFileAndWritesPlayout) {
  // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
  // pointer to a literal.
  char dir_template[] = "/tmp/zv-adm-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir_template));
  const std::string dir = dir_template;
  const std::string input = dir + "/in.pcm";
  const std::string output = dir + "/out.pcm";
  FILE* file = fopen(input.c_str(), "wb");
  // 1440 equal samples: wherever a block read from the file begins, its first sample is 777.
  const std::vector<int16_t> pcm(480 * 3, 777);
  fwrite(pcm.data(), sizeof(int16_t), pcm.size(), file);
  fclose(file);

  CountingTransport transport;
  rtc::scoped_refptr<AudioDeviceModule> adm =
      AudioDeviceDummy::Create(input, output);
  ASSERT_EQ(0, adm->Init());
  adm->RegisterAudioCallback(&transport);
  // Capture has to reach only 3 blocks because the input is short, while playout goes on to 20.
  RunBothDirections(adm.get(), transport, 3, 20);
  EXPECT_EQ(777, transport.first_sample.load());
  struct stat st;
  ASSERT_EQ(0, stat(output.c_str(), &st));
  // A block is 480 frames of 2 channels of 2 bytes, or 1920 bytes, and only whole blocks may be
  // written. Twenty of them make at least 38400 bytes. The module is still alive here, so stopping
  // playout must be enough to get the data into the file.
  EXPECT_EQ(0, st.st_size % (480 * 2 * 2));
  EXPECT_GE(st.st_size, 20 * 480 * 2 * 2);
  unlink(input.c_str());
  unlink(output.c_str());
  // rmdir removes only an empty directory, so both files have to go first.
  rmdir(dir.c_str());
}

TEST(AudioDeviceModuleTest, RefusesWhatItCannotDo) {
  rtc::scoped_refptr<AudioDeviceModule> adm = AudioDeviceDummy::Create();
  // Nothing works before Init.
  EXPECT_EQ(-1, adm->RecordingDevices());
  EXPECT_EQ(-1, adm->InitRecording());
  EXPECT_EQ(-1, adm->StartRecording());
  EXPECT_EQ(-1, adm->SetPlayoutDevice(static_cast<uint16_t>(0)));
  ASSERT_EQ(0, adm->Init());
  // The module is initialised by now, so the refusal comes from the index and not from the missing
  // Init.
  EXPECT_EQ(-1, adm->SetPlayoutDevice(static_cast<uint16_t>(7)));
  EXPECT_EQ(-1, adm->StartPlayout());  // Not initialised for playout.
  // Only switching it on is refused; switching it off succeeds in the dummy test above.
  EXPECT_EQ(-1, adm->EnableBuiltInAEC(true));
}

TEST(AudioDevicePulseTest, EnumeratesAndStreamsThroughNullDevices) {
  // Declared first and so destroyed last: the module lets go of its devices while the daemon
  // object still exists.
  zvtest::PulseDaemon daemon;
  if (!daemon.running())
    GTEST_SKIP() << "pulseaudio is not available";
  RewritingObserver observer;
  CountingTransport transport;
  rtc::scoped_refptr<AudioDeviceModule> adm = CreateAudioDeviceWithDataObserver(
      AudioDeviceModule::kPlatformDefaultAudio, &observer);
  // The module was requested as the platform default, so this checks which layer that choice led
  // to.
  AudioDeviceModule::AudioLayer layer;
  adm->ActiveAudioLayer(&layer);
  EXPECT_EQ(AudioDeviceModule::kLinuxPulseAudio, layer);
  ASSERT_EQ(0, adm->Init());
  adm->RegisterAudioCallback(&transport);
  ASSERT_EQ(1, adm->PlayoutDevices());
  ASSERT_EQ(1, adm->RecordingDevices());  // The monitor is not listed.
  char name[kAdmMaxDeviceNameSize];
  char guid[kAdmMaxGuidSize];
  // The checks look at guid, which carries the name PulseAudio knows the device by; name is not
  // compared.
  ASSERT_EQ(0, adm->PlayoutDeviceName(0, name, guid));
  EXPECT_STREQ("zv_sink", guid);
  ASSERT_EQ(0, adm->RecordingDeviceName(0, name, guid));
  EXPECT_STREQ("zv_source", guid);
  EXPECT_EQ(0, adm->SetPlayoutDevice(static_cast<uint16_t>(0)));
  EXPECT_EQ(0, adm->SetRecordingDevice(AudioDeviceModule::kDefaultDevice));
  // Playout keeps its own clock whatever the sink takes.
  RunBothDirections(adm.get(), transport, 10, 20);
  EXPECT_EQ(transport.played.load(), observer.rendered.load());
  EXPECT_EQ(1234, transport.first_sample.load());
}

}  // namespace
}  // namespace webrtc
