#ifndef PC_PEER_CONNECTION_H_
#define PC_PEER_CONNECTION_H_

#include <stdint.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "api/call/transport.h"
#include "api/peer_connection_interface.h"
#include "call/rtp_demuxer.h"
#include "modules/rtp_rtcp/include/receive_statistics.h"
#include "modules/rtp_rtcp/source/rtcp_transceiver.h"
#include "pc/dtls_srtp_transport.h"
#include "pc/media_path.h"
#include "pc/media_session.h"
#include "pc/rtp_receiver.h"
#include "pc/rtp_sender.h"
#include "rtc_base/thread.h"

namespace webrtc {

class StreamObserver;

// Packet and feedback counts of one SSRC, for the statistics.
struct RtpStreamCounters {
  uint64_t packets = 0;
  uint64_t bytes = 0;
  uint32_t nack_count = 0;
  uint32_t pli_count = 0;
  uint32_t fir_count = 0;
  // From the latest report block about the stream.
  bool has_report = false;
  uint8_t fraction_lost = 0;
  int32_t packets_lost = 0;
  uint32_t jitter = 0;  // in RTP clock units
  int64_t rtt_ms = -1;
  // Over all report blocks about the stream.
  uint64_t reports_received = 0;
  int64_t total_rtt_ms = 0;
  uint64_t rtt_measurements = 0;
  int clock_rate = 90000;
};

// A Plan B peer connection over one BUNDLE DTLS-SRTP transport. Lives on the
// factory's signalling thread: every interface call is carried out there
// (the caller blocks), and every observer runs there, after the call that
// caused it. After Close no observer is called again. The factory (and its
// signalling thread) outlives its connections.
class PeerConnection : public PeerConnectionInterface {
 public:
  // Null when the transport cannot be set up.
  static rtc::scoped_refptr<PeerConnection> Create(
      rtc::Thread* signaling_thread,
      const cricket::MediaCapabilities& capabilities,
      const RTCConfiguration& configuration,
      PeerConnectionObserver* observer);

  bool AddStream(MediaStreamInterface* stream) override;
  void RemoveStream(MediaStreamInterface* stream) override;
  std::vector<rtc::scoped_refptr<RtpSenderInterface>> GetSenders()
      const override;
  std::vector<rtc::scoped_refptr<RtpReceiverInterface>> GetReceivers()
      const override;
  void GetStats(RTCStatsCollectorCallback* callback) override;
  void CreateOffer(CreateSessionDescriptionObserver* observer,
                   const RTCOfferAnswerOptions& options) override;
  void CreateAnswer(CreateSessionDescriptionObserver* observer,
                    const RTCOfferAnswerOptions& options) override;
  void SetLocalDescription(SetSessionDescriptionObserver* observer,
                           SessionDescriptionInterface* desc) override;
  void SetRemoteDescription(SetSessionDescriptionObserver* observer,
                            SessionDescriptionInterface* desc) override;
  std::unique_ptr<SessionDescriptionInterface> local_description_copy()
      const override;
  std::unique_ptr<SessionDescriptionInterface> remote_description_copy()
      const override;
  SignalingState signaling_state() override;
  IceConnectionState ice_connection_state() override;
  IceGatheringState ice_gathering_state() override;
  void Close() override;

  // The media path. Sending is thread-safe; received RTP goes to the
  // demultiplexer's sinks on the transport's receive thread, RTCP to the
  // callback set (before any description is applied).
  bool SendRtpPacket(rtc::ArrayView<const uint8_t> packet);
  bool SendRtcpPacket(rtc::ArrayView<const uint8_t> packet);
  // The same, for RTP/RTCP modules; lives as long as the connection.
  Transport* media_transport() { return &media_transport_; }
  RtpDemuxer* rtp_demuxer() { return &demuxer_; }
  void SetRtcpPacketCallback(
      std::function<void(rtc::ArrayView<const uint8_t>)> callback);
  // Tests: outgoing RTP packets for which `lose` says true are counted as
  // sent and never reach the network. Called on the pacer's thread.
  void SetRtpLossForTesting(
      std::function<bool(rtc::ArrayView<const uint8_t>)> lose);
  TransportCounters transport_counters() const {
    return transport_->counters();
  }

