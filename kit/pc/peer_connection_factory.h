#ifndef PC_PEER_CONNECTION_FACTORY_H_
#define PC_PEER_CONNECTION_FACTORY_H_

#include <memory>
#include <string>

#include "api/audio_codecs/audio_decoder_factory.h"
#include "api/audio_codecs/audio_encoder_factory.h"
#include "api/peer_connection_interface.h"
#include "api/video_codecs/video_decoder_factory.h"
#include "api/video_codecs/video_encoder_factory.h"
#include "call/audio_state.h"
#include "modules/audio_device/include/audio_device.h"
#include "modules/audio_mixer/audio_mixer.h"
#include "modules/audio_processing/include/audio_processing.h"
#include "pc/media_path.h"
#include "pc/media_session.h"
#include "rtc_base/thread.h"

namespace webrtc {

// The media engines' parts a factory is made with; the media path of its
// connections takes them from here. Any of them may be null.
struct PeerConnectionMediaDependencies {
  PeerConnectionMediaDependencies();
  PeerConnectionMediaDependencies(PeerConnectionMediaDependencies&&);
  PeerConnectionMediaDependencies& operator=(PeerConnectionMediaDependencies&&);
  ~PeerConnectionMediaDependencies();

  rtc::scoped_refptr<AudioDeviceModule> audio_device_module;
  rtc::scoped_refptr<AudioEncoderFactory> audio_encoder_factory;
  rtc::scoped_refptr<AudioDecoderFactory> audio_decoder_factory;
  std::unique_ptr<VideoEncoderFactory> video_encoder_factory;
  std::unique_ptr<VideoDecoderFactory> video_decoder_factory;
  rtc::scoped_refptr<AudioMixer> audio_mixer;
  rtc::scoped_refptr<AudioProcessing> audio_processing;
};

// Makes Plan B peer connections on its signalling thread. Threads given are
// used as they are; missing ones are made and owned ("network_thread",
// "worker_thread", "signaling_thread"). The factory must outlive the
// connections it made.
class PeerConnectionFactory : public PeerConnectionFactoryInterface {
 public:
  static rtc::scoped_refptr<PeerConnectionFactory> Create(
      rtc::Thread* network_thread,
      rtc::Thread* worker_thread,
      rtc::Thread* signaling_thread,
      const cricket::MediaCapabilities& capabilities,
      PeerConnectionMediaDependencies media = {});

  rtc::scoped_refptr<PeerConnectionInterface> CreatePeerConnection(
      const PeerConnectionInterface::RTCConfiguration& configuration,
      PeerConnectionDependencies dependencies) override;
  rtc::scoped_refptr<MediaStreamInterface> CreateLocalMediaStream(
      const std::string& stream_id) override;
  rtc::scoped_refptr<AudioSourceInterface> CreateAudioSource(
      const cricket::AudioOptions& options) override;
  rtc::scoped_refptr<VideoTrackInterface> CreateVideoTrack(
      const std::string& label,
      VideoTrackSourceInterface* source) override;
  rtc::scoped_refptr<AudioTrackInterface> CreateAudioTrack(
      const std::string& label,
      AudioSourceInterface* source) override;

  rtc::Thread* signaling_thread() const { return signaling_thread_; }
  rtc::Thread* worker_thread() const { return worker_thread_; }
  rtc::Thread* network_thread() const { return network_thread_; }
  // The codecs and header extensions later connections offer and accept.
  void SetMediaCapabilities(const cricket::MediaCapabilities& capabilities);
  const PeerConnectionMediaDependencies& media() const { return media_; }

 protected:
  PeerConnectionFactory(rtc::Thread* network_thread,
                        rtc::Thread* worker_thread,
                        rtc::Thread* signaling_thread,
                        const cricket::MediaCapabilities& capabilities,
                        PeerConnectionMediaDependencies media);
  ~PeerConnectionFactory() override;

 private:
  // What the media path of a connection offering `capabilities` is given.
  MediaPath::Dependencies MediaDependencies(
      const cricket::MediaCapabilities& capabilities) const;
  static rtc::Thread* UseOrMake(rtc::Thread* given,
                                const char* name,
                                std::unique_ptr<rtc::Thread>* owned);

  std::unique_ptr<rtc::Thread> owned_network_thread_;
  std::unique_ptr<rtc::Thread> owned_worker_thread_;
  std::unique_ptr<rtc::Thread> owned_signaling_thread_;
  rtc::Thread* const network_thread_;
  rtc::Thread* const worker_thread_;
  rtc::Thread* const signaling_thread_;
  cricket::MediaCapabilities capabilities_;  // signalling thread
  const PeerConnectionMediaDependencies media_;
  // Shared by the connections' audio streams; null without a device.
  const rtc::scoped_refptr<AudioState> audio_state_;
};

// The codecs the kit's engines handle: Opus and RED for audio; H.264
// (constrained baseline and baseline, packetization modes 1 and 0) and VP8
// with RTX, then RED, ULPFEC and "rsfec-01" for video, numbered as
// BuildLocalVideoCodecs does; the usual header extensions.
cricket::MediaCapabilities DefaultMediaCapabilities();
// What a new connection offers: audio "red" only while
// "WebRTC-AudioRedEnabled" is on, "rsfec-01" only while
// "WebRTC-RSFEC-01-Advertised" is on, and never video RED or ULPFEC.
cricket::MediaCapabilities AdvertisedCapabilities(
    const cricket::MediaCapabilities& capabilities);

// Null threads are made by the factory.
rtc::scoped_refptr<PeerConnectionFactoryInterface> CreatePeerConnectionFactory(
    rtc::Thread* network_thread,
    rtc::Thread* worker_thread,
    rtc::Thread* signaling_thread);

// With the media engines' parts; a null mixer means the kit's default.
// Null on failure.
rtc::scoped_refptr<PeerConnectionFactoryInterface> CreatePeerConnectionFactory(
    rtc::Thread* network_thread,
    rtc::Thread* worker_thread,
    rtc::Thread* signaling_thread,
    rtc::scoped_refptr<AudioDeviceModule> default_adm,
    rtc::scoped_refptr<AudioEncoderFactory> audio_encoder_factory,
    rtc::scoped_refptr<AudioDecoderFactory> audio_decoder_factory,
    std::unique_ptr<VideoEncoderFactory> video_encoder_factory,
    std::unique_ptr<VideoDecoderFactory> video_decoder_factory,
    rtc::scoped_refptr<AudioMixer> audio_mixer,
    rtc::scoped_refptr<AudioProcessing> audio_processing);

}  // namespace webrtc

#endif  // PC_PEER_CONNECTION_FACTORY_H_
