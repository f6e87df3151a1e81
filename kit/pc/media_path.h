#ifndef PC_MEDIA_PATH_H_
#define PC_MEDIA_PATH_H_

#include <stdint.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "api/audio_codecs/audio_decoder_factory.h"
#include "api/audio_codecs/audio_encoder_factory.h"
#include "api/call/transport.h"
#include "api/stats/rtcstats_objects.h"
#include "api/video_codecs/video_decoder_factory.h"
#include "api/video_codecs/video_encoder_factory.h"
#include "call/audio_receive_stream.h"
#include "call/audio_send_stream.h"
#include "call/audio_state.h"
#include "call/rsfec_receive_stream.h"
#include "call/rtp_demuxer.h"
#include "call/video_receive_stream.h"
#include "call/video_send_stream.h"
#include "modules/bitrate_controller/send_side_bandwidth_estimation.h"
#include "modules/pacing/paced_sender.h"
#include "modules/remote_bitrate_estimator/remote_bitrate_estimator_abs_send_time.h"
#include "modules/rtp_rtcp/include/recovered_packet_receiver.h"
#include "modules/rtp_rtcp/include/rtp_rtcp_defines.h"
#include "pc/rtp_receiver.h"
#include "pc/rtp_sender.h"
#include "pc/session_description.h"

namespace webrtc {

class RtcpTransceiver;

// The media streams of one connection, built from its applied
// descriptions: a send stream per local track (what the far end accepts),
// a receive stream per remote primary SSRC (what we offered to accept),
// the pacer they share, and the send-side estimate spread over them. A
// kind of stream is only built when the factory has its engine parts.
// Send streams take no media until the transport can protect it, so that
// the first frame sent is a key frame the far end can use; a send stream
// rebuilt on its SSRCs (a new codec or payload type) goes on with their
// sequence numbers and timestamps. Update and OnTransportReady run on the
// signalling thread; feedback and packets come from the transport's
// threads.
class MediaPath : public RecoveredPacketReceiver {
 public:
  struct Dependencies {
    VideoEncoderFactory* video_encoder_factory = nullptr;
    VideoDecoderFactory* video_decoder_factory = nullptr;
    rtc::scoped_refptr<AudioEncoderFactory> audio_encoder_factory;
    rtc::scoped_refptr<AudioDecoderFactory> audio_decoder_factory;
    rtc::scoped_refptr<AudioState> audio_state;
    // The encoders may give way when the CPU cannot keep up; without it
    // their sources are never degraded.
    bool enable_cpu_overuse_detection = true;
    // The "rsfec-01" payload type of the connection's own codecs, taken
    // for receiving until a description says otherwise; -1: none.
    int recv_rsfec_payload_type = -1;
  };

  // The pointers must outlive the media path; |receive_statistics| may be
  // null.
  MediaPath(const Dependencies& dependencies,
            Transport* transport,
            RtpDemuxer* demuxer,
            RtcpTransceiver* rtcp,
            ReceiveStatistics* receive_statistics = nullptr);
  // Stops every stream: no packet is sent or delivered after it returns.
  ~MediaPath() override;
  MediaPath(const MediaPath&) = delete;
  MediaPath& operator=(const MediaPath&) = delete;

  // Brings the streams in line with the applied descriptions: running
  // streams that are no longer wanted as they run go first, then the
  // missing ones are built; a stream wanted as it runs keeps running.
  void Update(const cricket::SessionDescription& local,
              const cricket::SessionDescription& remote,
              const std::vector<rtc::scoped_refptr<RtpSender>>& senders,
              const std::vector<rtc::scoped_refptr<RtpReceiver>>& receivers);

  // SRTP is up: the send streams take their tracks' media from now on.
  void OnTransportReady();

  // The far end's feedback about our SSRCs.
  void OnNack(uint32_t ssrc, const std::vector<uint16_t>& sequence_numbers);
  void OnKeyFrameRequest(uint32_t ssrc);
  void OnReportBlock(uint32_t ssrc, uint8_t fraction_lost, int64_t rtt_ms);
  void OnRemb(int64_t bitrate_bps);
  // The round trip our receiver reports measured (a side that sends
  // nothing has no other).
  void OnReceiverRtt(int64_t rtt_ms);

  // Tells the far end, by REMB, what its video may use; with the periodic
  // RTCP (one thread).
  void MaybeSendRemb();

