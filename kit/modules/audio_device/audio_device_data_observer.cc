/*
 * Builds audio device modules and, on request, wraps one so that an observer sees the audio
 * passing through it. The wrapper registers itself as the module's only callback and keeps the
 * application's transport in its own field, so captured blocks go module, observer, transport,
 * while playout blocks are filled by the transport and then shown to the observer. Control calls
 * are forwarded to the wrapped module, except RegisterAudioCallback, which stays in the wrapper.
 * The transport pointer is shared between the registering thread and the audio threads and is
 * guarded by a lock.
 */
#include "modules/audio_device/include/audio_device_data_observer.h"

#include <string.h>

#include <memory>
#include <utility>

#include "modules/audio_device/audio_device_dummy.h"
#include "modules/audio_device/audio_device_pulse.h"
#include "rtc_base/critical_section.h"
#include "rtc_base/logging.h"
#include "rtc_base/ref_counted_object.h"

namespace webrtc {
namespace {

// Sits between the wrapped module and the real transport, showing every
// block to the observer on its way.
class ObservingAudioDevice : public AudioDeviceModule, public AudioTransport {
 public:
  // The observer is borrowed in this form: the caller must keep it alive until the wrapper has
  // been destroyed. It may be null, in which case blocks just pass through.
  ObservingAudioDevice(rtc::scoped_refptr<AudioDeviceModule> impl,
                       AudioDeviceDataObserver* observer)
      : impl_(impl), observer_(observer) {
    impl_->RegisterAudioCallback(this);
  }

  // Takes ownership of the observer. The raw pointer is read from owned_observer_, which works
  // because that member is declared, and so initialized, before observer_.
  ObservingAudioDevice(rtc::scoped_refptr<AudioDeviceModule> impl,
                       std::unique_ptr<AudioDeviceDataObserver> observer)
      : impl_(impl),
        owned_observer_(std::move(observer)),
        observer_(owned_observer_.get()) {
    impl_->RegisterAudioCallback(this);
  }

  ~ObservingAudioDevice() override {
    // No block reaches the observer once the module is gone.
    impl_->StopRecording();
    // Both directions are stopped before the callback is cleared. The module holds a plain pointer
    // to this object, so the pointer has to be removed even if someone else still holds a
    // reference to the module.
    impl_->StopPlayout();
    impl_->RegisterAudioCallback(nullptr);
  }

  // Runs when the module delivers a captured block. The observer is called first and outside the
  // lock, so it sees audio even while no transport is registered, and a slow observer does not
  // hold up RegisterAudioCallback.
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
    if (observer_ != nullptr) {
      observer_->OnCaptureData(audio_samples, number_of_frames, bytes_per_frame,
                               number_of_channels, samples_per_sec);
    }
    rtc::CritScope lock(&transport_crit_);
    // Without a transport the block is dropped and reported as success; new_mic_level keeps the
    // value the caller gave it.
    if (transport_ == nullptr)
      return 0;
    return transport_->RecordedDataIsAvailable(
        audio_samples, number_of_frames, bytes_per_frame, number_of_channels,
        samples_per_sec, total_delay_ms, clock_drift, current_mic_level,
        key_pressed, new_mic_level);
  }

  // Fills one playout block from the transport, then shows the observer exactly what the module
  // will play. The order is the reverse of capture, because the samples do not exist until the
  // transport has written them.
  int32_t NeedMorePlayData(size_t number_of_frames,
                           size_t bytes_per_frame,
                           size_t number_of_channels,
                           uint32_t samples_per_sec,
                           void* audio_samples,
                           size_t& number_of_frames_out,
                           int64_t* elapsed_time_ms,
                           int64_t* ntp_time_ms) override {
    int32_t result = 0;
    // Cleared first so that a missing transport, or one that leaves the count alone, is treated as
    // having delivered nothing.
    number_of_frames_out = 0;
    {
      rtc::CritScope lock(&transport_crit_);
      if (transport_ != nullptr) {
        result = transport_->NeedMorePlayData(
            number_of_frames, bytes_per_frame, number_of_channels,
            samples_per_sec, audio_samples, number_of_frames_out,
            elapsed_time_ms, ntp_time_ms);
      }
    }
    // A short block is replaced as a whole, not padded: if 200 of 480 frames arrive, all 480
    // become silence. The count is then set to the full size, so the module accepts the block.
    // bytes_per_frame has to cover all channels, so 480 stereo 16-bit frames clear 480 * 4 = 1920
    // bytes.
    if (number_of_frames_out != number_of_frames) {
      memset(audio_samples, 0, number_of_frames * bytes_per_frame);
      number_of_frames_out = number_of_frames;
    }
    if (observer_ != nullptr) {
      observer_->OnRenderData(audio_samples, number_of_frames, bytes_per_frame,
                              number_of_channels, samples_per_sec);
    }
    // The transport's own result is passed on even when its block was replaced by silence; it is 0
    // when there is no transport.
    return result;
  }

