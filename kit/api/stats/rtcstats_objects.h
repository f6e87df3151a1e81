#ifndef API_STATS_RTCSTATS_OBJECTS_H_
#define API_STATS_RTCSTATS_OBJECTS_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "api/stats/rtc_stats.h"

// The statistics objects a peer connection reports. Member order matters to
// readers that match names by prefix: no member comes before a longer name
// it is a prefix of (trackId before trackIdentifier would shadow it).
namespace webrtc {

// "track": one per sender track and one per receiver track.
class RTCMediaStreamTrackStats final : public RTCStats {
 public:
  static constexpr char kType[] = "track";
  RTCMediaStreamTrackStats(const std::string& id,
                           int64_t timestamp_us,
                           const char* kind);
  const char* type() const override { return kType; }
  std::unique_ptr<RTCStats> copy() const override;
  std::vector<const RTCStatsMemberInterface*> Members() const override;

  RTCStatsMember<std::string> track_identifier{"trackIdentifier"};
  RTCStatsMember<bool> remote_source{"remoteSource"};
  RTCStatsMember<bool> ended{"ended"};
  RTCStatsMember<std::string> kind{"kind"};
  // Video.
  RTCStatsMember<uint32_t> frame_width{"frameWidth"};
  RTCStatsMember<uint32_t> frame_height{"frameHeight"};
  RTCStatsMember<uint32_t> frames_sent{"framesSent"};
  RTCStatsMember<uint32_t> frames_received{"framesReceived"};
  RTCStatsMember<uint32_t> frames_decoded{"framesDecoded"};
  RTCStatsMember<double> total_frames_duration{"totalFramesDuration"};
  RTCStatsMember<double> total_freezes_duration{"totalFreezesDuration"};
  // Audio.
  RTCStatsMember<double> audio_level{"audioLevel"};
  RTCStatsMember<uint64_t> total_samples_received{"totalSamplesReceived"};
  RTCStatsMember<uint64_t> concealed_samples{"concealedSamples"};
  RTCStatsMember<uint64_t> silent_concealed_samples{"silentConcealedSamples"};
  RTCStatsMember<uint64_t> concealment_events{"concealmentEvents"};
  RTCStatsMember<uint64_t> audio_redundant_count{"audioRedundantCount"};
  // Both.
  RTCStatsMember<double> jitter_buffer_delay{"jitterBufferDelay"};
  RTCStatsMember<uint64_t> jitter_buffer_emitted_count{
      "jitterBufferEmittedCount"};
};

// Members both RTP stream directions carry.
class RTCRTPStreamStats : public RTCStats {
 public:
  RTCRTPStreamStats(const std::string& id, int64_t timestamp_us);

  RTCStatsMember<uint32_t> ssrc{"ssrc"};
  RTCStatsMember<std::string> track_id{"trackId"};
  RTCStatsMember<std::string> transport_id{"transportId"};
  RTCStatsMember<std::string> codec_id{"codecId"};
  RTCStatsMember<std::string> media_type{"mediaType"};
  RTCStatsMember<std::string> kind{"kind"};
  RTCStatsMember<uint32_t> nack_count{"nackCount"};
  RTCStatsMember<uint32_t> fir_count{"firCount"};
  RTCStatsMember<uint32_t> pli_count{"pliCount"};
  RTCStatsMember<double> fraction_lost{"fractionLost"};

 protected:
  void AppendMembers(std::vector<const RTCStatsMemberInterface*>* out) const;
};

// "outbound-rtp": one per primary SSRC (one per simulcast layer).
class RTCOutboundRTPStreamStats final : public RTCRTPStreamStats {
 public:
  static constexpr char kType[] = "outbound-rtp";
  RTCOutboundRTPStreamStats(const std::string& id, int64_t timestamp_us);
  const char* type() const override { return kType; }
  std::unique_ptr<RTCStats> copy() const override;
  std::vector<const RTCStatsMemberInterface*> Members() const override;

