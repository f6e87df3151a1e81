#ifndef SRC_COMMON_SIGNAL_CALLBACK_H_
#define SRC_COMMON_SIGNAL_CALLBACK_H_

#include <string>

namespace zelvo {

// How a signalling manager drives its peer connection: plain blocking calls
// made on the manager's own thread. The order of the operations is part of
// the interface.
class ISignalCallback {
 public:
  // 0, or 0xF0000001 when no connection could be made.
  virtual int CreatePeerConnection(bool force) = 0;
  virtual void OnDeletePeerConnection() = 0;
  virtual bool HasLocalSdp() = 0;
  // The local description text; the previous one when the kit does not
  // produce a new one in time.
  virtual std::string OnRequestOffer(bool ice_restart, bool multi_stream) = 0;
  virtual std::string OnRequestAnswer(bool ice_restart) = 0;
  virtual bool OnSetOfferSdp(const std::string& sdp) = 0;
  virtual bool OnSetAnswerSdp(const std::string& sdp) = 0;
  virtual int OnCreateSourceTrack(const std::string& local_id) = 0;
  virtual void OnRemoveSourceTrack(const std::string& local_id) = 0;
  virtual void OnRemoveRemoteTrack(const std::string& track_id) = 0;
  virtual void OnRequestStats() = 0;
  virtual int OnUpdateSourceTrackParameters(const std::string& local_id) = 0;
  virtual ~ISignalCallback() = default;
};

}  // namespace zelvo

#endif  // SRC_COMMON_SIGNAL_CALLBACK_H_
