#ifndef SRC_RTC_PEER_CONNECTION_MANAGER_H_
#define SRC_RTC_PEER_CONNECTION_MANAGER_H_

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "api/jsep.h"
#include "api/peer_connection_interface.h"
#include "api/scoped_refptr.h"
#include "api/stats/rtc_stats_report.h"
#include "src/common/signal_callback.h"

namespace zelvo {

class IPeerConnectionCallback;
class IUserTrackRecordCallback;

// One peer connection of the kit, with its asynchronous offer/answer
// machinery turned into blocking calls for a signalling manager. Every kit
// operation gets its own reference-counted observer with its own outcome
// (see description_calls.h), and the caller waits on that one for at most
// kKitWaitMs: a late or failed step is reported as a failure, never as the
// outcome of an earlier call.
//
// ISignalCallback operations run on the manager's thread ("signal-publish",
// "signal-subscribe", or "ZVSignalEngine" for the capability offer), never on
// the kit's signalling thread, and hold no lock while they wait. The kit's
// PeerConnectionObserver callbacks run on its signalling thread. The object
// lives by the room manager's shared pointer; the kit only holds it as the
// connection's (non-owning) observer and closes the connection before it
// goes.
class PeerConnectionManager : public webrtc::PeerConnectionObserver,
                              public ISignalCallback {
 public:
  static constexpr int kCreateFailed = static_cast<int>(0xF0000001);
  // Long enough for a loaded machine: a kit step takes milliseconds, but a
  // test machine running many processes may starve the signalling thread.
  static constexpr int kKitWaitMs = 5000;

  PeerConnectionManager(
      rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> factory,
      IUserTrackRecordCallback* track_records,
      bool is_publish);
  ~PeerConnectionManager() override;

  // Installs (or, with null, removes) the signalling manager's callback.
  // Returns only when no call into the previous callback is running, so the
  // previous one may be released right after.
  virtual void SetPeerConnectionCallback(IPeerConnectionCallback* callback);
  virtual void SetTransportPolicy(int policy);

  // ISignalCallback.
  int CreatePeerConnection(bool force) override;
  void OnDeletePeerConnection() override;
  bool HasLocalSdp() override;
  // The local description text, or empty when the kit did not make and
  // apply one within kKitWaitMs.
  std::string OnRequestOffer(bool ice_restart, bool multi_stream) override;
  std::string OnRequestAnswer(bool ice_restart) override;
  bool OnSetOfferSdp(const std::string& sdp) override;
  bool OnSetAnswerSdp(const std::string& sdp) override;
  int OnCreateSourceTrack(const std::string& local_id) override;
  void OnRemoveSourceTrack(const std::string& local_id) override;
  void OnRemoveRemoteTrack(const std::string& track_id) override;
  void OnRequestStats() override;
  int OnUpdateSourceTrackParameters(const std::string& local_id) override;

  // webrtc::PeerConnectionObserver.
  void OnIceConnectionChange(
      webrtc::PeerConnectionInterface::IceConnectionState state) override;

  // A statistics report of this connection, on the kit's signalling thread.
  virtual void OnStatsDelivered(
      const rtc::scoped_refptr<const webrtc::RTCStatsReport>& report);

  // A new reference to the kit's connection, or null.
  rtc::scoped_refptr<webrtc::PeerConnectionInterface> GetPeerConnection();

  int ice_connection_state() const { return ice_connection_state_; }
  void set_kit_wait_ms_for_testing(int wait_ms) { kit_wait_ms_ = wait_ms; }
  // The last statistics report delivered, or null.
  rtc::scoped_refptr<const webrtc::RTCStatsReport> last_stats_report();

 protected:
  class StatsRelay;

  IUserTrackRecordCallback* track_records() const { return track_record_ptr_; }
  bool is_publish() const { return is_publish_; }
  rtc::scoped_refptr<webrtc::MediaStreamInterface> media_stream();

  // Runs `call` with the signalling manager's callback when one is set; the
  // callback cannot be removed while `call` runs.
  template <typename Call>
  void WithCallback(Call call) {
    std::lock_guard<std::mutex> lock(callback_mutex_);
    if (pc_callback_ptr_)
      call(pc_callback_ptr_);
  }

 private:
  std::string RequestDescription(bool offer, bool ice_restart, int layers);
  bool SetRemoteSdp(bool offer, const std::string& sdp);

  rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface>
      peer_connection_factory_ptr_;
  // Held while a call into the callback runs (see SetPeerConnectionCallback).
  std::mutex callback_mutex_;
  IPeerConnectionCallback* pc_callback_ptr_ = nullptr;  // callback_mutex_
  IUserTrackRecordCallback* const track_record_ptr_;
  // Guards the connection, the stream, the local text and the last report;
  // never held across a kit call.
  std::mutex mutex_;
  rtc::scoped_refptr<webrtc::PeerConnectionInterface> peer_connection_ptr_;
  rtc::scoped_refptr<webrtc::MediaStreamInterface> media_stream_ptr_;
  std::string local_sdp_;
  rtc::scoped_refptr<const webrtc::RTCStatsReport> last_stats_report_;
  const bool is_publish_;
  std::atomic<int32_t> transport_policy_{0};
  std::atomic<int> kit_wait_ms_{kKitWaitMs};
  std::atomic<int32_t> ice_connection_state_{
      webrtc::PeerConnectionInterface::kIceConnectionClosed};
  // The statistics callback the kit holds; detached by the destructor.
  rtc::scoped_refptr<StatsRelay> stats_relay_;
};

}  // namespace zelvo

#endif  // SRC_RTC_PEER_CONNECTION_MANAGER_H_