  RTCStatsMember<uint32_t> packets_sent{"packetsSent"};
  RTCStatsMember<uint64_t> bytes_sent{"bytesSent"};
  RTCStatsMember<int32_t> packets_lost{"packetsLost"};
  RTCStatsMember<double> goog_rtt{"googRtt"};
  RTCStatsMember<uint32_t> frames_encoded{"framesEncoded"};
  RTCStatsMember<uint64_t> qp_sum{"qpSum"};
  RTCStatsMember<uint32_t> frame_width{"frameWidth"};
  RTCStatsMember<uint32_t> frame_height{"frameHeight"};
  RTCStatsMember<uint32_t> frames_sent{"framesSent"};
  RTCStatsMember<std::string> encoder_name{"encoderName"};
  RTCStatsMember<double> input_frames_per_second{"inputFramesPerSecond"};
  RTCStatsMember<uint32_t> drop_frames_by_capture{"dropFramesByCapture"};
  RTCStatsMember<uint32_t> drop_frames_by_encoder{"dropFramesByEncoder"};
  RTCStatsMember<uint32_t> drop_frames_by_rate_limiter{
      "dropFramesByRateLimiter"};
  // Only set when above 0.
  RTCStatsMember<double> encode_avg_time{"encodeAvgTime"};
  RTCStatsMember<uint32_t> fec_packets_sent{"fecPacketsSent"};
  // Sender reports sent for the stream (kit member).
  RTCStatsMember<uint32_t> reports_sent{"reportsSent"};
  RTCStatsMember<uint64_t> retransmitted_packets_sent{
      "retransmittedPacketsSent"};
  RTCStatsMember<uint64_t> retransmitted_bytes_sent{"retransmittedBytesSent"};
  // The "remote-inbound-rtp" object of the stream, once the far end
  // reported on it.
  RTCStatsMember<std::string> remote_id{"remoteId"};
};

// "inbound-rtp": one per received primary SSRC.
class RTCInboundRTPStreamStats final : public RTCRTPStreamStats {
 public:
  static constexpr char kType[] = "inbound-rtp";
  RTCInboundRTPStreamStats(const std::string& id, int64_t timestamp_us);
  const char* type() const override { return kType; }
  std::unique_ptr<RTCStats> copy() const override;
  std::vector<const RTCStatsMemberInterface*> Members() const override;

  RTCStatsMember<uint32_t> packets_received{"packetsReceived"};
  RTCStatsMember<uint64_t> bytes_received{"bytesReceived"};
  RTCStatsMember<int32_t> packets_lost{"packetsLost"};
  RTCStatsMember<double> jitter{"jitter"};
  RTCStatsMember<uint32_t> frames_decoded{"framesDecoded"};
  RTCStatsMember<std::string> decoder_name{"decoderName"};
  RTCStatsMember<uint32_t> fec_packets_received{"fecPacketsReceived"};
  RTCStatsMember<double> decode_cost_time{"decodeCostTime"};
  RTCStatsMember<uint32_t> frames_dropped{"framesDropped"};
  RTCStatsMember<uint32_t> freeze_count{"freezeCount"};
  // Seconds.
  RTCStatsMember<double> total_freezes_duration{"totalFreezesDuration"};
  // Seconds, summed over the frames (or audio samples) that left the
  // jitter buffer.
  RTCStatsMember<double> jitter_buffer_delay{"jitterBufferDelay"};
  RTCStatsMember<uint64_t> jitter_buffer_emitted_count{
      "jitterBufferEmittedCount"};
  // The "remote-outbound-rtp" object of the stream, once its sender
  // reported on it.
  RTCStatsMember<std::string> remote_id{"remoteId"};
};

// "remote-inbound-rtp": the far end's view of one of our streams, from its
// latest report block about it.
class RTCRemoteInboundRtpStreamStats final : public RTCStats {
 public:
  static constexpr char kType[] = "remote-inbound-rtp";
  RTCRemoteInboundRtpStreamStats(const std::string& id, int64_t timestamp_us);
  const char* type() const override { return kType; }
  std::unique_ptr<RTCStats> copy() const override;
  std::vector<const RTCStatsMemberInterface*> Members() const override;

