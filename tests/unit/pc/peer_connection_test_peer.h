#ifndef TESTS_UNIT_PC_PEER_CONNECTION_TEST_PEER_H_
#define TESTS_UNIT_PC_PEER_CONNECTION_TEST_PEER_H_

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "api/peer_connection_interface.h"
#include "pc/peer_connection.h"
#include "pc/peer_connection_factory.h"
#include "rtc_base/event.h"
#include "rtc_base/ref_counted_object.h"

namespace webrtc {
namespace test {

constexpr int kWaitMs = 5000;

// Records what the description calls report.
class SdpObserver : public CreateSessionDescriptionObserver,
                    public SetSessionDescriptionObserver {
 public:
  void OnSuccess(SessionDescriptionInterface* desc) override;
  void OnSuccess() override;
  void OnFailure(RTCError error) override;

  bool Wait() { return done_.Wait(kWaitMs); }
  bool WaitFor(int ms) { return done_.Wait(ms); }
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  std::unique_ptr<SessionDescriptionInterface> TakeDescription();
  bool called_on(rtc::Thread* thread) const { return thread_ == thread; }

 private:
  rtc::Event done_{false, false};
  bool ok_ = false;
  std::string error_;
  std::unique_ptr<SessionDescriptionInterface> desc_;
  rtc::Thread* thread_ = nullptr;
};

// Both observer bases count references: the counted type is the concrete one.
using SdpObserverRef = rtc::scoped_refptr<rtc::RefCountedObject<SdpObserver>>;
inline SdpObserverRef MakeSdpObserver() {
  return new rtc::RefCountedObject<SdpObserver>();
}

// One kit peer on loopback with the observer of its connection.
class TestPeer : public PeerConnectionObserver {
 public:
  explicit TestPeer(rtc::scoped_refptr<PeerConnectionFactoryInterface> factory);
  ~TestPeer() override;

  PeerConnectionInterface* pc() { return pc_.get(); }
  PeerConnection* impl() { return static_cast<PeerConnection*>(pc_.get()); }
  PeerConnectionFactoryInterface* factory() { return factory_.get(); }

  // A "LocalStream" with one audio and one video track.
  void AddLocalTracks(const std::string& audio_id, const std::string& video_id);

  std::unique_ptr<SessionDescriptionInterface> CreateOffer(
      const PeerConnectionInterface::RTCOfferAnswerOptions& options = {});
  std::unique_ptr<SessionDescriptionInterface> CreateAnswer();
  bool SetLocal(std::unique_ptr<SessionDescriptionInterface> desc,
                std::string* error = nullptr);
  bool SetRemote(std::unique_ptr<SessionDescriptionInterface> desc,
                 std::string* error = nullptr);
  // The applied local description as text, gathered candidates included.
  std::string LocalText();

  bool WaitConnected() { return connected_.Wait(kWaitMs); }
  std::vector<PeerConnectionInterface::IceConnectionState> ice_states();
  std::vector<PeerConnectionInterface::PeerConnectionState> connection_states();
  // True once the connection state has been `state`.
  bool WaitConnectionState(PeerConnectionInterface::PeerConnectionState state,
                           int timeout_ms);
  std::vector<std::string> added_tracks();
  std::vector<std::string> removed_tracks();
  rtc::Thread* observer_thread() const { return observer_thread_; }

  void OnIceConnectionChange(
      PeerConnectionInterface::IceConnectionState state) override;
  void OnConnectionChange(
      PeerConnectionInterface::PeerConnectionState state) override;
  void OnAddTrack(rtc::scoped_refptr<RtpReceiverInterface> receiver,
                  const std::vector<rtc::scoped_refptr<MediaStreamInterface>>&
                      streams) override;
  void OnRemoveTrack(
      rtc::scoped_refptr<RtpReceiverInterface> receiver) override;

  rtc::scoped_refptr<MediaStreamInterface> stream;
  rtc::scoped_refptr<AudioTrackInterface> audio_track;
  rtc::scoped_refptr<VideoTrackInterface> video_track;

 private:
  rtc::scoped_refptr<PeerConnectionFactoryInterface> factory_;
  rtc::scoped_refptr<PeerConnectionInterface> pc_;
  std::mutex mutex_;
  std::vector<PeerConnectionInterface::IceConnectionState> ice_states_;
  std::vector<PeerConnectionInterface::PeerConnectionState> connection_states_;
  std::condition_variable connection_state_changed_;
  std::vector<std::string> added_tracks_;
  std::vector<std::string> removed_tracks_;
  rtc::Thread* observer_thread_ = nullptr;
  rtc::Event connected_{true, false};
};

// Keeps the report a GetStats call delivers.
class StatsCallback : public RTCStatsCollectorCallback {
 public:
  void OnStatsDelivered(
      const rtc::scoped_refptr<const RTCStatsReport>& report) override;
  // Null when none came in time.
  rtc::scoped_refptr<const RTCStatsReport> Wait();

 private:
  rtc::Event done_{false, false};
  rtc::scoped_refptr<const RTCStatsReport> report_;
};

// The connection's report; null when none came in time.
rtc::scoped_refptr<const RTCStatsReport> GetStats(PeerConnectionInterface* pc);

// The sender of that track id; null when none.
rtc::scoped_refptr<RtpSenderInterface> FindSender(PeerConnectionInterface* pc,
                                                  const std::string& id);

// Null when `text` does not parse; `error` then says why.
std::unique_ptr<SessionDescriptionInterface> ParseDescription(
    const std::string& type,
    const std::string& text,
    std::string* error = nullptr);

// An RTP packet of 100 payload bytes on `ssrc`.
std::vector<uint8_t> MakeRtp(uint32_t ssrc, uint16_t seq);

// Offer from `offerer`, answer from `answerer`, both applied; the answerer
// learns the offerer's candidates from its applied local description.
bool Negotiate(
    TestPeer* offerer,
    TestPeer* answerer,
    const PeerConnectionInterface::RTCOfferAnswerOptions& options = {});

}  // namespace test
}  // namespace webrtc

#endif  // TESTS_UNIT_PC_PEER_CONNECTION_TEST_PEER_H_
