#ifndef PC_PEER_CONNECTION_FACTORY_H_
#define PC_PEER_CONNECTION_FACTORY_H_

#include <memory>
#include <string>

#include "api/peer_connection_interface.h"
#include "pc/media_session.h"
#include "rtc_base/thread.h"

namespace webrtc {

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
      const cricket::MediaCapabilities& capabilities);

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

 protected:
  PeerConnectionFactory(rtc::Thread* network_thread,
                        rtc::Thread* worker_thread,
                        rtc::Thread* signaling_thread,
                        const cricket::MediaCapabilities& capabilities);
  ~PeerConnectionFactory() override;

 private:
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
};

// The codecs the kit's engines handle: Opus and RED for audio; H.264
// (constrained baseline and baseline, packetization modes 1 and 0) and VP8
// with RTX for video; the usual header extensions.
cricket::MediaCapabilities DefaultMediaCapabilities();

// Null threads are made by the factory.
rtc::scoped_refptr<PeerConnectionFactoryInterface> CreatePeerConnectionFactory(
    rtc::Thread* network_thread,
    rtc::Thread* worker_thread,
    rtc::Thread* signaling_thread);

}  // namespace webrtc

#endif  // PC_PEER_CONNECTION_FACTORY_H_
