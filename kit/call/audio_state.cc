/*
 * Runs the shared audio device according to how many streams use it. Create initialises the device
 * and registers the transport as its callback; the first send stream starts recording and the last
 * one to leave stops it, and receive streams do the same for playout. mutex_ covers both the
 * counts and the device calls they trigger, so a start and a stop cannot interleave. Each add
 * needs exactly one matching remove.
 */
#include "call/audio_state.h"

#include "modules/audio_mixer/audio_mixer_impl.h"
#include "rtc_base/logging.h"
#include "rtc_base/ref_counted_object.h"

namespace webrtc {

rtc::scoped_refptr<AudioState> AudioState::Create(
    rtc::scoped_refptr<AudioDeviceModule> device,
    rtc::scoped_refptr<AudioMixer> mixer,
    rtc::scoped_refptr<AudioProcessing> processing) {
  if (!device)
    return nullptr;
  if (!mixer)
    mixer = AudioMixerImpl::Create();
  // A device that is already initialised is used as it is.
  if (!device->Initialized() && device->Init() != 0) {
    RTC_LOG(LS_ERROR) << "webrtc::AudioState::Create the audio device does "
                         "not initialise";
    return nullptr;
  }
  rtc::scoped_refptr<AudioState> state(
      new rtc::RefCountedObject<AudioState>(device, mixer, processing));
  // The device gets a raw pointer into this object, which the destructor has to take back.
  device->RegisterAudioCallback(&state->transport_);
  return state;
}

AudioState::AudioState(rtc::scoped_refptr<AudioDeviceModule> device,
                       rtc::scoped_refptr<AudioMixer> mixer,
                       rtc::scoped_refptr<AudioProcessing> processing)
    : device_(device), mixer_(mixer), transport_(mixer, processing) {}

AudioState::~AudioState() {
  // Both directions stop before the callback is cleared.
  device_->StopRecording();
  device_->StopPlayout();
  device_->RegisterAudioCallback(nullptr);
}

void AudioState::AddSendStream(AudioTransportImpl::CaptureSink* sink) {
  // Registered before recording starts, so the sink can get the very first block.
  transport_.AddCaptureSink(sink);
  std::lock_guard<std::mutex> lock(mutex_);
  // The count rises even if the device fails to start, which keeps the matching remove balanced.
  if (send_streams_++ == 0 && !device_->Recording()) {
    if (device_->InitRecording() != 0 || device_->StartRecording() != 0)
      RTC_LOG(LS_ERROR) << "webrtc::AudioState::AddSendStream recording "
                           "does not start";
  }
}

void AudioState::RemoveSendStream(AudioTransportImpl::CaptureSink* sink) {
  // Done before taking mutex_, so waiting for a capture block does not hold up the other stream
  // calls.
  transport_.RemoveCaptureSink(sink);
  std::lock_guard<std::mutex> lock(mutex_);
  if (--send_streams_ == 0)
    device_->StopRecording();
}

void AudioState::AddReceiveStream() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (receive_streams_++ == 0 && !device_->Playing()) {
    if (device_->InitPlayout() != 0 || device_->StartPlayout() != 0)
      RTC_LOG(LS_ERROR) << "webrtc::AudioState::AddReceiveStream playout "
                           "does not start";
  }
}

void AudioState::RemoveReceiveStream() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (--receive_streams_ == 0)
    device_->StopPlayout();
}

}  // namespace webrtc