  int32_t ActiveAudioLayer(AudioLayer* audio_layer) const override {
    return impl_->ActiveAudioLayer(audio_layer);
  }
  // Not forwarded: handing the callback to the wrapped module would replace this object there and
  // cut the observer off. The audio methods hold the same lock while they call the transport, so
  // once this returns on another thread the former transport is no longer in use and may be
  // destroyed. Null detaches it.
  int32_t RegisterAudioCallback(AudioTransport* audio_callback) override {
    rtc::CritScope lock(&transport_crit_);
    transport_ = audio_callback;
    return 0;
  }
  int32_t Init() override { return impl_->Init(); }
  int32_t Terminate() override { return impl_->Terminate(); }
  bool Initialized() const override { return impl_->Initialized(); }
  int16_t PlayoutDevices() override { return impl_->PlayoutDevices(); }
  int16_t RecordingDevices() override { return impl_->RecordingDevices(); }
  int32_t PlayoutDeviceName(uint16_t index,
                            char name[kAdmMaxDeviceNameSize],
                            char guid[kAdmMaxGuidSize]) override {
    return impl_->PlayoutDeviceName(index, name, guid);
  }
  int32_t RecordingDeviceName(uint16_t index,
                              char name[kAdmMaxDeviceNameSize],
                              char guid[kAdmMaxGuidSize]) override {
    return impl_->RecordingDeviceName(index, name, guid);
  }
  int32_t SetPlayoutDevice(uint16_t index) override {
    return impl_->SetPlayoutDevice(index);
  }
  int32_t SetPlayoutDevice(WindowsDeviceType device) override {
    return impl_->SetPlayoutDevice(device);
  }
  int32_t SetRecordingDevice(uint16_t index) override {
    return impl_->SetRecordingDevice(index);
  }
  int32_t SetRecordingDevice(WindowsDeviceType device) override {
    return impl_->SetRecordingDevice(device);
  }
  int32_t PlayoutIsAvailable(bool* available) override {
    return impl_->PlayoutIsAvailable(available);
  }
  int32_t InitPlayout() override { return impl_->InitPlayout(); }
  bool PlayoutIsInitialized() const override {
    return impl_->PlayoutIsInitialized();
  }
  int32_t RecordingIsAvailable(bool* available) override {
    return impl_->RecordingIsAvailable(available);
  }
  int32_t InitRecording() override { return impl_->InitRecording(); }
  bool RecordingIsInitialized() const override {
    return impl_->RecordingIsInitialized();
  }
  int32_t StartPlayout() override { return impl_->StartPlayout(); }
  int32_t StopPlayout() override { return impl_->StopPlayout(); }
  bool Playing() const override { return impl_->Playing(); }
  int32_t StartRecording() override { return impl_->StartRecording(); }
  int32_t StopRecording() override { return impl_->StopRecording(); }
  bool Recording() const override { return impl_->Recording(); }
  int32_t SetStereoPlayout(bool enable) override {
    return impl_->SetStereoPlayout(enable);
  }
  int32_t StereoPlayout(bool* enabled) const override {
    return impl_->StereoPlayout(enabled);
  }
  int32_t SetStereoRecording(bool enable) override {
    return impl_->SetStereoRecording(enable);
  }
  int32_t StereoRecording(bool* enabled) const override {
    return impl_->StereoRecording(enabled);
  }
  int32_t PlayoutDelay(uint16_t* delay_ms) const override {
    return impl_->PlayoutDelay(delay_ms);
  }
  bool BuiltInAECIsAvailable() const override {
    return impl_->BuiltInAECIsAvailable();
  }
  int32_t EnableBuiltInAEC(bool enable) override {
    return impl_->EnableBuiltInAEC(enable);
  }

 private:
  const rtc::scoped_refptr<AudioDeviceModule> impl_;
  // Destroyed after the destructor has stopped both threads.
  const std::unique_ptr<AudioDeviceDataObserver> owned_observer_;
  // The pointer used for calls in both ownership cases; it equals owned_observer_.get() when the
  // observer is owned.
  AudioDeviceDataObserver* const observer_;
  rtc::CriticalSection transport_crit_;
  AudioTransport* transport_ = nullptr;
};

}  // namespace

// Picks the backend for a layer. The platform default tries PulseAudio and falls back to the dummy
// device, so it still yields a module on a machine with no sound server. A layer without a case
// here gives null, which callers must check.
rtc::scoped_refptr<AudioDeviceModule> AudioDeviceModule::Create(
    AudioLayer audio_layer) {
  switch (audio_layer) {
    case kDummyAudio:
      return AudioDeviceDummy::Create();
    case kLinuxPulseAudio:
      return AudioDevicePulse::Create();
    case kPlatformDefaultAudio:
      if (AudioDevicePulse::ServerAvailable())
        return AudioDevicePulse::Create();
      RTC_LOG(LS_WARNING) << "webrtc::AudioDeviceModule::Create "
                          << "no PulseAudio server, using the dummy device";
      return AudioDeviceDummy::Create();
  }
  return nullptr;
}

// Creates the module itself and then uses the borrowed-observer overload below, so the observer
// must outlive the result. Returns null if no module exists for the layer.
rtc::scoped_refptr<AudioDeviceModule> CreateAudioDeviceWithDataObserver(
    AudioDeviceModule::AudioLayer audio_layer,
    AudioDeviceDataObserver* observer) {
  rtc::scoped_refptr<AudioDeviceModule> impl =
      AudioDeviceModule::Create(audio_layer);
  if (impl == nullptr)
    return nullptr;
  return CreateAudioDeviceWithDataObserver(impl, observer);
}

rtc::scoped_refptr<AudioDeviceModule> CreateAudioDeviceWithDataObserver(
    rtc::scoped_refptr<AudioDeviceModule> impl,
    AudioDeviceDataObserver* observer) {
  if (impl == nullptr)
    return nullptr;
  return new rtc::RefCountedObject<ObservingAudioDevice>(impl, observer);
}

// Owning variant. If impl is null the observer has already been moved into the parameter, so it is
// destroyed on return and the caller does not get it back.
rtc::scoped_refptr<AudioDeviceModule> CreateAudioDeviceWithDataObserver(
    rtc::scoped_refptr<AudioDeviceModule> impl,
    std::unique_ptr<AudioDeviceDataObserver> observer) {
  if (impl == nullptr)
    return nullptr;
  return new rtc::RefCountedObject<ObservingAudioDevice>(impl,
                                                         std::move(observer));
}

}  // namespace webrtc
