/*
 * Stands in for a sound card, using files or silence for samples and the clock for pacing. The
 * base class runs a capture and a playout thread, each of which opens its stream, moves one block
 * at a time and closes the stream again. Each direction has its own stream, channel count and
 * deadline, so the two threads share no changing state here.
 */
#include "modules/audio_device/audio_device_dummy.h"

#include <string.h>

#include "rtc_base/logging.h"
#include "rtc_base/ref_counted_object.h"
#include "rtc_base/time_utils.h"

namespace webrtc {
rtc::scoped_refptr<AudioDeviceDummy> AudioDeviceDummy::Create(
    const std::string& capture_file,
    const std::string& playout_file) {
  return new rtc::RefCountedObject<AudioDeviceDummy>(capture_file,
                                                     playout_file);
}

AudioDeviceDummy::AudioDeviceDummy(const std::string& capture_file,
                                   const std::string& playout_file)
    : capture_file_(capture_file), playout_file_(playout_file) {}

AudioDeviceDummy::~AudioDeviceDummy() {
  // The threads call this class's overrides, so they must end before its members are destroyed;
  // the base destructor would be too late.
  StopAll();
}

int32_t AudioDeviceDummy::ActiveAudioLayer(AudioLayer* audio_layer) const {
  *audio_layer = kDummyAudio;
  return 0;
}

bool AudioDeviceDummy::InitBackend() {
  return true;
}

std::vector<AudioDeviceModuleBase::Device> AudioDeviceDummy::ListDevices(
    bool playout) {
  return {playout ? Device{"Dummy playout", "dummy-sink"}
                  : Device{"Dummy capture", "dummy-source"}};
}

bool AudioDeviceDummy::OpenCapture(const std::string& device, int channels) {
  capture_channels_ = channels;
  // Zero makes the first WaitForNextBlock return at once and start a fresh schedule, so a deadline
  // from an earlier run is not reused.
  next_capture_us_ = 0;
  if (!capture_file_.empty()) {
    capture_stream_ = fopen(capture_file_.c_str(), "rb");
    if (capture_stream_ == nullptr) {
      RTC_LOG(LS_WARNING) << "webrtc::AudioDeviceDummy cannot read "
                          << capture_file_ << "; capturing silence";
    }
  }
  return true;
}

bool AudioDeviceDummy::ReadCaptureBlock(int16_t* samples, size_t frames) {
  WaitForNextBlock(&next_capture_us_);
  const size_t count = frames * capture_channels_;
  // Silence goes in first, so whatever the file cannot fill stays silent.
  memset(samples, 0, count * sizeof(int16_t));
  if (capture_stream_ != nullptr) {
    size_t read = fread(samples, sizeof(int16_t), count, capture_stream_);
    // At the end of the file the rest comes from its start: with 200 of 480 samples read, 280 more
    // follow. The file is rewound once per block, so a file shorter than that leaves a silent
    // tail.
    if (read < count) {
      rewind(capture_stream_);
      read +=
          fread(samples + read, sizeof(int16_t), count - read, capture_stream_);
    }
  }
  return true;
}

void AudioDeviceDummy::CloseCapture() {
  if (capture_stream_ != nullptr)
    fclose(capture_stream_);
  capture_stream_ = nullptr;
}

bool AudioDeviceDummy::OpenPlayout(const std::string& device, int channels) {
  next_playout_us_ = 0;
  if (!playout_file_.empty()) {
    // Mode "wb" truncates, so each new playout run starts the file over.
    playout_stream_ = fopen(playout_file_.c_str(), "wb");
    if (playout_stream_ == nullptr) {
      RTC_LOG(LS_WARNING) << "webrtc::AudioDeviceDummy cannot write "
                          << playout_file_;
    }
  }
  playout_channels_ = channels;
  return true;
}

bool AudioDeviceDummy::WritePlayoutBlock(const int16_t* samples,
                                         size_t frames) {
  WaitForNextBlock(&next_playout_us_);
  if (playout_stream_ != nullptr)
    fwrite(samples, sizeof(int16_t), frames * playout_channels_,
           playout_stream_);
  return true;
}

void AudioDeviceDummy::ClosePlayout() {
  if (playout_stream_ != nullptr)
    fclose(playout_stream_);
  playout_stream_ = nullptr;
}

}  // namespace webrtc
