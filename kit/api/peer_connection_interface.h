#ifndef API_PEER_CONNECTION_INTERFACE_H_
#define API_PEER_CONNECTION_INTERFACE_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "absl/types/optional.h"
#include "api/audio_options.h"
#include "api/jsep.h"
#include "api/media_stream_interface.h"
#include "api/rtc_error.h"
#include "api/rtp_receiver_interface.h"
#include "api/rtp_sender_interface.h"
#include "api/scoped_refptr.h"
#include "api/stats/rtc_stats_report.h"
#include "rtc_base/ref_count.h"
#include "rtc_base/rtc_certificate.h"

namespace webrtc {

class PeerConnectionObserver;

enum class SdpSemantics { kPlanB, kUnifiedPlan };

// One peer connection: Plan B, one BUNDLE transport with RTCP multiplexed.
// Every call may come from any thread; it runs on the factory's signalling
// thread and blocks the caller until done. Observers are called there too,
// always after the call that caused them has returned to its caller's
// thread's view, and never after Close returns.
class PeerConnectionInterface : public rtc::RefCountInterface {
 public:
  enum SignalingState {
    kStable,
    kHaveLocalOffer,
    kHaveLocalPrAnswer,
    kHaveRemoteOffer,
    kHaveRemotePrAnswer,
    kClosed,
  };

  enum IceGatheringState {
    kIceGatheringNew,
    kIceGatheringGathering,
    kIceGatheringComplete,
  };

  // The numbering is fixed: callers store and compare the values.
  enum IceConnectionState {
    kIceConnectionNew = 0,
    kIceConnectionChecking = 1,
    kIceConnectionConnected = 2,
    kIceConnectionCompleted = 3,
    kIceConnectionFailed = 4,
    kIceConnectionDisconnected = 5,
    kIceConnectionClosed = 6,
    kIceConnectionMax = 7,
  };

  enum class PeerConnectionState {
    kNew,
    kConnecting,
    kConnected,
    kDisconnected,
    kFailed,
    kClosed,
  };

  struct IceServer {
    std::vector<std::string> urls;
    std::string username;
    std::string password;
  };
  using IceServers = std::vector<IceServer>;

  enum IceTransportsType { kNone, kRelay, kNoHost, kAll };
  enum BundlePolicy {
    kBundlePolicyBalanced,
    kBundlePolicyMaxBundle,
    kBundlePolicyMaxCompat
  };
  enum RtcpMuxPolicy { kRtcpMuxPolicyNegotiate, kRtcpMuxPolicyRequire };
  enum TcpCandidatePolicy {
    kTcpCandidatePolicyEnabled,
    kTcpCandidatePolicyDisabled
  };

  struct RTCConfiguration {
    IceServers servers;
    IceTransportsType type = kAll;
    std::vector<rtc::scoped_refptr<rtc::RTCCertificate>> certificates;
    BundlePolicy bundle_policy = kBundlePolicyBalanced;
    RtcpMuxPolicy rtcp_mux_policy = kRtcpMuxPolicyRequire;
    SdpSemantics sdp_semantics = SdpSemantics::kPlanB;
    TcpCandidatePolicy tcp_candidate_policy = kTcpCandidatePolicyEnabled;
    // Gathering on UDP can be switched off to force TCP (kit setting).
    bool disable_udp_candidates = false;
    // Interfaces to gather host candidates on (kit setting); empty: every
    // IPv4 interface, loopback included.
    std::vector<std::string> local_addresses;
  };

  struct RTCOfferAnswerOptions {
    static const int kUndefined = -1;
    static const int kMaxOfferToReceiveMedia = 1;
    static const int kOfferToReceiveMediaTrue = 1;

    RTCOfferAnswerOptions() = default;

    int offer_to_receive_video = kUndefined;
    int offer_to_receive_audio = kUndefined;
    bool voice_activity_detection = true;
    bool ice_restart = false;
    bool use_rtp_mux = true;
    // Legacy simulcast: 3 asks for three layers per video sender.
    int num_simulcast_layers = 1;
  };

  virtual rtc::scoped_refptr<MediaStreamInterface> local_streams() {
    return nullptr;
  }
  // Plan B: every track of the stream gets a sender whose id is the track
  // id; tracks added to or removed from the stream later follow.
  virtual bool AddStream(MediaStreamInterface* stream) = 0;
  virtual void RemoveStream(MediaStreamInterface* stream) = 0;

  virtual std::vector<rtc::scoped_refptr<RtpSenderInterface>> GetSenders()
      const = 0;
  virtual std::vector<rtc::scoped_refptr<RtpReceiverInterface>> GetReceivers()
      const = 0;

  virtual void GetStats(RTCStatsCollectorCallback* callback) = 0;

