#ifndef SRC_SDK_PEER_CONNECTION_FACTORY_OWNER_H_
#define SRC_SDK_PEER_CONNECTION_FACTORY_OWNER_H_

#include <memory>

#include "api/peer_connection_interface.h"
#include "api/scoped_refptr.h"
#include "modules/audio_device/include/audio_device.h"
#include "modules/audio_processing/include/audio_processing.h"
#include "zvrtc/zv_listeners.h"
#include "zvrtc/zv_records.h"

namespace zelvo {

class AudioDataProcess;
class CameraMonitor;

// Owns the kit's peer-connection factory with what it runs on: the worker,
// network and signalling threads, the audio device module (reporting to the
// audio data process) and the audio processing; and chooses the H.264
// encoder. One per engine start-up, built and destroyed on the thread that
// runs the start-up.
//
// The threads and the module belong to the factory object handed out: they
// stop only when the last reference to it goes, so a room manager that still
// holds the previous factory keeps a working one after the next start-up.
class PeerConnectionFactoryOwner {
 public:
  PeerConnectionFactoryOwner(const ZVRTCSetting& setting,
                             std::shared_ptr<AudioDataProcess> audio_process);
  ~PeerConnectionFactoryOwner();
  PeerConnectionFactoryOwner(const PeerConnectionFactoryOwner&) = delete;
  PeerConnectionFactoryOwner& operator=(const PeerConnectionFactoryOwner&) =
      delete;

  rtc::scoped_refptr<webrtc::AudioDeviceModule> GetAdm() const { return adm_; }
  rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> GetFactory()
      const {
    return factory_;
  }
  // The EncoderType whose hardware encoder was enabled last, 0 before.
  static int GetChosenEncoderType();

 private:
  rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> factory_;
  rtc::scoped_refptr<webrtc::AudioDeviceModule> adm_;
  rtc::scoped_refptr<webrtc::AudioProcessing> apm_;
};

// The engine start-up: replaces the device monitor, the audio data process
// and the factory owner, in this order, and returns the new factory (null
// when there is none). `listener` gets the device events.
rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface>
CreatePeerConnectionFactoryInternal(const ZVRTCSetting& setting,
                                    ZVRTCEventListener* listener);

// The engine's end: releases the three singletons (owner first, so the
// audio data process outlives every module reporting to it).
void DestroyPeerConnectionFactoryInternal();

// The current singletons; null before the first start-up.
std::shared_ptr<PeerConnectionFactoryOwner> GetPeerConnectionFactoryOwner();
std::shared_ptr<AudioDataProcess> GetAudioDataProcess();
std::shared_ptr<CameraMonitor> GetCameraMonitor();

}  // namespace zelvo

#endif  // SRC_SDK_PEER_CONNECTION_FACTORY_OWNER_H_