  // Statistics of the streams behind an SSRC; nothing when none.
  void FillOutboundStats(uint32_t ssrc, RTCOutboundRTPStreamStats* out) const;
  void FillSenderTrackStats(const std::string& track_id,
                            RTCMediaStreamTrackStats* out) const;
  void FillInboundStats(uint32_t ssrc, RTCInboundRTPStreamStats* out) const;
  void FillReceiverTrackStats(uint32_t ssrc,
                              RTCMediaStreamTrackStats* out) const;
  int64_t target_bitrate_bps() const { return estimator_.target_bps(); }

 private:
  // The SEI request of a sender's first encoding.
  struct SeiRequest {
    absl::optional<int> times;
    std::string content;
    std::string uuid;
    bool operator==(const SeiRequest& other) const {
      return times == other.times && content == other.content &&
             uuid == other.uuid;
    }
  };
  // Lets a sender's parameter callback reach the media path while it
  // lives; the destructor waits out a callback in progress.
  struct ParametersLink {
    std::mutex mutex;
    MediaPath* path = nullptr;
  };

  struct SendEntry {
    rtc::scoped_refptr<RtpSender> sender;
    std::unique_ptr<VideoSendStream> video;
    std::unique_ptr<AudioSendStream> audio;
    // What the video stream was last attached to, and how.
    rtc::scoped_refptr<MediaStreamTrackInterface> source_track;
    // The audio stream's capture sink is registered.
    bool capturing = false;
    DegradationPreference degradation_preference =
        DegradationPreference::BALANCED;
    // What the video stream's encoder was last given.
    absl::optional<SeiRequest> sei;
  };
  struct ReceiveEntry {
    rtc::scoped_refptr<RtpReceiver> receiver;
    // Before the video stream, which feeds it and goes first.
    std::unique_ptr<RSfecReceiveStream> rsfec;
    std::unique_ptr<VideoReceiveStream> video;
    std::unique_ptr<AudioReceiveStream> audio;
  };

  // What the applied descriptions ask of a local track: its sender and the
  // stream config of its kind.
  struct WantedSend {
    rtc::scoped_refptr<RtpSender> sender;
    absl::optional<VideoSendStream::Config> video;
    absl::optional<AudioSendStream::Config> audio;
  };
  // What they ask for a remote primary SSRC: its stream in the remote
  // description, its receiver and the local media we offered.
  struct WantedReceive {
    const cricket::StreamParams* stream;
    rtc::scoped_refptr<RtpReceiver> receiver;
    const cricket::MediaContentDescription* local_media;
  };

  // The send streams the descriptions ask for, by SendKey.
  std::map<std::string, WantedSend> WantedSendStreams(
      const cricket::SessionDescription& local,
      const cricket::SessionDescription& remote,
      const std::vector<rtc::scoped_refptr<RtpSender>>& senders) const;
  // The receive streams they ask for, by remote primary SSRC.
  static std::map<uint32_t, WantedReceive> WantedReceiveStreams(
      const cricket::SessionDescription& local,
      const cricket::SessionDescription& remote,
      const std::vector<rtc::scoped_refptr<RtpReceiver>>& receivers);
  // Destroys the running streams that are no longer wanted as they run;
  // what stays running leaves the wanted maps, so that these hold only
  // what is still to be built.
  void DropChangedStreams(bool rsfec_changed,
                          std::map<std::string, WantedSend>* wanted_send,
                          std::map<uint32_t, WantedReceive>* wanted_receive);
  void TakeChangedSendStreamsLocked(
      std::map<std::string, WantedSend>* wanted_send,
      std::vector<SendEntry>* dropped);
  void TakeChangedReceiveStreamsLocked(
      bool rsfec_changed,
      std::map<uint32_t, WantedReceive>* wanted_receive,
      std::vector<ReceiveEntry>* dropped);
  // The streams still wanted, built; those that cannot be built are left
  // out.
  std::map<std::string, SendEntry> BuildSendEntries(
      const std::map<std::string, WantedSend>& wanted_send);
  std::map<uint32_t, ReceiveEntry> BuildReceiveEntries(
      const std::map<uint32_t, WantedReceive>& wanted_receive);
  // Where earlier streams on the config's SSRCs got to.
  void AddRtpStates(VideoSendStream::Config* config) const;
  // New streams; |ready|: the transport is up, so they take media at once.
  // Nothing when the stream cannot be built.
  absl::optional<SendEntry> BuildVideoSendEntry(const std::string& key,
                                                const WantedSend& wanted,
                                                bool ready);
  absl::optional<SendEntry> BuildAudioSendEntry(const WantedSend& wanted,
                                                bool ready);
  absl::optional<ReceiveEntry> BuildReceiveEntry(uint32_t ssrc,
                                                 const WantedReceive& wanted);