  virtual void CreateOffer(CreateSessionDescriptionObserver* observer,
                           const RTCOfferAnswerOptions& options) = 0;
  virtual void CreateAnswer(CreateSessionDescriptionObserver* observer,
                            const RTCOfferAnswerOptions& options) = 0;
  // Both take ownership of `desc`.
  virtual void SetLocalDescription(SetSessionDescriptionObserver* observer,
                                   SessionDescriptionInterface* desc) = 0;
  virtual void SetRemoteDescription(SetSessionDescriptionObserver* observer,
                                    SessionDescriptionInterface* desc) = 0;

  // Copies of the current descriptions (null when none).
  virtual std::unique_ptr<SessionDescriptionInterface> local_description_copy()
      const = 0;
  virtual std::unique_ptr<SessionDescriptionInterface> remote_description_copy()
      const = 0;

  virtual SignalingState signaling_state() = 0;
  virtual IceConnectionState ice_connection_state() = 0;
  virtual IceGatheringState ice_gathering_state() = 0;

  // Ends ICE, DTLS and media; reports kIceConnectionClosed. No observer of
  // this connection is called after it returns.
  virtual void Close() = 0;

 protected:
  ~PeerConnectionInterface() override = default;
};

// Callbacks of one connection, on the signalling thread.
class PeerConnectionObserver {
 public:
  virtual ~PeerConnectionObserver() = default;

  virtual void OnSignalingChange(
      PeerConnectionInterface::SignalingState new_state) {}
  virtual void OnAddStream(rtc::scoped_refptr<MediaStreamInterface> stream) {}
  virtual void OnRemoveStream(rtc::scoped_refptr<MediaStreamInterface> stream) {
  }
  // Data channels are never created; kept for the interface's shape.
  virtual void OnDataChannel(void* data_channel) {}
  virtual void OnRenegotiationNeeded() {}
  virtual void OnIceConnectionChange(
      PeerConnectionInterface::IceConnectionState new_state) {}
  virtual void OnStandardizedIceConnectionChange(
      PeerConnectionInterface::IceConnectionState new_state) {}
  virtual void OnConnectionChange(
      PeerConnectionInterface::PeerConnectionState new_state) {}
  virtual void OnIceGatheringChange(
      PeerConnectionInterface::IceGatheringState new_state) {}
  virtual void OnIceCandidate(const IceCandidateInterface* candidate) {}
  virtual void OnIceCandidatesRemoved(
      const std::vector<const IceCandidateInterface*>& candidates) {}
  virtual void OnIceConnectionReceivingChange(bool receiving) {}
  // A remote description added a track; raised during the set.
  virtual void OnAddTrack(
      rtc::scoped_refptr<RtpReceiverInterface> receiver,
      const std::vector<rtc::scoped_refptr<MediaStreamInterface>>& streams) {}
  virtual void OnTrack(rtc::scoped_refptr<RtpReceiverInterface> receiver) {}
  virtual void OnRemoveTrack(
      rtc::scoped_refptr<RtpReceiverInterface> receiver) {}
};

// What a connection needs besides its configuration: the observer (not
// owned; it outlives the connection or Close is called first).
struct PeerConnectionDependencies {
  explicit PeerConnectionDependencies(PeerConnectionObserver* observer_in)
      : observer(observer_in) {}
  PeerConnectionDependencies(PeerConnectionDependencies&&) = default;
  PeerConnectionDependencies& operator=(PeerConnectionDependencies&&) = default;

  PeerConnectionObserver* observer = nullptr;
};

// Makes connections, local streams, tracks and audio sources. Lives on its
// signalling thread; callable from any thread.
class PeerConnectionFactoryInterface : public rtc::RefCountInterface {
 public:
  // Null when the connection cannot be made.
  virtual rtc::scoped_refptr<PeerConnectionInterface> CreatePeerConnection(
      const PeerConnectionInterface::RTCConfiguration& configuration,
      PeerConnectionDependencies dependencies) = 0;

  virtual rtc::scoped_refptr<MediaStreamInterface> CreateLocalMediaStream(
      const std::string& stream_id) = 0;
  virtual rtc::scoped_refptr<AudioSourceInterface> CreateAudioSource(
      const cricket::AudioOptions& options) = 0;
  virtual rtc::scoped_refptr<VideoTrackInterface> CreateVideoTrack(
      const std::string& label,
      VideoTrackSourceInterface* source) = 0;
  virtual rtc::scoped_refptr<AudioTrackInterface> CreateAudioTrack(
      const std::string& label,
      AudioSourceInterface* source) = 0;

 protected:
  ~PeerConnectionFactoryInterface() override = default;
};

}  // namespace webrtc

#endif  // API_PEER_CONNECTION_INTERFACE_H_
