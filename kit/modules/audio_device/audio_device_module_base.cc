/*
 * Implements the device-independent half of an audio module: state, device choice, and one thread
 * per direction. The usual order is Init, then InitPlayout or InitRecording, then the matching
 * Start; the loop on the new thread opens the device through the backend's overrides, exchanges
 * blocks with the registered callback and closes the device when its running flag drops. One lock
 * guards settings and thread handles, and another guards the callback pointer for the length of
 * each call. Stopping waits for the thread without holding either lock.
 */
#include "modules/audio_device/audio_device_module_base.h"

#include <string.h>
#include <time.h>

#include <vector>

#include "rtc_base/logging.h"
#include "rtc_base/time_utils.h"

namespace webrtc {

constexpr int AudioDeviceModuleBase::kSampleRateHz;
constexpr int AudioDeviceModuleBase::kBlockMs;

namespace {
// At 48 kHz and 10 ms this is 48000 / 1000 * 10 = 480 frames, whatever the channel count.
constexpr size_t kFramesPerBlock = AudioDeviceModuleBase::kSampleRateHz / 1000 *
                                   AudioDeviceModuleBase::kBlockMs;
}  // namespace

// Paces a loop that has no hardware clock, against a deadline kept by the caller, where 0 means
// not started. Adding a whole block to the old deadline, not to the current time, keeps sleep
// errors from piling up. With 10 ms blocks, a first call at 1000 ms returns at once and sets 1010;
// a call at 1002 sleeps 8 ms and sets 1020.
void AudioDeviceModuleBase::WaitForNextBlock(int64_t* next_us) {
  const int64_t block_us = kBlockMs * 1000;
  const int64_t now_us = rtc::TimeMicros();
  // More than one block late, the schedule restarts from now instead of sending a burst to catch
  // up. A smaller delay skips the sleep and is made up over the next calls.
  if (*next_us == 0 || now_us - *next_us > block_us) {
    *next_us = now_us + block_us;
    return;
  }
  const int64_t wait_us = *next_us - now_us;
  if (wait_us > 0) {
    struct timespec delay = {static_cast<time_t>(wait_us / 1000000),
                             static_cast<long>((wait_us % 1000000) * 1000)};
    nanosleep(&delay, nullptr);
  }
  *next_us += block_us;
}

AudioDeviceModuleBase::AudioDeviceModuleBase() = default;

AudioDeviceModuleBase::~AudioDeviceModuleBase() {
  // A derived class must already have called StopAll in its own destructor, because the loops use
  // its overrides. This call then finds no threads left.
  StopAll();
}

void AudioDeviceModuleBase::StopAll() {
  StopRecording();
  StopPlayout();
}

int32_t AudioDeviceModuleBase::RegisterAudioCallback(
    AudioTransport* audio_callback) {
  // The loops hold this lock during a callback, so when this returns on another thread the
  // previous callback is no longer running.
  rtc::CritScope lock(&callback_crit_);
  audio_callback_ = audio_callback;
  return 0;
}

int32_t AudioDeviceModuleBase::Init() {
  rtc::CritScope lock(&crit_);
  if (initialized_)
    return 0;
  if (!InitBackend())
    return -1;
  initialized_ = true;
  return 0;
}

int32_t AudioDeviceModuleBase::Terminate() {
  // Runs before the lock is taken: a loop that is just starting needs crit_ to read its settings,
  // and waiting for it with the lock held would deadlock. Device choice and stereo settings
  // survive.
  StopAll();
  rtc::CritScope lock(&crit_);
  initialized_ = false;
  playout_initialized_ = false;
  recording_initialized_ = false;
  return 0;
}

bool AudioDeviceModuleBase::Initialized() const {
  rtc::CritScope lock(&crit_);
  return initialized_;
}

int16_t AudioDeviceModuleBase::PlayoutDevices() {
  if (!Initialized())
    return -1;
  return static_cast<int16_t>(ListDevices(true).size());
}

int16_t AudioDeviceModuleBase::RecordingDevices() {
  if (!Initialized())
    return -1;
  return static_cast<int16_t>(ListDevices(false).size());
}

int32_t AudioDeviceModuleBase::CopyDeviceName(
    const std::vector<Device>& devices,
    uint16_t index,
    char* name,
    char* guid) {
  // The name buffer is required and the guid buffer optional. snprintf cuts long strings to the
  // buffer size and still terminates them.
  if (index >= devices.size() || name == nullptr)
    return -1;
  snprintf(name, kAdmMaxDeviceNameSize, "%s", devices[index].name.c_str());
  if (guid != nullptr)
    snprintf(guid, kAdmMaxGuidSize, "%s", devices[index].guid.c_str());
  return 0;
}

int32_t AudioDeviceModuleBase::PlayoutDeviceName(
    uint16_t index,
    char name[kAdmMaxDeviceNameSize],
    char guid[kAdmMaxGuidSize]) {
  if (!Initialized())
    return -1;
  return CopyDeviceName(ListDevices(true), index, name, guid);
}

int32_t AudioDeviceModuleBase::RecordingDeviceName(
    uint16_t index,
    char name[kAdmMaxDeviceNameSize],
    char guid[kAdmMaxGuidSize]) {
  if (!Initialized())
    return -1;
  return CopyDeviceName(ListDevices(false), index, name, guid);
}

// Stores the device's guid, not its index, so a later change in list order does not alter the
// choice. It is refused while that direction runs, since the loop reads the device only once, at
// its start.
int32_t AudioDeviceModuleBase::SelectDevice(bool playout, uint16_t index) {
  if (!Initialized())
    return -1;
  const std::vector<Device> devices = ListDevices(playout);
  if (index >= devices.size())
    return -1;
  rtc::CritScope lock(&crit_);
  if (playout ? playing_.load() : recording_.load())
    return -1;
  (playout ? playout_device_ : recording_device_) = devices[index].guid;
  return 0;
}

int32_t AudioDeviceModuleBase::SetPlayoutDevice(uint16_t index) {
  return SelectDevice(true, index);
}

int32_t AudioDeviceModuleBase::SetRecordingDevice(uint16_t index) {
  return SelectDevice(false, index);
}

// Drops any guid chosen earlier; the device type passed in makes no difference.
int32_t AudioDeviceModuleBase::SetPlayoutDevice(WindowsDeviceType device) {
  rtc::CritScope lock(&crit_);
  if (playing_)
    return -1;
  playout_device_.clear();
  return 0;
}

int32_t AudioDeviceModuleBase::SetRecordingDevice(WindowsDeviceType device) {
  rtc::CritScope lock(&crit_);
  if (recording_)
    return -1;
  recording_device_.clear();
  return 0;
}

int32_t AudioDeviceModuleBase::PlayoutIsAvailable(bool* available) {
  *available = Initialized();
  return 0;
}

// Only records that playout may start. The device is opened later on the playout thread, and the
// flag lasts until Terminate, so playout can stop and start again without another call.
int32_t AudioDeviceModuleBase::InitPlayout() {
  rtc::CritScope lock(&crit_);
  if (!initialized_)
    return -1;
  playout_initialized_ = true;
  return 0;
}

bool AudioDeviceModuleBase::PlayoutIsInitialized() const {
  rtc::CritScope lock(&crit_);
  return playout_initialized_;
}

int32_t AudioDeviceModuleBase::RecordingIsAvailable(bool* available) {
  *available = Initialized();
  return 0;
}

int32_t AudioDeviceModuleBase::InitRecording() {
  rtc::CritScope lock(&crit_);
  if (!initialized_)
    return -1;
  recording_initialized_ = true;
  return 0;
}

bool AudioDeviceModuleBase::RecordingIsInitialized() const {
  rtc::CritScope lock(&crit_);
  return recording_initialized_;
}

// Success means the thread was started, not that the device opened; if opening fails, the loop
// logs it and clears playing_.
int32_t AudioDeviceModuleBase::StartPlayout() {
  rtc::CritScope lock(&crit_);
  if (!playout_initialized_)
    return -1;
  if (playing_)
    return 0;
  // Set before the task is posted, because the loop runs only while this is true.
  playing_ = true;
  playout_thread_ = rtc::Thread::Create();
  playout_thread_->SetName("AudioPlayoutThread", this);
  playout_thread_->Start();
  playout_thread_->PostTask([this] { PlayoutLoop(); });
  return 0;
}

// Clears the flag, takes the thread out under the lock, then waits outside it. A repeated call
// finds no thread and returns 0. Do not call this from the playout thread itself, or while holding
// a lock the audio callback needs.
int32_t AudioDeviceModuleBase::StopPlayout() {
  std::unique_ptr<rtc::Thread> thread;
  {
    rtc::CritScope lock(&crit_);
    playing_ = false;
    thread = std::move(playout_thread_);
  }
  if (thread != nullptr)
    thread->Stop();
  return 0;
}

bool AudioDeviceModuleBase::Playing() const {
  return playing_;
}

int32_t AudioDeviceModuleBase::StartRecording() {
  rtc::CritScope lock(&crit_);
  if (!recording_initialized_)
    return -1;
  if (recording_)
    return 0;
  recording_ = true;
  capture_thread_ = rtc::Thread::Create();
  capture_thread_->SetName("AudioCaptureThread", this);
  capture_thread_->Start();
  capture_thread_->PostTask([this] { CaptureLoop(); });
  return 0;
}

int32_t AudioDeviceModuleBase::StopRecording() {
  std::unique_ptr<rtc::Thread> thread;
  {
    rtc::CritScope lock(&crit_);
    recording_ = false;
    thread = std::move(capture_thread_);
  }
  if (thread != nullptr)
    thread->Stop();
  return 0;
}

bool AudioDeviceModuleBase::Recording() const {
  return recording_;
}

void AudioDeviceModuleBase::CaptureLoop() {
  std::string device;
  int channels = 1;
  {
    // Settings are copied once; the setters refuse changes while recording, so the block size
    // stays right for the whole run.
    rtc::CritScope lock(&crit_);
    device = recording_device_;
    channels = stereo_recording_ ? 2 : 1;
  }
  // CloseCapture is not called after a failed open, so a backend must release whatever it had
  // acquired before returning false.
  if (!OpenCapture(device, channels)) {
    RTC_LOG(LS_ERROR) << "webrtc::AudioDeviceModule cannot open capture "
                      << "device \"" << device << "\"";
    recording_ = false;
    return;
  }
  std::vector<int16_t> block(kFramesPerBlock * channels);
  while (recording_) {
    if (!ReadCaptureBlock(block.data(), kFramesPerBlock)) {
      RTC_LOG(LS_ERROR) << "webrtc::AudioDeviceModule capture stopped";
      break;
    }
    // Taken after the blocking read, so RegisterAudioCallback waits for a callback at most, not
    // for the device. Bytes per frame cover all channels, 4 for stereo; delay, drift and
    // microphone level are reported as 0.
    rtc::CritScope lock(&callback_crit_);
    if (audio_callback_ != nullptr) {
      uint32_t new_mic_level = 0;
      audio_callback_->RecordedDataIsAvailable(
          block.data(), kFramesPerBlock, sizeof(int16_t) * channels, channels,
          kSampleRateHz, 0, 0, 0, false, new_mic_level);
    }
  }
  CloseCapture();
}

void AudioDeviceModuleBase::PlayoutLoop() {
  std::string device;
  int channels = 2;
  {
    rtc::CritScope lock(&crit_);
    device = playout_device_;
    channels = stereo_playout_ ? 2 : 1;
  }
  if (!OpenPlayout(device, channels)) {
    RTC_LOG(LS_ERROR) << "webrtc::AudioDeviceModule cannot open playout "
                      << "device \"" << device << "\"";
    playing_ = false;
    return;
  }
  std::vector<int16_t> block(kFramesPerBlock * channels);
  while (playing_) {
    // Stays 0 when no callback is registered, so the check after the call turns the block into
    // silence and the device is still fed.
    size_t frames_out = 0;
    {
      // This inner scope releases the lock before WritePlayoutBlock, which may block until the
      // device is ready for more.
      rtc::CritScope lock(&callback_crit_);
      if (audio_callback_ != nullptr) {
        int64_t elapsed_time_ms = 0;
        int64_t ntp_time_ms = 0;
        audio_callback_->NeedMorePlayData(
            kFramesPerBlock, sizeof(int16_t) * channels, channels,
            kSampleRateHz, block.data(), frames_out, &elapsed_time_ms,
            &ntp_time_ms);
      }
    }
    if (frames_out != kFramesPerBlock)
      memset(block.data(), 0, block.size() * sizeof(int16_t));
    if (!WritePlayoutBlock(block.data(), kFramesPerBlock)) {
      RTC_LOG(LS_ERROR) << "webrtc::AudioDeviceModule playout stopped";
      break;
    }
  }
  ClosePlayout();
}

// Refused during playout because the buffer and the open device were sized for the old channel
// count.
int32_t AudioDeviceModuleBase::SetStereoPlayout(bool enable) {
  rtc::CritScope lock(&crit_);
  if (playing_)
    return -1;
  stereo_playout_ = enable;
  return 0;
}

int32_t AudioDeviceModuleBase::StereoPlayout(bool* enabled) const {
  rtc::CritScope lock(&crit_);
  *enabled = stereo_playout_;
  return 0;
}

int32_t AudioDeviceModuleBase::SetStereoRecording(bool enable) {
  rtc::CritScope lock(&crit_);
  if (recording_)
    return -1;
  stereo_recording_ = enable;
  return 0;
}

int32_t AudioDeviceModuleBase::StereoRecording(bool* enabled) const {
  rtc::CritScope lock(&crit_);
  *enabled = stereo_recording_;
  return 0;
}

// A fixed estimate of two blocks, 20 ms with 10 ms blocks, rather than a measurement.
int32_t AudioDeviceModuleBase::PlayoutDelay(uint16_t* delay_ms) const {
  *delay_ms = kBlockMs * 2;
  return 0;
}

bool AudioDeviceModuleBase::BuiltInAECIsAvailable() const {
  return false;
}

int32_t AudioDeviceModuleBase::EnableBuiltInAEC(bool enable) {
  // No platform echo canceller here; asking for none always succeeds.
  return enable ? -1 : 0;
}

}  // namespace webrtc
