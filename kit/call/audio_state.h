#ifndef CALL_AUDIO_STATE_H_
#define CALL_AUDIO_STATE_H_

#include <mutex>

#include "api/scoped_refptr.h"
#include "audio/audio_transport_impl.h"
#include "modules/audio_device/include/audio_device.h"
#include "rtc_base/ref_count.h"

namespace webrtc {

// The audio device shared by every connection of a factory: capture goes
// to the send streams, playout is the mix of the receive streams.
// Recording runs while a send stream exists, playout while a receive
// stream does. Thread-safe.
class AudioState : public rtc::RefCountInterface {
 public:
  // Null when the device does not initialise.
  static rtc::scoped_refptr<AudioState> Create(
      rtc::scoped_refptr<AudioDeviceModule> device,
      rtc::scoped_refptr<AudioMixer> mixer,
      rtc::scoped_refptr<AudioProcessing> processing);

  AudioMixer* mixer() const { return mixer_.get(); }
  rtc::scoped_refptr<AudioMixer> mixer_ref() const { return mixer_; }

  // Peak of the last captured block, 0..32767.
  int capture_level() const { return transport_.capture_level(); }

  void AddSendStream(AudioTransportImpl::CaptureSink* sink);
  // Waits for a capture block in progress.
  void RemoveSendStream(AudioTransportImpl::CaptureSink* sink);
  void AddReceiveStream();
  void RemoveReceiveStream();

 protected:
  AudioState(rtc::scoped_refptr<AudioDeviceModule> device,
             rtc::scoped_refptr<AudioMixer> mixer,
             rtc::scoped_refptr<AudioProcessing> processing);
  ~AudioState() override;

 private:
  const rtc::scoped_refptr<AudioDeviceModule> device_;
  const rtc::scoped_refptr<AudioMixer> mixer_;
  AudioTransportImpl transport_;
  std::mutex mutex_;
  int send_streams_ = 0;
  int receive_streams_ = 0;
};

}  // namespace webrtc

#endif  // CALL_AUDIO_STATE_H_
