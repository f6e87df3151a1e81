#ifndef SRC_COMMON_PEER_CONNECTION_CALLBACK_H_
#define SRC_COMMON_PEER_CONNECTION_CALLBACK_H_

#include <string>

namespace zelvo {

// How a peer connection reports back to the signalling manager that drives
// it. Called on the kit's signalling thread.
class IPeerConnectionCallback {
 public:
  // Whether a track the subscribing connection receives is one of the
  // manager's remote records.
  virtual bool HasRemoteTrack(const std::string& track_id) { return false; }
  // The kit's new ICE connection state (0 New, 1 Checking, 2 Connected,
  // 3 Completed, 4 Failed, 5 Disconnected, 6 Closed).
  virtual void OnIceConnectionChangeNotify(int state) {}
  virtual ~IPeerConnectionCallback() = default;
};

}  // namespace zelvo

#endif  // SRC_COMMON_PEER_CONNECTION_CALLBACK_H_