  RTCStatsMember<uint32_t> ssrc{"ssrc"};
  RTCStatsMember<std::string> kind{"kind"};
  RTCStatsMember<std::string> transport_id{"transportId"};
  // The "outbound-rtp" object of the stream.
  RTCStatsMember<std::string> local_id{"localId"};
  RTCStatsMember<int32_t> packets_lost{"packetsLost"};
  RTCStatsMember<double> fraction_lost{"fractionLost"};
  // Seconds.
  RTCStatsMember<double> jitter{"jitter"};
  RTCStatsMember<double> round_trip_time{"roundTripTime"};
  RTCStatsMember<double> total_round_trip_time{"totalRoundTripTime"};
  RTCStatsMember<uint64_t> round_trip_time_measurements{
      "roundTripTimeMeasurements"};
  RTCStatsMember<uint64_t> reports_received{"reportsReceived"};
};

// "remote-outbound-rtp": the far end's view of a stream it sends us, from
// its latest sender report, with the round trip measured from our receiver
// reference times (RFC 3611 XR): what a receive-only side has as its
// round-trip time.
class RTCRemoteOutboundRtpStreamStats final : public RTCStats {
 public:
  static constexpr char kType[] = "remote-outbound-rtp";
  RTCRemoteOutboundRtpStreamStats(const std::string& id, int64_t timestamp_us);
  const char* type() const override { return kType; }
  std::unique_ptr<RTCStats> copy() const override;
  std::vector<const RTCStatsMemberInterface*> Members() const override;

  RTCStatsMember<uint32_t> ssrc{"ssrc"};
  RTCStatsMember<std::string> kind{"kind"};
  RTCStatsMember<std::string> transport_id{"transportId"};
  // The "inbound-rtp" object of the stream.
  RTCStatsMember<std::string> local_id{"localId"};
  // The sender's clock when it sent the report, ms since 1970.
  RTCStatsMember<double> remote_timestamp{"remoteTimestamp"};
  RTCStatsMember<uint64_t> reports_sent{"reportsSent"};
  RTCStatsMember<uint64_t> packets_sent{"packetsSent"};
  RTCStatsMember<uint64_t> bytes_sent{"bytesSent"};
  // Seconds; set once a round trip was measured.
  RTCStatsMember<double> round_trip_time{"roundTripTime"};
  RTCStatsMember<double> total_round_trip_time{"totalRoundTripTime"};
  RTCStatsMember<uint64_t> round_trip_time_measurements{
      "roundTripTimeMeasurements"};
};

// "candidate-pair": the selected pair of the transport.
class RTCIceCandidatePairStats final : public RTCStats {
 public:
  static constexpr char kType[] = "candidate-pair";
  RTCIceCandidatePairStats(const std::string& id, int64_t timestamp_us);
  const char* type() const override { return kType; }
  std::unique_ptr<RTCStats> copy() const override;
  std::vector<const RTCStatsMemberInterface*> Members() const override;

  RTCStatsMember<std::string> transport_id{"transportId"};
  RTCStatsMember<std::string> local_candidate_id{"localCandidateId"};
  RTCStatsMember<std::string> remote_candidate_id{"remoteCandidateId"};
  RTCStatsMember<std::string> state{"state"};
  RTCStatsMember<bool> nominated{"nominated"};
  RTCStatsMember<bool> writable{"writable"};
  RTCStatsMember<uint64_t> bytes_sent{"bytesSent"};
  RTCStatsMember<uint64_t> bytes_received{"bytesReceived"};
  RTCStatsMember<double> current_round_trip_time{"currentRoundTripTime"};
  RTCStatsMember<double> available_outgoing_bitrate{"availableOutgoingBitrate"};
};

// "transport": the BUNDLE transport's ICE and DTLS state and counters.
class RTCTransportStats final : public RTCStats {
 public:
  static constexpr char kType[] = "transport";
  RTCTransportStats(const std::string& id, int64_t timestamp_us);
  const char* type() const override { return kType; }
  std::unique_ptr<RTCStats> copy() const override;
  std::vector<const RTCStatsMemberInterface*> Members() const override;

  RTCStatsMember<uint64_t> bytes_sent{"bytesSent"};
  RTCStatsMember<uint64_t> bytes_received{"bytesReceived"};
  RTCStatsMember<std::string> dtls_state{"dtlsState"};
  RTCStatsMember<std::string> selected_candidate_pair_id{
      "selectedCandidatePairId"};
  RTCStatsMember<std::string> srtp_cipher{"srtpCipher"};
  RTCStatsMember<std::string> dtls_cipher{"dtlsCipher"};
  // Packets the network brought that were dropped (kit member).
  RTCStatsMember<uint64_t> packets_discarded{"packetsDiscarded"};
};

}  // namespace webrtc

#endif  // API_STATS_RTCSTATS_OBJECTS_H_
