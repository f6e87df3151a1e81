/*
 * Implements the constructors, copies and member lists of the concrete statistics objects.
 * Members() is the link to the generic code: RTCStats::ToJson sees only what it returns, in that
 * order. Inbound and outbound streams build their list from a shared part followed by their own,
 * while the other classes name all their members directly. Apart from a track's kind, members
 * start out undefined and are left for the creator of the object to assign.
 */
#include "api/stats/rtcstats_objects.h"

namespace webrtc {

RTCMediaStreamTrackStats::RTCMediaStreamTrackStats(const std::string& id,
                                                   int64_t timestamp_us,
                                                   const char* kind)
    : RTCStats(id, timestamp_us) {
  // The parameter hides the member of the same name, so this-> is needed to reach the member. The
  // text becomes a std::string, so a null kind is not allowed.
  this->kind = kind;
}

std::unique_ptr<RTCStats> RTCMediaStreamTrackStats::copy() const {
  // The copy keeps the id and timestamp and has its own values, so later assignments to one object
  // do not show in the other. Its Members() point into the copy, not into this object.
  return std::make_unique<RTCMediaStreamTrackStats>(*this);
}

std::vector<const RTCStatsMemberInterface*> RTCMediaStreamTrackStats::Members()
    const {
  // These pointers lead into this object and must not be used after it is gone. A member added to
  // the class has to be added here too, or it will be missing from the JSON without any error.
  // Audio and video members are both listed whatever the kind is; those not assigned stay
  // undefined and are skipped on output.
  return {&track_identifier,
          &remote_source,
          &ended,
          &kind,
          &frame_width,
          &frame_height,
          &frames_sent,
          &frames_received,
          &frames_decoded,
          &total_frames_duration,
          &total_freezes_duration,
          &audio_level,
          &total_samples_received,
          &concealed_samples,
          &silent_concealed_samples,
          &concealment_events,
          &audio_redundant_count,
          &jitter_buffer_delay,
          &jitter_buffer_emitted_count};
}

RTCRTPStreamStats::RTCRTPStreamStats(const std::string& id,
                                     int64_t timestamp_us)
    : RTCStats(id, timestamp_us) {}

// Adds to the end of the list without clearing it, so the caller decides where the shared members
// stand.
void RTCRTPStreamStats::AppendMembers(
    std::vector<const RTCStatsMemberInterface*>* out) const {
  out->insert(out->end(),
              {&ssrc, &track_id, &transport_id, &codec_id, &media_type, &kind,
               &nack_count, &fir_count, &pli_count, &fraction_lost});
}

RTCOutboundRTPStreamStats::RTCOutboundRTPStreamStats(const std::string& id,
                                                     int64_t timestamp_us)
    : RTCRTPStreamStats(id, timestamp_us) {}

std::unique_ptr<RTCStats> RTCOutboundRTPStreamStats::copy() const {
  // Each class has to name its own type here. The class is final, so *this is the whole object and
  // nothing of it is cut off by the copy.
  return std::make_unique<RTCOutboundRTPStreamStats>(*this);
}

std::vector<const RTCStatsMemberInterface*> RTCOutboundRTPStreamStats::Members()
    const {
  std::vector<const RTCStatsMemberInterface*> out;
  // Called on the empty list, so the ten shared members come first and packetsSent is the
  // eleventh. Leaving this call out would drop ssrc, kind and the other shared members from the
  // output.
  AppendMembers(&out);
  out.insert(out.end(), {&packets_sent,
                         &bytes_sent,
                         &packets_lost,
                         &goog_rtt,
                         &frames_encoded,
                         &qp_sum,
                         &frame_width,
                         &frame_height,
                         &frames_sent,
                         &encoder_name,
                         &input_frames_per_second,
                         &drop_frames_by_capture,
                         &drop_frames_by_encoder,
                         &drop_frames_by_rate_limiter,
                         &encode_avg_time,
                         &fec_packets_sent,
                         &reports_sent,
                         &retransmitted_packets_sent,
                         &retransmitted_bytes_sent,
                         &remote_id});
  return out;
}

RTCInboundRTPStreamStats::RTCInboundRTPStreamStats(const std::string& id,
                                                   int64_t timestamp_us)
    : RTCRTPStreamStats(id, timestamp_us) {}

std::unique_ptr<RTCStats> RTCInboundRTPStreamStats::copy() const {
  return std::make_unique<RTCInboundRTPStreamStats>(*this);
}

std::vector<const RTCStatsMemberInterface*> RTCInboundRTPStreamStats::Members()
    const {
  std::vector<const RTCStatsMemberInterface*> out;
  // Same pattern as the outbound stream: ssrc to fractionLost first, then the members that only
  // the receiving side has.
  AppendMembers(&out);
  out.insert(
      out.end(),
      {&packets_received, &bytes_received, &packets_lost, &jitter,
       &frames_decoded, &decoder_name, &fec_packets_received, &decode_cost_time,
       &frames_dropped, &freeze_count, &total_freezes_duration,
       &jitter_buffer_delay, &jitter_buffer_emitted_count, &remote_id});
  return out;
}

RTCRemoteInboundRtpStreamStats::RTCRemoteInboundRtpStreamStats(
    const std::string& id,
    int64_t timestamp_us)
    : RTCStats(id, timestamp_us) {}

std::unique_ptr<RTCStats> RTCRemoteInboundRtpStreamStats::copy() const {
  return std::make_unique<RTCRemoteInboundRtpStreamStats>(*this);
}

std::vector<const RTCStatsMemberInterface*>
RTCRemoteInboundRtpStreamStats::Members() const {
  // This class derives from RTCStats directly, so ssrc, kind and transport_id are its own members
  // and have to be listed here; there is no AppendMembers to supply them.
  return {&ssrc,
          &kind,
          &transport_id,
          &local_id,
          &packets_lost,
          &fraction_lost,
          &jitter,
          &round_trip_time,
          &total_round_trip_time,
          &round_trip_time_measurements,
          &reports_received};
}

RTCRemoteOutboundRtpStreamStats::RTCRemoteOutboundRtpStreamStats(
    const std::string& id,
    int64_t timestamp_us)
    : RTCStats(id, timestamp_us) {}

std::unique_ptr<RTCStats> RTCRemoteOutboundRtpStreamStats::copy() const {
  return std::make_unique<RTCRemoteOutboundRtpStreamStats>(*this);
}

std::vector<const RTCStatsMemberInterface*>
RTCRemoteOutboundRtpStreamStats::Members() const {
  // remote_timestamp is an ordinary member and is written as remoteTimestamp, next to the
  // timestamp that ToJson writes for the object itself.
  return {&ssrc,
          &kind,
          &transport_id,
          &local_id,
          &remote_timestamp,
          &reports_sent,
          &packets_sent,
          &bytes_sent,
          &round_trip_time,
          &total_round_trip_time,
          &round_trip_time_measurements};
}

RTCIceCandidatePairStats::RTCIceCandidatePairStats(const std::string& id,
                                                   int64_t timestamp_us)
    : RTCStats(id, timestamp_us) {}

std::unique_ptr<RTCStats> RTCIceCandidatePairStats::copy() const {
  return std::make_unique<RTCIceCandidatePairStats>(*this);
}

std::vector<const RTCStatsMemberInterface*> RTCIceCandidatePairStats::Members()
    const {
  // A flag assigned false is still defined: nominated set to false is written as
  // "nominated":false, while one never assigned does not appear at all.
  return {&transport_id,
          &local_candidate_id,
          &remote_candidate_id,
          &state,
          &nominated,
          &writable,
          &bytes_sent,
          &bytes_received,
          &current_round_trip_time,
          &available_outgoing_bitrate};
}

RTCTransportStats::RTCTransportStats(const std::string& id,
                                     int64_t timestamp_us)
    : RTCStats(id, timestamp_us) {}

std::unique_ptr<RTCStats> RTCTransportStats::copy() const {
  return std::make_unique<RTCTransportStats>(*this);
}

std::vector<const RTCStatsMemberInterface*> RTCTransportStats::Members() const {
  // The order runs row by row, so bytesSent is followed by bytesReceived and then dtlsState.
  return {&bytes_sent,       &bytes_received,
          &dtls_state,       &selected_candidate_pair_id,
          &srtp_cipher,      &dtls_cipher,
          &packets_discarded};
}

}  // namespace webrtc
