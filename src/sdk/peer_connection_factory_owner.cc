/*
 * Builds the WebRTC peer-connection factory with its three threads, audio device module and audio
 * processing, and keeps the current set in global singletons. A start-up replaces the camera
 * monitor, then the audio process, then the factory owner, which receives the new audio process.
 * Audio flows from the device module through AudioProcessObserver into that process. The factory
 * handed out is a wrapper that owns the threads, so its lifetime, not the owner's, decides when
 * they stop. Pointers are swapped under one mutex, while the replaced objects are released outside
 * it.
 */
#include "src/sdk/peer_connection_factory_owner.h"

#include <mutex>
#include <utility>

#include "api/audio_codecs/builtin_audio_decoder_factory.h"
#include "api/audio_codecs/builtin_audio_encoder_factory.h"
#include "api/video_codecs/builtin_video_decoder_factory.h"
#include "api/video_codecs/builtin_video_encoder_factory.h"
#include "modules/audio_device/include/audio_device_data_observer.h"
#include "pc/peer_connection_factory.h"
#include "rtc_base/logging.h"
#include "rtc_base/ref_counted_object.h"
#include "rtc_base/thread.h"
#include "src/common/field_trial_switches.h"
#include "src/sdk/audio_data_process.h"
#include "src/sdk/external_hw_encoder.h"
#include "src/sdk/external_video_encoder_factory.h"
#include "src/sdk/linux/camera_monitor.h"

namespace zelvo {
namespace {

// The singletons of the engine start-up. The application makes its calls
// from one thread; the lock only keeps a reader on another thread from
// seeing a pointer half replaced.
std::mutex g_singletons_mutex;
std::shared_ptr<CameraMonitor> g_camera_monitor;
std::shared_ptr<AudioDataProcess> g_audio_process;
std::shared_ptr<PeerConnectionFactoryOwner> g_factory_owner;

// What the audio device module reports to: keeps the audio data process
// alive for as long as the module (which owns this) exists.
class AudioProcessObserver : public webrtc::AudioDeviceDataObserver {
 public:
  explicit AudioProcessObserver(std::shared_ptr<AudioDataProcess> process)
      : process_(std::move(process)) {}
  void OnCaptureData(const void* samples,
                     const size_t frames,
                     const size_t bytes_per_frame,
                     const size_t channels,
                     const uint32_t rate) override {
    process_->OnCaptureData(samples, frames, bytes_per_frame, channels, rate);
  }
  void OnRenderData(const void* samples,
                    const size_t frames,
                    const size_t bytes_per_frame,
                    const size_t channels,
                    const uint32_t rate) override {
    process_->OnRenderData(samples, frames, bytes_per_frame, channels, rate);
  }

 private:
  // Set once and never reassigned, so the audio callbacks can use it without the singleton lock.
  const std::shared_ptr<AudioDataProcess> process_;
};

// The kit's factory together with its threads and audio parts. The last
// reference releases the kit's factory first, then stops the worker,
// network and signalling threads, then drops the audio device module and
// the audio processing.
class ThreadOwningFactory : public webrtc::PeerConnectionFactoryInterface {
 public:
  // Takes over threads that are already running and that `factory` was created on; the destructor
  // relies on having all three.
  ThreadOwningFactory(
      std::unique_ptr<rtc::Thread> worker,
      std::unique_ptr<rtc::Thread> network,
      std::unique_ptr<rtc::Thread> signaling,
      rtc::scoped_refptr<webrtc::AudioDeviceModule> adm,
      rtc::scoped_refptr<webrtc::AudioProcessing> apm,
      rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> factory)
      : worker_(std::move(worker)),
        network_(std::move(network)),
        signaling_(std::move(signaling)),
        adm_(std::move(adm)),
        apm_(std::move(apm)),
        factory_(std::move(factory)) {}

  // The kit's factory was given raw thread pointers, so it has to go while those threads still
  // run. The order is spelled out here because the members would otherwise be destroyed in reverse
  // order of declaration, with the audio processing and the module released before the threads
  // stop. This runs on whichever thread drops the last reference.
  ~ThreadOwningFactory() override {
    factory_ = nullptr;
    worker_->Stop();
    worker_.reset();
    network_->Stop();
    network_.reset();
    signaling_->Stop();
    signaling_.reset();
    adm_ = nullptr;
    apm_ = nullptr;
  }

  // This and the methods below forward to the kit's factory. Callers hold the wrapper instead of
  // that factory, which is what ties the threads to their references.
  rtc::scoped_refptr<webrtc::PeerConnectionInterface> CreatePeerConnection(
      const webrtc::PeerConnectionInterface::RTCConfiguration& configuration,
      webrtc::PeerConnectionDependencies dependencies) override {
    return factory_->CreatePeerConnection(configuration,
                                          std::move(dependencies));
  }
  rtc::scoped_refptr<webrtc::MediaStreamInterface> CreateLocalMediaStream(
      const std::string& stream_id) override {
    return factory_->CreateLocalMediaStream(stream_id);
  }
  rtc::scoped_refptr<webrtc::AudioSourceInterface> CreateAudioSource(
      const cricket::AudioOptions& options) override {
    return factory_->CreateAudioSource(options);
  }
  rtc::scoped_refptr<webrtc::VideoTrackInterface> CreateVideoTrack(
      const std::string& label,
      webrtc::VideoTrackSourceInterface* source) override {
    return factory_->CreateVideoTrack(label, source);
  }
  rtc::scoped_refptr<webrtc::AudioTrackInterface> CreateAudioTrack(
      const std::string& label,
      webrtc::AudioSourceInterface* source) override {
    return factory_->CreateAudioTrack(label, source);
  }

