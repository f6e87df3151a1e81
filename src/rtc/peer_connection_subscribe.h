#ifndef SRC_RTC_PEER_CONNECTION_SUBSCRIBE_H_
#define SRC_RTC_PEER_CONNECTION_SUBSCRIBE_H_

#include <string>
#include <vector>

#include "src/rtc/peer_connection_manager.h"

namespace zelvo {

// The peer connection that receives the remote users' tracks. While the kit
// applies a synthesised remote offer it reports each new receiver; the
// receiver's kit track is then bound to the remote track record with a frame
// sink (and, for audio, a frame decryptor that clocks the freeze
// statistics). OnAddTrack runs on the kit's signalling thread while
// "signal-subscribe" waits in OnSetOfferSdp; OnRemoveRemoteTrack on
// "signal-subscribe".
class PeerConnectionSubscribe : public PeerConnectionManager {
 public:
  PeerConnectionSubscribe(
      rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> factory,
      IUserTrackRecordCallback* track_records);

  // Detaches the record's sinks, then removes the record.
  void OnRemoveRemoteTrack(const std::string& track_id) override;

  // webrtc::PeerConnectionObserver.
  void OnAddTrack(
      rtc::scoped_refptr<webrtc::RtpReceiverInterface> receiver,
      const std::vector<rtc::scoped_refptr<webrtc::MediaStreamInterface>>&
          streams) override;

 private:
  void AttachVideo(const std::string& track_id,
                   rtc::scoped_refptr<webrtc::VideoTrackInterface> track);
  void AttachAudio(const std::string& track_id,
                   rtc::scoped_refptr<webrtc::RtpReceiverInterface> receiver,
                   rtc::scoped_refptr<webrtc::AudioTrackInterface> track);
};

}  // namespace zelvo

#endif  // SRC_RTC_PEER_CONNECTION_SUBSCRIBE_H_
