#ifndef SRC_RTC_PEER_CONNECTION_MANAGER_H_
#define SRC_RTC_PEER_CONNECTION_MANAGER_H_

#include <atomic>
#include <condition_variable>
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
// machinery turned into blocking calls for a signalling manager. Each
// blocking hand-off is one wait of at most 100 ms, ended early by the
// outcome of a description request or set.
//
// ISignalCallback operations run on the manager's thread ("signal-publish",
// "signal-subscribe", or "ZVSignalEngine" for the capability offer); the
// kit's observer callbacks run on its signalling thread. The kit holds this
// object by reference count, but the count never deletes it: it lives by the
// room manager's shared pointer.
class PeerConnectionManager : public webrtc::CreateSessionDescriptionObserver,
                              public webrtc::PeerConnectionObserver,
                              public webrtc::SetSessionDescriptionObserver,
                              public webrtc::RTCStatsCollectorCallback,
                              public ISignalCallback {
 public:
  static constexpr int kCreateFailed = static_cast<int>(0xF0000001);
  static constexpr int kWaitMs = 100;

  PeerConnectionManager(
      rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> factory,
      IUserTrackRecordCallback* track_records,
      bool is_publish);
  ~PeerConnectionManager() override;

  // rtc::RefCountInterface, for every kit base.
  void AddRef() const override;
  rtc::RefCountReleaseStatus Release() const override;

  // webrtc::CreateSessionDescriptionObserver (the string OnFailure serves
  // both description observers).
  void OnSuccess(webrtc::SessionDescriptionInterface* desc) override;
  void OnFailure(const std::string& error) override;

  virtual void SetPeerConnectionCallback(IPeerConnectionCallback* callback);
  virtual void SetTransportPolicy(int policy);

  // ISignalCallback.
  int CreatePeerConnection(bool force) override;
  void OnDeletePeerConnection() override;
  bool HasLocalSdp() override;
  std::string OnRequestOffer(bool ice_restart, bool multi_stream) override;
  std::string OnRequestAnswer(bool ice_restart) override;
  bool OnSetOfferSdp(const std::string& sdp) override;
  bool OnSetAnswerSdp(const std::string& sdp) override;
  int OnCreateSourceTrack(const std::string& local_id) override;
  void OnRemoveSourceTrack(const std::string& local_id) override;
  void OnRemoveRemoteTrack(const std::string& track_id) override;
  void OnRequestStats() override;
  int OnUpdateSourceTrackParameters(const std::string& local_id) override;

  // webrtc::SetSessionDescriptionObserver.
  void OnSuccess() override;

  // webrtc::PeerConnectionObserver.
  void OnIceConnectionChange(
      webrtc::PeerConnectionInterface::IceConnectionState state) override;

  // webrtc::RTCStatsCollectorCallback.
  void OnStatsDelivered(
      const rtc::scoped_refptr<const webrtc::RTCStatsReport>& report) override;

  // A new reference to the kit's connection, or null.
  rtc::scoped_refptr<webrtc::PeerConnectionInterface> GetPeerConnection();

  int ice_connection_state() const { return ice_connection_state_; }
  // The last statistics report delivered, or null.
  rtc::scoped_refptr<const webrtc::RTCStatsReport> last_stats_report();

 protected:
  IPeerConnectionCallback* peer_connection_callback() const {
    return pc_callback_ptr_;
  }
  IUserTrackRecordCallback* track_records() const { return track_record_ptr_; }
  bool is_publish() const { return is_publish_; }
  rtc::scoped_refptr<webrtc::MediaStreamInterface> media_stream();

 private:
  // The count of description outcomes before a kit call;
  // WaitForNotification then waits until it moves or 100 ms pass, so an
  // outcome that comes before the wait starts is not missed.
  uint64_t NotificationCount();
  void WaitForNotification(uint64_t seen);
  void Notify();
  std::string RequestDescription(bool offer, bool ice_restart, int layers);
  bool SetRemoteSdp(bool offer, const std::string& sdp);

  rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface>
      peer_connection_factory_ptr_;
  rtc::scoped_refptr<webrtc::MediaStreamInterface> media_stream_ptr_;
  std::atomic<IPeerConnectionCallback*> pc_callback_ptr_{nullptr};
  IUserTrackRecordCallback* const track_record_ptr_;
  rtc::scoped_refptr<webrtc::PeerConnectionInterface> peer_connection_ptr_;
  mutable std::atomic<int32_t> ref_count_{0};
  std::string local_sdp_;
  std::mutex sdp_mutex_;
  std::condition_variable sdp_cond_;
  uint64_t notifications_ = 0;
  std::atomic<bool> set_sdp_success_{false};
  const bool is_publish_;
  std::atomic<int32_t> transport_policy_{0};
  std::atomic<int32_t> ice_connection_state_{
      webrtc::PeerConnectionInterface::kIceConnectionClosed};
  rtc::scoped_refptr<const webrtc::RTCStatsReport> last_stats_report_;
};

}  // namespace zelvo

#endif  // SRC_RTC_PEER_CONNECTION_MANAGER_H_