 private:
  std::unique_ptr<rtc::Thread> worker_;
  std::unique_ptr<rtc::Thread> network_;
  std::unique_ptr<rtc::Thread> signaling_;
  rtc::scoped_refptr<webrtc::AudioDeviceModule> adm_;
  rtc::scoped_refptr<webrtc::AudioProcessing> apm_;
  rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> factory_;
};

// Tries hardware unless the setting asks for OpenH264, and falls back to the built-in software
// factory when no encoder of the requested type opens. The software paths leave the recorded
// encoder choice as it was.
std::unique_ptr<webrtc::VideoEncoderFactory> ChooseVideoEncoderFactory(
    int encoder_type) {
  if (encoder_type == EncodeOpenH264)
    return webrtc::CreateBuiltinVideoEncoderFactory();
  const std::string encoder =
      ExternalHwEncoder::FirstOpenableEncoder(encoder_type);
  if (!encoder.empty()) {
    // Recorded before the external factory is created; GetChosenEncoderType later reports from the
    // same record.
    ExternalHwEncoder::SetChosenEncoder(encoder_type, encoder);
    RTC_LOG(LS_INFO) << "zelvo::PeerConnectionFactoryOwner"
                     << " Enable Hardware Encoder!";
    return std::make_unique<ExternalVideoEncoderFactory>();
  }
  RTC_LOG(LS_INFO) << "zelvo::PeerConnectionFactoryOwner"
                   << " Enable Software Encoder!";
  return webrtc::CreateBuiltinVideoEncoderFactory();
}

}  // namespace

// Failure shows only in the result: every early return leaves `factory_` null, and GetFactory then
// returns null. GetAdm may still return a module in that case, because `adm_` is set before the
// later steps can fail.
PeerConnectionFactoryOwner::PeerConnectionFactoryOwner(
    const ZVRTCSetting& setting,
    std::shared_ptr<AudioDataProcess> audio_process) {
  // The threads stay in locals until the wrapper takes them, so an early return destroys them with
  // the locals.
  std::unique_ptr<rtc::Thread> worker = rtc::Thread::CreateWithSocketServer();
  std::unique_ptr<rtc::Thread> network = rtc::Thread::CreateWithSocketServer();
  std::unique_ptr<rtc::Thread> signaling =
      rtc::Thread::CreateWithSocketServer();
  worker->Start();
  network->Start();
  signaling->Start();

  // Creates and initialises the module on the worker thread. Invoke blocks until the lambda has
  // finished, which is why capturing `audio_process` by reference is sound.
  adm_ = worker->Invoke<rtc::scoped_refptr<webrtc::AudioDeviceModule>>(
      [&audio_process] {
        rtc::scoped_refptr<webrtc::AudioDeviceModule> adm =
            webrtc::CreateAudioDeviceWithDataObserver(
                webrtc::AudioDeviceModule::Create(
                    webrtc::AudioDeviceModule::kPlatformDefaultAudio),
                std::make_unique<AudioProcessObserver>(audio_process));
        // A failed Init is logged but the module is kept, so start-up goes on; only a null module
        // ends it.
        if (adm != nullptr && adm->Init() != 0) {
          RTC_LOG(LS_ERROR) << "zelvo::PeerConnectionFactoryOwner"
                            << " Adm Init failed!";
        }
        return adm;
      });
  if (adm_ == nullptr) {
    RTC_LOG(LS_ERROR) << "zelvo::PeerConnectionFactoryOwner"
                      << " Create adm failed!";
    return;
  }

  webrtc::EchoCanceller3Config aec3_config;
  aec3_config.ep_strength.bounded_erl = false;
  aec3_config.echo_audibility.use_stationary_properties = false;
  aec3_config.echo_removal_control.has_clock_drift = false;
  apm_ = webrtc::AudioProcessingBuilder()
             .SetEchoControlFactory(
                 std::make_unique<webrtc::EchoCanceller3Factory>(aec3_config))
             .Create(webrtc::AudioProcessing::Config());
  if (apm_ == nullptr) {
    RTC_LOG(LS_ERROR) << "zelvo::PeerConnectionFactoryOwner"
                      << " Create apm failed!";
    return;
  }

  // The factory borrows the threads through raw pointers, while the module and the audio
  // processing are shared by reference count. The null argument is the audio mixer, for which the
  // kit then uses its default.
  rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> kit_factory =
      webrtc::CreatePeerConnectionFactory(
          network.get(), worker.get(), signaling.get(), adm_,
          webrtc::CreateBuiltinAudioEncoderFactory(),
          webrtc::CreateBuiltinAudioDecoderFactory(),
          ChooseVideoEncoderFactory(setting.encoder_type),
          webrtc::CreateBuiltinVideoDecoderFactory(), nullptr, apm_);
  if (kit_factory == nullptr) {
    RTC_LOG(LS_ERROR) << "zelvo::PeerConnectionFactoryOwner"
                      << " CreatePeerConnectionFactory failed.";
    worker->Stop();
    network->Stop();
    signaling->Stop();
    return;
  }
  adm_->EnableBuiltInAEC(false);
  // Multi-band processing stays on; the capture send rate is capped.
  FieldTrialSwitches::Set(FieldTrialSwitches::kApmMultiBand, false);
  FieldTrialSwitches::Set(FieldTrialSwitches::kForceLowSamplerate, true);
  // Moving the unique_ptrs leaves the thread objects at the same addresses, so the pointers given
  // to the kit's factory stay valid. The module and audio processing are copied, so the owner and
  // the wrapper each hold a reference.
  factory_ = new rtc::RefCountedObject<ThreadOwningFactory>(
      std::move(worker), std::move(network), std::move(signaling), adm_, apm_,
      kit_factory);
}

PeerConnectionFactoryOwner::~PeerConnectionFactoryOwner() {
  // The threads stop with the factory's last reference (see above).
  factory_ = nullptr;
  // Drops just this object's reference; a factory still held elsewhere keeps the module alive.
  adm_ = nullptr;
  apm_ = nullptr;
}

int PeerConnectionFactoryOwner::GetChosenEncoderType() {
  return ExternalHwEncoder::ChosenEncoderType();
}

// Each step releases the old object before the new one starts work. The owner comes last because
// its constructor needs the new audio process.
rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface>
CreatePeerConnectionFactoryInternal(const ZVRTCSetting& setting,
                                    ZVRTCEventListener* listener) {
  RTC_LOG(LS_INFO) << "zelvo::CreatePeerConnectionFactoryInternal";
  // Declared outside the locked blocks so that old objects are destroyed with the mutex free. A
  // destructor that reached one of the getters below while it was held would deadlock, as the
  // mutex is not recursive.
  std::shared_ptr<CameraMonitor> old_monitor;
  std::shared_ptr<AudioDataProcess> old_process;
  std::shared_ptr<PeerConnectionFactoryOwner> old_owner;

  auto monitor = std::make_shared<CameraMonitor>(listener);
  {
    std::lock_guard<std::mutex> lock(g_singletons_mutex);
    old_monitor = std::move(g_camera_monitor);
    g_camera_monitor = monitor;
  }
  // Drops the old monitor before the new one's Create runs.
  old_monitor.reset();
  monitor->Create();

  auto process = std::make_shared<AudioDataProcess>(listener);
  {
    std::lock_guard<std::mutex> lock(g_singletons_mutex);
    // The previous process lives on in the previous audio device module
    // until that module has stopped calling it.
    old_process = std::move(g_audio_process);
    g_audio_process = process;
  }
  old_process.reset();

  {
    std::lock_guard<std::mutex> lock(g_singletons_mutex);
    // Unlike the two swaps above, this leaves the global null while the new owner is built, so
    // GetPeerConnectionFactoryOwner returns null in that interval.
    old_owner = std::move(g_factory_owner);
  }
  // Unless someone else still holds them, the old module and threads are gone before the new ones
  // are created.
  old_owner.reset();
  auto owner = std::make_shared<PeerConnectionFactoryOwner>(setting, process);
  {
    std::lock_guard<std::mutex> lock(g_singletons_mutex);
    // The owner is published even when its construction failed part-way, so a non-null owner does
    // not imply a non-null factory or module.
    g_factory_owner = owner;
  }
  return owner->GetFactory();
}

// Moving out leaves the globals null, so a second call, or one without a start-up, does nothing.
void DestroyPeerConnectionFactoryInternal() {
  std::shared_ptr<CameraMonitor> monitor;
  std::shared_ptr<AudioDataProcess> process;
  std::shared_ptr<PeerConnectionFactoryOwner> owner;
  {
    std::lock_guard<std::mutex> lock(g_singletons_mutex);
    monitor = std::move(g_camera_monitor);
    process = std::move(g_audio_process);
    owner = std::move(g_factory_owner);
  }
  owner.reset();
  process.reset();
  monitor.reset();
}

// This and the two getters below return a copy of the pointer, so the object survives a
// replacement for as long as the caller holds it.
std::shared_ptr<PeerConnectionFactoryOwner> GetPeerConnectionFactoryOwner() {
  std::lock_guard<std::mutex> lock(g_singletons_mutex);
  return g_factory_owner;
}

std::shared_ptr<AudioDataProcess> GetAudioDataProcess() {
  std::lock_guard<std::mutex> lock(g_singletons_mutex);
  return g_audio_process;
}

std::shared_ptr<CameraMonitor> GetCameraMonitor() {
  std::lock_guard<std::mutex> lock(g_singletons_mutex);
  return g_camera_monitor;
}

}  // namespace zelvo