  // The media engines' parts; without them no media stream is built.
  // Called once, before any description is applied.
  void AttachMedia(const MediaPath::Dependencies& media);

  // A local stream's tracks changed (the stream observer, any thread).
  void OnStreamChanged(MediaStreamInterface* stream);

 protected:
  PeerConnection(rtc::Thread* signaling_thread,
                 const cricket::MediaCapabilities& capabilities,
                 const RTCConfiguration& configuration,
                 PeerConnectionObserver* observer,
                 rtc::scoped_refptr<rtc::RTCCertificate> certificate);
  ~PeerConnection() override;

 private:
  struct RemoteTrackChanges {
    std::vector<rtc::scoped_refptr<RtpReceiver>> added;
    std::vector<rtc::scoped_refptr<RtpReceiver>> removed;
  };

  template <typename Functor>
  void RunOnSignalingThread(Functor&& functor) const;
  // Posts `task` to run later on the signalling thread unless closed.
  void PostUnlessClosed(std::function<void()> task);

  bool DoAddStream(MediaStreamInterface* stream);
  void DoRemoveStream(MediaStreamInterface* stream);
  void SyncSenders();
  cricket::MediaSessionOptions BuildSessionOptions(
      const RTCOfferAnswerOptions& options) const;
  void DoCreateDescription(
      rtc::scoped_refptr<CreateSessionDescriptionObserver> observer,
      const RTCOfferAnswerOptions& options,
      bool offer);
  RTCError CheckDescriptionFits(const SessionDescriptionInterface& desc,
                                bool local) const;
  RTCError ApplyLocalDescription(
      std::unique_ptr<SessionDescriptionInterface> desc);
  RTCError ApplyRemoteDescription(
      std::unique_ptr<SessionDescriptionInterface> desc,
      RemoteTrackChanges* changes);
  RTCError StartTransportIfNeeded(SdpType local_type);
  void AddLocalCandidates(SessionDescriptionInterface* desc);
  RTCError ApplyLocalIceParameters(const cricket::SessionDescription& desc,
                                   const cricket::SessionDescription* answer);
  // The answer of the latest negotiation, local or remote; null before one.
  const cricket::SessionDescription* NegotiatedAnswer() const;
  RTCError MaybeConnectTransport();
  void UpdateSenderSsrcs(const cricket::SessionDescription& desc);
  // Builds the media streams once an offer and its answer are applied.
  void UpdateMediaPath();
  // Once SRTP is up, the send streams take media (signalling thread).
  void MaybeStartMedia();
  // Receivers for the tracks of `desc`, leaving out sections `answer` (when
  // given) rejects.
  void UpdateReceivers(const cricket::SessionDescription& desc,
                       const cricket::SessionDescription* answer,
                       RemoteTrackChanges* changes);
  rtc::scoped_refptr<MediaStreamInterface> RemoteStream(const std::string& id);
  rtc::scoped_refptr<const RTCStatsReport> BuildStatsReport() const;
  // Tells the observer of the closed state unless the connection is being
  // destroyed (its observer may be gone by then).
  void DoClose(bool notify);

  // Transport thread callbacks.
  void OnTransportState(cricket::IceTransportState ice,
                        cricket::DtlsTransportState dtls);
  void OnRtpReceived(rtc::ArrayView<const uint8_t> packet, int64_t arrival_us);
  void OnRtcpReceived(rtc::ArrayView<const uint8_t> packet, int64_t arrival_us);
  void StartRtcpTimer();
  void ReportStates(IceConnectionState ice_state,
                    PeerConnectionState connection_state);

  rtc::Thread* const signaling_thread_;
  const RTCConfiguration configuration_;
  PeerConnectionObserver* const observer_;
  const rtc::scoped_refptr<rtc::RTCCertificate> certificate_;
  cricket::MediaSessionDescriptionFactory session_factory_;
  const std::unique_ptr<DtlsSrtpTransport> transport_;
  RtpDemuxer demuxer_;