  absl::optional<VideoSendStream::Config> VideoSendConfig(
      const cricket::MediaContentDescription& local,
      const cricket::MediaContentDescription& remote,
      const RtpSender& sender) const;
  absl::optional<AudioSendStream::Config> AudioSendConfig(
      const cricket::MediaContentDescription& local,
      const cricket::MediaContentDescription& remote,
      const RtpSender& sender) const;
  // Whether a running stream already sends as `b` asks.
  static bool SameVideoSend(const VideoSendStream::Config& a,
                            const VideoSendStream::Config& b);
  static bool SameAudioSend(const AudioSendStream::Config& a,
                            const AudioSendStream::Config& b);
  std::unique_ptr<VideoReceiveStream> MakeVideoReceiveStream(
      const cricket::MediaContentDescription& local,
      const cricket::StreamParams& stream,
      uint32_t ssrc,
      const RtpReceiver& receiver,
      RSfecReceiveStream* rsfec);
  // The RS-FEC stream that protects a remote SSRC, as negotiated; payload
  // type -1 or no FEC SSRC when there is none.
  RSfecReceiveStream::Config RsfecReceiveConfig(
      const cricket::MediaContentDescription& local,
      const cricket::StreamParams& stream,
      uint32_t ssrc) const;
  // Takes the RS-FEC payload type of the local video codecs; true when it
  // changed.
  bool UpdateRecvRsfecPayloadType(const cricket::SessionDescription& local);
  std::unique_ptr<RSfecReceiveStream> CreateRSfecReceiveStream(
      const RSfecReceiveStream::Config& config);
  void DestroyRSfecReceiveStream(std::unique_ptr<RSfecReceiveStream> stream);
  // RecoveredPacketReceiver: a rebuilt packet goes through the
  // demultiplexer like a received one.
  void OnRecoveredPacket(const uint8_t* packet, size_t length) override;
  std::unique_ptr<AudioReceiveStream> MakeAudioReceiveStream(
      const cricket::MediaContentDescription& local,
      uint32_t ssrc,
      rtc::scoped_refptr<RtpReceiver> receiver) const;
  // Keeps where the entry's SSRCs got to for a stream built on them later.
  void DestroySendEntry(SendEntry* entry);
  void StartCapture(SendEntry* entry);
  // How the encoder of `track` gives way, read at each call: the
  // parameters' explicit choice, else screen content and the
  // maintain-resolution switch keep the resolution.
  DegradationPreference DegradationPreferenceFor(
      const MediaStreamTrackInterface* track,
      const RtpParameters& parameters) const;
  // Hands the track to the entry's video stream with that preference.
  void AttachVideoSource(rtc::scoped_refptr<MediaStreamTrackInterface> track,
                         const RtpParameters& parameters,
                         SendEntry* entry);
  // From the sender's parameter callback, on the caller's thread.
  void OnSenderParameters(const std::string& key,
                          const RtpParameters& parameters);
  // Hands a changed SEI request to the stream's encoder.
  static void ForwardSei(const RtpParameters& parameters, SendEntry* entry);
  void DestroyReceiveEntry(ReceiveEntry* entry);
  void ApplyBitratesLocked();

  const Dependencies dependencies_;
  RtpDemuxer* const demuxer_;
  RtcpTransceiver* const rtcp_;
  ReceiveStatistics* const receive_statistics_;
  SendSideBandwidthEstimation estimator_;
  // The delay of the remote video, for the REMB we send.
  RemoteBitrateEstimatorAbsSendTime remote_estimator_;
  PacedSender pacer_;
  const std::shared_ptr<ParametersLink> parameters_link_;

  // Signalling thread only.
  std::map<uint32_t, RtpState> rtp_states_;
  // What RS-FEC packets of the far end carry; -1: none.
  int recv_rsfec_payload_type_;

  mutable std::mutex mutex_;
  bool transport_ready_ = false;
  // By media type and sender id.
  std::map<std::string, SendEntry> send_streams_;
  // By remote primary SSRC.
  std::map<uint32_t, ReceiveEntry> receive_streams_;
};

}  // namespace webrtc

#endif  // PC_MEDIA_PATH_H_
