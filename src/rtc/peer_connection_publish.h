#ifndef SRC_RTC_PEER_CONNECTION_PUBLISH_H_
#define SRC_RTC_PEER_CONNECTION_PUBLISH_H_

#include <string>

#include "src/rtc/peer_connection_manager.h"

namespace zelvo {

// The peer connection that carries the local user's tracks to the media
// server. Local tracks join and leave its one local stream "LocalStream"
// (Plan B); simulcast is the kit's legacy simulcast that the offer's layer
// count asks for. Its ISignalCallback operations run on "signal-publish".
class PeerConnectionPublish : public PeerConnectionManager {
 public:
  PeerConnectionPublish(
      rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> factory,
      IUserTrackRecordCallback* track_records);

  // 0 when the record's kit track joined the stream; kCreateFailed when the
  // record, its kit track or the stream is missing, or the track is in the
  // stream already.
  int OnCreateSourceTrack(const std::string& local_id) override;
  void OnRemoveSourceTrack(const std::string& local_id) override;
  // Sets the track's bitrate on the top encoding of its sender and records
  // the sender's SSRCs; kCreateFailed when the kit refuses the parameters.
  int OnUpdateSourceTrackParameters(const std::string& local_id) override;
};

}  // namespace zelvo

#endif  // SRC_RTC_PEER_CONNECTION_PUBLISH_H_