  class MediaTransport : public Transport {
   public:
    explicit MediaTransport(PeerConnection* connection)
        : connection_(connection) {}
    bool SendRtp(const uint8_t* packet,
                 size_t length,
                 const PacketOptions& options) override {
      return connection_->SendRtpPacket(
          rtc::ArrayView<const uint8_t>(packet, length));
    }
    bool SendRtcp(const uint8_t* packet, size_t length) override {
      return connection_->SendRtcpPacket(
          rtc::ArrayView<const uint8_t>(packet, length));
    }

   private:
    PeerConnection* const connection_;
  };
  MediaTransport media_transport_{this};

  // Signalling thread only.
  std::vector<std::pair<rtc::scoped_refptr<MediaStreamInterface>,
                        std::unique_ptr<StreamObserver>>>
      local_streams_;
  std::vector<rtc::scoped_refptr<RtpSender>> senders_;
  std::vector<rtc::scoped_refptr<RtpReceiver>> receivers_;
  std::map<std::string, rtc::scoped_refptr<MediaStreamInterface>>
      remote_streams_;
  std::unique_ptr<SessionDescriptionInterface> local_description_;
  std::unique_ptr<SessionDescriptionInterface> remote_description_;
  SignalingState signaling_state_ = kStable;
  bool transport_started_ = false;
  std::string applied_local_ufrag_;
  std::string applied_remote_ufrag_;
  const uint64_t session_id_;
  uint64_t session_version_ = 1;
  IceConnectionState reported_ice_state_ = kIceConnectionNew;
  PeerConnectionState reported_connection_state_ = PeerConnectionState::kNew;
  std::atomic<bool> closed_{false};
  // Tasks posted from transport threads hold the weak side: once the
  // connection has closed on the signalling thread they find nothing.
  std::shared_ptr<int> alive_;
  const std::weak_ptr<int> weak_alive_;
  std::atomic<uint64_t> malformed_rtp_{0};

  mutable std::mutex media_mutex_;
  std::function<void(rtc::ArrayView<const uint8_t>)> rtcp_callback_;
  std::function<bool(rtc::ArrayView<const uint8_t>)> rtp_loss_for_testing_;
  std::map<uint32_t, RtpStreamCounters> sent_streams_;
  // What the descriptions say of each SSRC.
  struct LocalSsrc {
    RtcpMediaKind kind = RtcpMediaKind::kVideo;
    int clock_rate = 90000;
    // A media SSRC, not RTX or FEC: it has sender reports of its own.
    bool primary = true;
  };
  std::map<uint32_t, LocalSsrc> local_ssrcs_;
  std::map<uint32_t, int> remote_clock_rates_;
  const std::unique_ptr<ReceiveStatistics> receive_statistics_;
  // The far end's latest estimate of what it can receive; 0 while none.
  int64_t remote_estimate_bps_ = 0;

  // The far end's feedback about our streams, for the statistics.
  class FeedbackCounter : public RtcpFeedbackObserver {
   public:
    explicit FeedbackCounter(PeerConnection* connection)
        : connection_(connection) {}
    void OnNack(uint32_t media_ssrc,
                const std::vector<uint16_t>& sequence_numbers) override;
    void OnKeyFrameRequest(uint32_t media_ssrc, bool fir) override;
    void OnReportBlock(uint32_t media_ssrc,
                       const rtcp::ReportBlock& block,
                       int64_t rtt_ms) override;
    void OnRemb(int64_t bitrate_bps,
                const std::vector<uint32_t>& ssrcs) override;
    void OnReceiverRtt(int64_t rtt_ms) override;

   private:
    RtpStreamCounters* Find(uint32_t ssrc);
    PeerConnection* const connection_;
  };
  FeedbackCounter feedback_counter_{this};
  // Reports about what we receive and send, once a second.
  std::unique_ptr<RtcpTransceiver> rtcp_;
  bool rtcp_timer_started_ = false;
  // Set before the transport starts, reset after it stopped: its
  // feedback callbacks read it without a lock.
  std::unique_ptr<MediaPath> media_path_;
};

}  // namespace webrtc

#endif  // PC_PEER_CONNECTION_H_
