/*
 * Runs one Plan B connection over a single DTLS-SRTP transport: it creates and applies offers and
 * answers, derives senders, receivers and SSRC tables from them, and passes RTP and RTCP between
 * the transport, the statistics and the media path. Negotiation state belongs to the signaling
 * thread, which public calls reach by a blocking hop. Packet counters and SSRC tables are shared
 * with the packet paths and sit behind media_mutex_. The first local description starts the
 * transport; the far end's parameters are applied once both descriptions are there. Closing is
 * final, and tasks still queued check for it before they act.
 */
#include "pc/peer_connection.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <set>
#include <utility>

#include "api/candidate.h"
#include "api/jsep_ice_candidate.h"
#include "api/stats/rtcstats_objects.h"
#include "media/base/audio_track.h"
#include "media/base/remote_audio_source.h"
#include "media/base/remote_video_track_source.h"
#include "media/base/video_track.h"
#include "modules/rtp_rtcp/source/byte_io.h"
#include "modules/rtp_rtcp/source/rtcp_packet/common_header.h"
#include "modules/rtp_rtcp/source/rtcp_packet/fir.h"
#include "modules/rtp_rtcp/source/rtcp_packet/nack.h"
#include "modules/rtp_rtcp/source/rtcp_packet/pli.h"
#include "modules/rtp_rtcp/source/rtcp_packet/receiver_report.h"
#include "modules/rtp_rtcp/source/rtcp_packet/sender_report.h"
#include "modules/rtp_rtcp/source/rtp_packet_received.h"
#include "pc/media_stream.h"
#include "rtc_base/logging.h"
#include "rtc_base/random.h"
#include "rtc_base/ref_counted_object.h"
#include "rtc_base/time_utils.h"
#include "system_wrappers/include/clock.h"

namespace webrtc {

// Follows one local stream for its connection (Plan B: the stream's tracks
// are the connection's senders).
class StreamObserver : public ObserverInterface {
 public:
  // Registers on construction and unregisters on destruction, so the subscription lasts as long as
  // the entry in local_streams_. Both pointers are raw: the entry holds a reference to the stream
  // beside this observer, and DoClose clears the entries before the connection goes.
  StreamObserver(MediaStreamInterface* stream, PeerConnection* connection)
      : stream_(stream), connection_(connection) {
    stream_->RegisterObserver(this);
  }
  ~StreamObserver() override { stream_->UnregisterObserver(this); }
  // Runs on the thread that changed the stream; OnStreamChanged makes the hop to the signaling
  // thread.
  void OnChanged() override { connection_->OnStreamChanged(stream_); }

 private:
  MediaStreamInterface* const stream_;
  PeerConnection* const connection_;
};

namespace {

// Converts a parsed candidate into the transport's form. The one value changed is the protocol,
// put in lower case so that "UDP" and "udp" compare alike.
cricket::IceCandidateAddress ToIceAddress(const cricket::Candidate& candidate) {
  cricket::IceCandidateAddress address;
  address.foundation = candidate.foundation();
  address.protocol = candidate.protocol();
  std::transform(address.protocol.begin(), address.protocol.end(),
                 address.protocol.begin(), ::tolower);
  address.address = candidate.ip();
  address.port = candidate.port();
  address.priority = candidate.priority();
  address.type = candidate.type();
  address.tcptype = candidate.tcptype();
  return address;
}

// The sections that share the connection's one transport, as `desc` names
// them: its BUNDLE group's members in use, or without a group the first
// section in use (an answer rejects the others).
std::vector<std::string> TransportMids(
    const cricket::SessionDescription& desc) {
  // For a group "audio video" whose audio section is rejected this gives {"video"}. If the group's
  // members are all rejected or absent from the description, the search falls through to the first
  // section in use, and with none in use the result is empty.
  std::vector<std::string> mids;
  if (const cricket::ContentGroup* bundle =
          desc.GetGroupByName(cricket::kBundleGroupSemantics)) {
    for (const std::string& mid : bundle->content_names) {
      const cricket::ContentInfo* content = desc.GetContentByName(mid);
      if (content && !content->rejected)
        mids.push_back(mid);
    }
    if (!mids.empty())
      return mids;
  }
  for (const cricket::ContentInfo& content : desc.contents()) {
    if (!content.rejected)
      return {content.name};
  }
  return mids;
}

// Walks the sections in order and returns the first transport info that has an ICE ufrag. The
// first one without credentials is remembered as a fallback, so a caller that needs credentials
// must still check for them. Null means that no section in use has transport info.
const cricket::TransportInfo* FirstTransport(
    const cricket::SessionDescription& desc,
    const std::vector<std::string>& mids) {
  const cricket::TransportInfo* without_credentials = nullptr;
  for (const std::string& mid : mids) {
    const cricket::ContentInfo* content = desc.GetContentByName(mid);
    const cricket::TransportInfo* info = desc.GetTransportInfoByName(mid);
    if (!content || content->rejected || !info)
      continue;
    // A bundle-only section may leave its transport to the tagged one.
    if (!info->description.ice_ufrag.empty())
      return info;
    if (!without_credentials)
      without_credentials = info;
  }
  return without_credentials;
}

// The transport parameters `desc` gives the connection, in the sections
// that `answer` (the negotiated answer; null before one) keeps on it.
const cricket::TransportInfo* BundleTransport(
    const cricket::SessionDescription& desc,
    const cricket::SessionDescription* answer) {
  // The answer decides which sections share the transport, but the parameters still come from
  // `desc`. When the answer's sections yield nothing there, the description's own grouping is used
  // instead.
  if (answer) {
    if (const cricket::TransportInfo* info =
            FirstTransport(desc, TransportMids(*answer))) {
      return info;
    }
  }
  return FirstTransport(desc, TransportMids(desc));
}

// Puts 30 random bits above 32 more. The largest value is just under 2^62, about 4.6e18, which has
// 19 digits and also fits a signed 64-bit integer. The `| 1` keeps the seed from being zero.
uint64_t NewSessionId() {
  // At most 19 digits, as o= lines of other implementations carry.
  webrtc::Random random(static_cast<uint64_t>(rtc::TimeMicros()) | 1);
  uint64_t high = random.Rand<uint32_t>() & 0x3FFFFFFF;
  return (high << 32) | random.Rand<uint32_t>();
}

bool IsVideoKind(const rtc::scoped_refptr<MediaStreamTrackInterface>& track) {
  return track->kind() == MediaStreamTrackInterface::kVideoKind;
}

// Folds the DTLS state into the ICE state. A DTLS failure is tested first and wins over whatever
// ICE says. ICE completed while DTLS is still connecting reads as checking, and turns into
// completed when DTLS connects.
PeerConnectionInterface::IceConnectionState LegacyIceState(
    cricket::IceTransportState ice,
    cricket::DtlsTransportState dtls) {
  using State = PeerConnectionInterface::IceConnectionState;
  if (dtls == cricket::DtlsTransportState::kFailed)
    return State::kIceConnectionFailed;
  switch (ice) {
    case cricket::IceTransportState::kNew:
      return State::kIceConnectionNew;
    case cricket::IceTransportState::kChecking:
      return State::kIceConnectionChecking;
    case cricket::IceTransportState::kConnected:
    case cricket::IceTransportState::kCompleted:
      // Connected means media can flow: ICE and DTLS both done.
      if (dtls != cricket::DtlsTransportState::kConnected)
        return State::kIceConnectionChecking;
      return ice == cricket::IceTransportState::kCompleted
                 ? State::kIceConnectionCompleted
                 : State::kIceConnectionConnected;
    case cricket::IceTransportState::kFailed:
      return State::kIceConnectionFailed;
    case cricket::IceTransportState::kDisconnected:
      return State::kIceConnectionDisconnected;
    case cricket::IceTransportState::kClosed:
      return State::kIceConnectionClosed;
  }
  return State::kIceConnectionNew;
}

// The connection's state (ICE and DTLS together): connected only once both
// are, failed when either fails.
PeerConnectionInterface::PeerConnectionState ConnectionState(
    cricket::IceTransportState ice,
    cricket::DtlsTransportState dtls) {
  using State = PeerConnectionInterface::PeerConnectionState;
  // Tested before the switch, so a DTLS failure is reported as failed even while ICE is connected
  // or merely disconnected.
  if (ice == cricket::IceTransportState::kFailed ||
      dtls == cricket::DtlsTransportState::kFailed) {
    return State::kFailed;
  }
  switch (ice) {
    case cricket::IceTransportState::kNew:
      // ICE may still be new when DTLS has already left its first state; that counts as
      // connecting.
      return dtls == cricket::DtlsTransportState::kNew ? State::kNew
                                                       : State::kConnecting;
    case cricket::IceTransportState::kChecking:
      return State::kConnecting;
    case cricket::IceTransportState::kConnected:
    case cricket::IceTransportState::kCompleted:
      // A far end that said goodbye (DTLS closed) stays connected until
      // ICE notices it is gone.
      return dtls == cricket::DtlsTransportState::kConnected ||
                     dtls == cricket::DtlsTransportState::kClosed
                 ? State::kConnected
                 : State::kConnecting;
    case cricket::IceTransportState::kDisconnected:
      return State::kDisconnected;
    case cricket::IceTransportState::kFailed:
      return State::kFailed;
    case cricket::IceTransportState::kClosed:
      return State::kClosed;
  }
  return State::kNew;
}

const char* DtlsStateName(cricket::DtlsTransportState state) {
  switch (state) {
    case cricket::DtlsTransportState::kNew:
      return "new";
    case cricket::DtlsTransportState::kConnecting:
      return "connecting";
    case cricket::DtlsTransportState::kConnected:
      return "connected";
    case cricket::DtlsTransportState::kClosed:
      return "closed";
    case cricket::DtlsTransportState::kFailed:
      return "failed";
  }
  return "new";
}

// One "track" object; returns its id. Senders name the local id, receivers
// the remote track id.
std::string AddTrackStats(
    RTCStatsReport* report,
    const char* side,
    const std::string& track_id,
    bool video,
    int64_t now,
    const std::function<void(RTCMediaStreamTrackStats*)>& fill) {
  // The side is part of the id because a local and a remote track may carry the same track id, and
  // the two objects would otherwise collide in one report. `fill` has to run before the report
  // takes ownership of the object.
  const std::string id =
      std::string("RTCMediaStreamTrack_") + side + "_" + track_id;
  auto track = std::make_unique<RTCMediaStreamTrackStats>(
      id, now, video ? "video" : "audio");
  track->track_identifier = track_id;
  track->remote_source = std::string(side) == "receiver";
  fill(track.get());
  report->AddStats(std::move(track));
  return id;
}

// One fixed id is enough because the connection has a single transport. The remote stream objects
// and the candidate pair refer to the transport object by it.
constexpr char kTransportStatsId[] = "RTCTransport_0_1";

// For the prefix "RTCInboundRTP", video and SSRC 1234 the id is "RTCInboundRTPVideoStream_1234".
// The prefix keeps the different views of one SSRC apart.
std::string StreamStatsId(const char* prefix, bool video, uint32_t ssrc) {
  return std::string(prefix) + (video ? "Video" : "Audio") + "Stream_" +
         std::to_string(ssrc);
}

template <typename Stats>
std::unique_ptr<Stats> MakeRtpStreamStats(const char* prefix,
                                          bool video,
                                          uint32_t ssrc,
                                          const std::string& track_id,
                                          int64_t now) {
  auto stats = std::make_unique<Stats>(StreamStatsId(prefix, video, ssrc), now);
  stats->ssrc = ssrc;
  stats->track_id = track_id;
  stats->media_type = video ? "video" : "audio";
  stats->kind = video ? "video" : "audio";
  return stats;
}

// The far end's view of a stream, tied to our object of it.
template <class Stats>
std::unique_ptr<Stats> MakeRemoteStats(const char* prefix,
                                       bool video,
                                       uint32_t ssrc,
                                       const std::string& local_id,
                                       int64_t now) {
  auto stats = std::make_unique<Stats>(StreamStatsId(prefix, video, ssrc), now);
  stats->ssrc = ssrc;
  stats->kind = video ? "video" : "audio";
  stats->transport_id = kTransportStatsId;
  // Points back to our own object for the stream. The caller sets that object's remote_id to this
  // one's id, so the link can be followed both ways.
  stats->local_id = local_id;
  return stats;
}

// The far end's view of one of our streams, from its report blocks.
std::unique_ptr<RTCRemoteInboundRtpStreamStats> MakeRemoteInboundStats(
    bool video,
    uint32_t ssrc,
    const RtpStreamCounters& counters,
    const std::string& local_id,
    int64_t now) {
  auto stats = MakeRemoteStats<RTCRemoteInboundRtpStreamStats>(
      "RTCRemoteInboundRtp", video, ssrc, local_id, now);
  stats->packets_lost = counters.packets_lost;
  // The fraction is in 256ths, as RTCP carries it: 64 becomes 0.25.
  stats->fraction_lost = counters.fraction_lost / 256.0;
  // Jitter is kept in RTP clock ticks, so 900 ticks at 90000 Hz become 0.01 s. Without a known
  // rate the field stays unset, which also avoids a division by zero.
  if (counters.clock_rate > 0) {
    stats->jitter = static_cast<double>(counters.jitter) / counters.clock_rate;
  }
  // A negative value means that no round trip has been measured yet; the field then stays unset,
  // while the totals below are filled in regardless.
  if (counters.rtt_ms >= 0)
    stats->round_trip_time = counters.rtt_ms / 1000.0;
  stats->total_round_trip_time = counters.total_rtt_ms / 1000.0;
  stats->round_trip_time_measurements = counters.rtt_measurements;
  stats->reports_received = counters.reports_received;
  return stats;
}

// The far end's view of a stream it sends us, from its sender reports, and
// the round trip our receiver reference times measured.
std::unique_ptr<RTCRemoteOutboundRtpStreamStats> MakeRemoteOutboundStats(
    bool video,
    uint32_t ssrc,
    const RtcpTransceiver::RemoteSenderStats& sender,
    const RtcpTransceiver::ReceiverRttStats& rtt,
    const std::string& local_id,
    int64_t now) {
  constexpr int64_t kNtpJan1970Seconds = 2208988800;
  auto stats = MakeRemoteStats<RTCRemoteOutboundRtpStreamStats>(
      "RTCRemoteOutboundRtp", video, ssrc, local_id, now);
  // The NTP time is 32.32 fixed point: the upper half counts seconds since 1900 and the lower half
  // is a fraction in units of 1/2^32. A lower half of 0x80000000 adds 0.5 s, which shows up as 500
  // ms once the epoch has been moved to 1970.
  const double ntp_seconds =
      static_cast<double>(sender.ntp >> 32) +
      static_cast<double>(sender.ntp & 0xFFFFFFFF) / 4294967296.0;
  stats->remote_timestamp = (ntp_seconds - kNtpJan1970Seconds) * 1000.0;
  // What the far end sent is counted by what arrived here, so reports lost on the way are not
  // included.
  stats->reports_sent = sender.reports_received;
  stats->packets_sent = sender.packets;
  stats->bytes_sent = sender.octets;
  if (rtt.last_ms >= 0)
    stats->round_trip_time = rtt.last_ms / 1000.0;
  stats->total_round_trip_time = rtt.total_ms / 1000.0;
  stats->round_trip_time_measurements = rtt.measurements;
  return stats;
}

RTCError Error(RTCErrorType type, const std::string& message) {
  return RTCError(type, message);
}

}  // namespace

// Checks what a constructor could not report. The result is null without a thread or an observer,
// for semantics other than Plan B, and when no certificate can be made, so callers have to test
// it. Of several configured certificates the first is used.
rtc::scoped_refptr<PeerConnection> PeerConnection::Create(
    rtc::Thread* signaling_thread,
    const cricket::MediaCapabilities& capabilities,
    const RTCConfiguration& configuration,
    PeerConnectionObserver* observer) {
  if (!signaling_thread || !observer)
    return nullptr;
  if (configuration.sdp_semantics != SdpSemantics::kPlanB) {
    RTC_LOG(LS_ERROR) << "PeerConnection: only Plan B is supported";
    return nullptr;
  }
  // Made now, so that the first offer does not wait for a key.
  rtc::scoped_refptr<rtc::RTCCertificate> certificate =
      configuration.certificates.empty() ? rtc::RTCCertificate::Generate()
                                         : configuration.certificates[0];
  if (!certificate)
    return nullptr;
  return new rtc::RefCountedObject<PeerConnection>(
      signaling_thread, capabilities, configuration, observer, certificate);
}

namespace {

// Maps the public configuration to the transport's. UDP is on unless disabled, while TCP is off
// unless the policy has exactly the enabled value.
cricket::IceConfig IceConfigFor(
    const PeerConnectionInterface::RTCConfiguration& configuration) {
  cricket::IceConfig config;
  config.enable_udp = !configuration.disable_udp_candidates;
  config.enable_tcp = configuration.tcp_candidate_policy ==
                      PeerConnectionInterface::kTcpCandidatePolicyEnabled;
  config.local_addresses = configuration.local_addresses;
  return config;
}

}  // namespace

// Wires the parts together; the transport is created here but started by the first local
// description. The RTCP transceiver has to exist before the transport gets its packet callbacks,
// because OnRtcpReceived uses it without a null check.
PeerConnection::PeerConnection(
    rtc::Thread* signaling_thread,
    const cricket::MediaCapabilities& capabilities,
    const RTCConfiguration& configuration,
    PeerConnectionObserver* observer,
    rtc::scoped_refptr<rtc::RTCCertificate> certificate)
    : signaling_thread_(signaling_thread),
      configuration_(configuration),
      observer_(observer),
      certificate_(certificate),
      session_factory_(capabilities),
      transport_(
          std::make_unique<DtlsSrtpTransport>(IceConfigFor(configuration),
                                              certificate)),
      session_id_(NewSessionId()),
      receive_statistics_(ReceiveStatistics::Create(Clock::GetRealTimeClock())),
      alive_(std::make_shared<int>(0)),
      weak_alive_(alive_) {
  // The factory writes this fingerprint into the descriptions it makes, so it has to come from the
  // same certificate that the transport was given; otherwise the far end would refuse the DTLS
  // handshake.
  session_factory_.set_fingerprint(
      {certificate_->fingerprint_algorithm(), certificate_->fingerprint()});
  RtcpTransceiver::Config rtcp;
  rtcp.clock = Clock::GetRealTimeClock();
  rtcp.outgoing_transport = &media_transport_;
  rtcp.receive_statistics = receive_statistics_.get();
  rtcp.observer = &feedback_counter_;
  webrtc::Random random(session_id_);
  // Setting the low bit keeps the SSRC from being zero. The loop below redraws the audio one until
  // it differs, so the two feedback senders stay distinct.
  rtcp.feedback_ssrc = random.Rand<uint32_t>() | 1;
  do {
    rtcp.audio_feedback_ssrc = random.Rand<uint32_t>() | 1;
  } while (rtcp.audio_feedback_ssrc == rtcp.feedback_ssrc);
  rtcp.cname = "zvkit" + std::to_string(random.Rand<uint32_t>());
  rtcp_ = std::make_unique<RtcpTransceiver>(rtcp);
  transport_->SetRtpPacketCallback(
      [this](rtc::ArrayView<const uint8_t> packet, int64_t arrival_us) {
        OnRtpReceived(packet, arrival_us);
      });
  transport_->SetRtcpPacketCallback(
      [this](rtc::ArrayView<const uint8_t> packet, int64_t arrival_us) {
        OnRtcpReceived(packet, arrival_us);
      });
  transport_->SetStateCallback(
      [this](cricket::IceTransportState ice, cricket::DtlsTransportState dtls) {
        OnTransportState(ice, dtls);
      });
}

PeerConnection::~PeerConnection() {
  // Closes without telling the observer. The hop waits for the signaling thread, so a task holding
  // the weak token has either run before or finds it expired. PostUnlessClosed must not be used on
  // this path: it would take a new reference to an object that is already being destroyed.
  RunOnSignalingThread([this] { DoClose(false); });
}

// Returns after the functor has run, so callers may capture their locals by reference. On the
// signaling thread itself the functor runs in place, since waiting for a task queued behind the
// current one would hang.
template <typename Functor>
void PeerConnection::RunOnSignalingThread(Functor&& functor) const {
  // A stopped thread runs nothing: the work is done here instead.
  if (signaling_thread_->IsCurrent() || !signaling_thread_->RunningForTest() ||
      signaling_thread_->IsQuitting()) {
    functor();
    return;
  }
  signaling_thread_->Invoke<void>(std::forward<Functor>(functor));
}

void PeerConnection::PostUnlessClosed(std::function<void()> task) {
  // This reference keeps the connection alive until the task has run, which is why tasks may
  // capture a bare `this`. The closed check is made when the task runs, not when it is posted, so
  // callbacks still queued at the time of Close are dropped.
  rtc::scoped_refptr<PeerConnection> self(this);
  signaling_thread_->PostTask([self, task = std::move(task)] {
    if (!self->closed_.load())
      task();
  });
}

bool PeerConnection::AddStream(MediaStreamInterface* stream) {
  bool added = false;
  RunOnSignalingThread([&] { added = DoAddStream(stream); });
  return added;
}

void PeerConnection::RemoveStream(MediaStreamInterface* stream) {
  RunOnSignalingThread([&] { DoRemoveStream(stream); });
}

// Streams are told apart by id here, whereas DoRemoveStream looks for the very same object. Null,
// a known id and a closed connection all give false and leave the senders as they were.
bool PeerConnection::DoAddStream(MediaStreamInterface* stream) {
  if (closed_.load() || !stream)
    return false;
  for (const auto& entry : local_streams_) {
    if (entry.first->id() == stream->id())
      return false;
  }
  // The observer is registered before the tracks are read. A track that another thread adds in
  // between is therefore either seen by this sync or causes another one.
  local_streams_.emplace_back(stream,
                              std::make_unique<StreamObserver>(stream, this));
  SyncSenders();
  return true;
}

void PeerConnection::DoRemoveStream(MediaStreamInterface* stream) {
  // Erasing the entry also destroys its observer, which ends the subscription. The sync then drops
  // the senders whose tracks are in no remaining stream. A stream that was not added is ignored.
  auto it = std::find_if(
      local_streams_.begin(), local_streams_.end(),
      [stream](const auto& entry) { return entry.first.get() == stream; });
  if (it == local_streams_.end())
    return;
  local_streams_.erase(it);
  SyncSenders();
}

// The stream itself is not looked at, because SyncSenders goes through every local stream again. A
// change made on another thread waits here until the senders are up to date, so that thread must
// not hold a lock the signaling thread may need.
void PeerConnection::OnStreamChanged(MediaStreamInterface* stream) {
  RunOnSignalingThread([this] {
    if (!closed_.load())
      SyncSenders();
  });
}

// Makes the sender list match the tracks of the local streams. It first collects the tracks, then
// drops senders whose track is gone, then appends senders for new tracks. Tracks are compared as
// objects, so replacing a track by another with the same id gives a new sender. Senders that stay
// keep their order.
void PeerConnection::SyncSenders() {
  std::vector<
      std::pair<rtc::scoped_refptr<MediaStreamTrackInterface>, std::string>>
      tracks;
  for (const auto& entry : local_streams_) {
    for (const auto& track : entry.first->GetAudioTracks())
      tracks.emplace_back(track, entry.first->id());
    for (const auto& track : entry.first->GetVideoTracks())
      tracks.emplace_back(track, entry.first->id());
  }
  // Senders of tracks that left go; the others keep their SSRCs.
  senders_.erase(
      std::remove_if(senders_.begin(), senders_.end(),
                     [&tracks](const rtc::scoped_refptr<RtpSender>& sender) {
                       return std::none_of(
                           tracks.begin(), tracks.end(), [&](const auto& t) {
                             return t.first.get() == sender->track().get();
                           });
                     }),
      senders_.end());
  for (const auto& track : tracks) {
    // Checked against the list as it grows, so a track that sits in two streams gets one sender.
    // With track t in streams s1 and s2, the first pass creates a sender under s1 and the second
    // finds it.
    const bool known =
        std::any_of(senders_.begin(), senders_.end(), [&](const auto& sender) {
          return sender->track().get() == track.first.get();
        });
    if (!known)
      senders_.push_back(RtpSender::Create(track.first, {track.second}));
  }
}

// The returned list is a snapshot: the senders in it are shared with the connection, but later
// stream changes do not alter the list.
std::vector<rtc::scoped_refptr<RtpSenderInterface>> PeerConnection::GetSenders()
    const {
  std::vector<rtc::scoped_refptr<RtpSenderInterface>> senders;
  RunOnSignalingThread([&] {
    for (const auto& sender : senders_)
      senders.emplace_back(sender.get());
  });
  return senders;
}

std::vector<rtc::scoped_refptr<RtpReceiverInterface>>
PeerConnection::GetReceivers() const {
  std::vector<rtc::scoped_refptr<RtpReceiverInterface>> receivers;
  RunOnSignalingThread([&] {
    for (const auto& receiver : receivers_)
      receivers.emplace_back(receiver.get());
  });
  return receivers;
}

cricket::MediaSessionOptions PeerConnection::BuildSessionOptions(
    const RTCOfferAnswerOptions& options) const {
  cricket::MediaSessionOptions session;
  // Any nonzero value counts as wanting to receive, negative ones included; an explicit 0 turns
  // the kind off.
  session.offer_to_receive_audio = options.offer_to_receive_audio != 0;
  session.offer_to_receive_video = options.offer_to_receive_video != 0;
  session.ice_restart = options.ice_restart;
  session.bundle_enabled = options.use_rtp_mux;
  session.rtcp_mux_enabled = true;
  for (const auto& sender : senders_) {
    // The SSRC fields are left empty on purpose of reuse: the factory then keeps those of the same
    // track in the current local description, or draws new ones.
    cricket::SenderOptions sender_options;
    sender_options.type = sender->media_type();
    sender_options.track_id = sender->id();
    // The factory takes one stream per track, so just the first id is passed on, or an empty one
    // when the sender has none.
    sender_options.stream_id =
        sender->stream_ids().empty() ? "" : sender->stream_ids()[0];
    // Requests below 1 are raised to 1, so 0 gives one layer while 3 stays 3. Audio has a single
    // layer whatever the options say.
    sender_options.num_sim_layers =
        sender->media_type() == cricket::MEDIA_TYPE_VIDEO
            ? std::max(1, options.num_simulcast_layers)
            : 1;
    session.senders.push_back(sender_options);
  }
  return session;
}

void PeerConnection::CreateOffer(CreateSessionDescriptionObserver* observer,
                                 const RTCOfferAnswerOptions& options) {
  rtc::scoped_refptr<CreateSessionDescriptionObserver> ref(observer);
  RunOnSignalingThread([&] { DoCreateDescription(ref, options, true); });
}

void PeerConnection::CreateAnswer(CreateSessionDescriptionObserver* observer,
                                  const RTCOfferAnswerOptions& options) {
  rtc::scoped_refptr<CreateSessionDescriptionObserver> ref(observer);
  RunOnSignalingThread([&] { DoCreateDescription(ref, options, false); });
}

// Builds the description at once from the current state but reports it through a posted task, so
// the observer is not called from inside CreateOffer or CreateAnswer. Nothing is applied: the
// caller has to pass the result to SetLocalDescription. Without an observer or after closing, the
// call ends silently.
void PeerConnection::DoCreateDescription(
    rtc::scoped_refptr<CreateSessionDescriptionObserver> observer,
    const RTCOfferAnswerOptions& options,
    bool offer) {
  if (!observer || closed_.load())
    return;
  RTCError error;
  std::unique_ptr<cricket::SessionDescription> desc;
  // Handing in the last local description lets the factory carry over SSRCs and ICE credentials,
  // so a renegotiation does not disturb running streams. It is null before the first one.
  const cricket::SessionDescription* current =
      local_description_ ? local_description_->description() : nullptr;
  if (offer) {
    // An offer can be made in any signaling state while the connection is open. An answer needs a
    // remote offer that was applied and is still unanswered.
    desc = session_factory_.CreateOffer(BuildSessionOptions(options), current);
  } else if (signaling_state_ != kHaveRemoteOffer || !remote_description_) {
    error = Error(RTCErrorType::INVALID_STATE,
                  "CreateAnswer called when PeerConnection is in a wrong "
                  "state.");
  } else {
    desc = session_factory_.CreateAnswer(remote_description_->description(),
                                         BuildSessionOptions(options), current);
  }
  if (error.ok() && !desc) {
    error = Error(
        RTCErrorType::INTERNAL_ERROR,
        offer ? "Failed to create an offer." : "Failed to create an answer.");
  }
  if (!error.ok()) {
    PostUnlessClosed([observer, error] { observer->OnFailure(error); });
    return;
  }
  // The session id stays the same while the version grows with each description made, applied or
  // not. The pointer is shared because a std::function must be copyable, which a captured
  // unique_ptr would prevent.
  std::shared_ptr<SessionDescriptionInterface> jdesc = CreateSessionDescription(
      offer ? SdpType::kOffer : SdpType::kAnswer, std::to_string(session_id_),
      std::to_string(++session_version_), std::move(desc));
  PostUnlessClosed([observer, jdesc] {
    // The observer owns what it is handed; a closed connection hands
    // nothing and the shared pointer frees it.
    observer->OnSuccess(jdesc->Clone().release());
  });
}

void PeerConnection::SetLocalDescription(
    SetSessionDescriptionObserver* observer,
    SessionDescriptionInterface* desc) {
  // Takes ownership before any early return, so the description is freed on a closed connection
  // and on failure too. In the closed case the observer gets no answer.
  std::unique_ptr<SessionDescriptionInterface> owned(desc);
  rtc::scoped_refptr<SetSessionDescriptionObserver> ref(observer);
  RunOnSignalingThread([&] {
    if (closed_.load())
      return;
    RTCError error = owned ? ApplyLocalDescription(std::move(owned))
                           : Error(RTCErrorType::INVALID_PARAMETER,
                                   "SessionDescription is NULL.");
    if (!ref)
      return;
    // Queued behind whatever ApplyLocalDescription posted, so the observer hears of a signaling
    // change before it hears of success.
    PostUnlessClosed([ref, error] {
      if (error.ok())
        ref->OnSuccess();
      else
        ref->OnFailure(error);
    });
  });
}

void PeerConnection::SetRemoteDescription(
    SetSessionDescriptionObserver* observer,
    SessionDescriptionInterface* desc) {
  std::unique_ptr<SessionDescriptionInterface> owned(desc);
  rtc::scoped_refptr<SetSessionDescriptionObserver> ref(observer);
  RunOnSignalingThread([&] {
    if (closed_.load())
      return;
    RemoteTrackChanges changes;
    RTCError error = owned ? ApplyRemoteDescription(std::move(owned), &changes)
                           : Error(RTCErrorType::INVALID_PARAMETER,
                                   "SessionDescription is NULL.");
    // The order is removed tracks, added tracks, then the result; a signaling change was queued
    // earlier and comes before them. Tracks are reported even with an error, because
    // ApplyRemoteDescription updates the receivers before it connects the transport and that last
    // step can still fail.
    PostUnlessClosed([this, ref, error, changes] {
      for (const auto& receiver : changes.removed)
        observer_->OnRemoveTrack(receiver);
      for (const auto& receiver : changes.added)
        observer_->OnAddTrack(receiver, receiver->streams());
      if (!ref)
        return;
      if (error.ok())
        ref->OnSuccess();
      else
        ref->OnFailure(error);
    });
  });
}

// An offer is set in stable or after one of the same side (a repeated
// offer); an answer only against the other side's offer.
RTCError PeerConnection::CheckDescriptionFits(
    const SessionDescriptionInterface& desc,
    bool local) const {
  const std::string what = std::string("Failed to set ") +
                           (local ? "local " : "remote ") + desc.type() +
                           " sdp: ";
  if (!desc.description())
    return Error(RTCErrorType::INVALID_PARAMETER, what + "Empty description.");
  const SdpType type = desc.GetType();
  if (type == SdpType::kPrAnswer) {
    return Error(RTCErrorType::UNSUPPORTED_OPERATION,
                 what + "Provisional answers are not supported.");
  }
  // For a local description own_offer is kHaveLocalOffer and their_offer is kHaveRemoteOffer; for
  // a remote one the two swap. A local answer therefore fits in kHaveRemoteOffer, while a local
  // offer is refused there because the far end's offer is still open.
  const SignalingState own_offer = local ? kHaveLocalOffer : kHaveRemoteOffer;
  const SignalingState their_offer = local ? kHaveRemoteOffer : kHaveLocalOffer;
  const bool fits = type == SdpType::kOffer ? signaling_state_ == kStable ||
                                                  signaling_state_ == own_offer
                                            : signaling_state_ == their_offer;
  if (!fits) {
    return Error(
        RTCErrorType::INVALID_STATE,
        what + "Called in wrong state: " + std::to_string(signaling_state_));
  }
  return RTCError::OK();
}

// The order of steps matters. Checks without side effects come first, then the transport starts
// and takes the ICE credentials, and after that the new description replaces the old one. A
// failure up to that point leaves the description and the signaling state as they were, though the
// transport may already be running.
RTCError PeerConnection::ApplyLocalDescription(
    std::unique_ptr<SessionDescriptionInterface> desc) {
  const SdpType type = desc->GetType();
  RTCError error = CheckDescriptionFits(*desc, true);
  if (!error.ok())
    return error;
  // Tested here because ApplyLocalIceParameters uses its lookup without a null check. Its lookup
  // falls back to this same one when the answer's sections yield nothing, so passing this test is
  // enough for both.
  if (!BundleTransport(*desc->description(), nullptr)) {
    return Error(RTCErrorType::INVALID_PARAMETER,
                 "Failed to set local sdp: no transport parameters.");
  }
  error = StartTransportIfNeeded(type);
  if (!error.ok())
    return error;
  error = ApplyLocalIceParameters(
      *desc->description(),
      type == SdpType::kAnswer ? desc->description() : NegotiatedAnswer());
  if (!error.ok())
    return error;
  local_description_ = std::move(desc);
  // Has to follow the transport's start, since the candidates are read from the transport.
  AddLocalCandidates(local_description_.get());
  // Gives the senders their SSRCs before UpdateMediaPath passes those senders on.
  UpdateSenderSsrcs(*local_description_->description());
  if (type == SdpType::kAnswer && remote_description_) {
    // Tracks of the sections our answer rejects never get media.
    RemoteTrackChanges changes;
    // The remote offer was applied while no answer existed, so receivers were made for its sending
    // sections. This second pass over the same offer can only take some away, which is why
    // removals alone are reported.
    UpdateReceivers(*remote_description_->description(),
                    local_description_->description(), &changes);
    PostUnlessClosed([this, changes] {
      for (const auto& receiver : changes.removed)
        observer_->OnRemoveTrack(receiver);
    });
  }
  // An offer leaves the exchange open, and an answer completes it. A repeated offer keeps the same
  // state and causes no callback.
  const SignalingState new_state =
      type == SdpType::kOffer ? kHaveLocalOffer : kStable;
  if (new_state != signaling_state_) {
    signaling_state_ = new_state;
    PostUnlessClosed(
        [this, new_state] { observer_->OnSignalingChange(new_state); });
  }
  // The media path needs an agreed pair of descriptions, so an offer alone does not touch running
  // media.
  if (new_state == kStable)
    UpdateMediaPath();
  // After a local offer there is nothing to connect yet; the far end's parameters are applied when
  // its answer arrives.
  return type == SdpType::kAnswer ? MaybeConnectTransport() : RTCError::OK();
}

RTCError PeerConnection::ApplyRemoteDescription(
    std::unique_ptr<SessionDescriptionInterface> desc,
    RemoteTrackChanges* changes) {
  const SdpType type = desc->GetType();
  RTCError error = CheckDescriptionFits(*desc, false);
  if (!error.ok())
    return error;
  // An answer itself names the sections that share the transport. An offer is read with the answer
  // still held from an earlier round, or by its own groups when there is none.
  const cricket::TransportInfo* transport = BundleTransport(
      *desc->description(),
      type == SdpType::kAnswer ? desc->description() : NegotiatedAnswer());
  // ICE checks need the ufrag and the password, and the DTLS handshake needs the fingerprint to
  // verify the far end's certificate. A description without them is refused here, before any state
  // changes.
  if (!transport || transport->description.ice_ufrag.empty() ||
      transport->description.ice_pwd.empty()) {
    return Error(RTCErrorType::INVALID_PARAMETER,
                 "Failed to set remote sdp: no ICE credentials.");
  }
  if (transport->description.fingerprint.value.empty()) {
    return Error(RTCErrorType::INVALID_PARAMETER,
                 "Failed to set remote sdp: Called with SDP without DTLS "
                 "fingerprint.");
  }
  remote_description_ = std::move(desc);
  // No answer is passed: ours does not exist yet when this is an offer, and a remote answer marks
  // its rejected sections itself.
  UpdateReceivers(*remote_description_->description(), nullptr, changes);
  const SignalingState new_state =
      type == SdpType::kOffer ? kHaveRemoteOffer : kStable;
  if (new_state != signaling_state_) {
    signaling_state_ = new_state;
    PostUnlessClosed(
        [this, new_state] { observer_->OnSignalingChange(new_state); });
  }
  if (new_state == kStable)
    UpdateMediaPath();
  // Does nothing for a first offer, as there is no local description yet. In a renegotiation it
  // applies the new remote parameters at once.
  return MaybeConnectTransport();
}

RTCError PeerConnection::StartTransportIfNeeded(SdpType local_type) {
  // The transport starts once per connection; later descriptions go on using it.
  if (transport_started_)
    return RTCError::OK();
  // The agent's role is fixed when it starts: the offerer controls, and so
  // does an answerer whose far end is ice-lite.
  const cricket::TransportInfo* remote =
      remote_description_
          ? BundleTransport(*remote_description_->description(), nullptr)
          : nullptr;
  const bool remote_lite =
      remote && remote->description.ice_mode == cricket::IceMode::kLite;
  // A local offer gives kControlling. A local answer gives kControlled, unless the remote
  // description says ice-lite, because a lite agent does not run the checks that a controlling one
  // must.
  transport_->SetIceRole(local_type == SdpType::kOffer || remote_lite
                             ? cricket::IceRole::kControlling
                             : cricket::IceRole::kControlled);
  if (!transport_->Start()) {
    return Error(RTCErrorType::NETWORK_ERROR,
                 "Failed to gather local candidates.");
  }
  // Set after a successful start, so that a failed one can be tried again with the next local
  // description. The flag also tells ice_gathering_state that gathering is complete.
  transport_started_ = true;
  StartRtcpTimer();
  PostUnlessClosed(
      [this] { observer_->OnIceGatheringChange(kIceGatheringComplete); });
  return RTCError::OK();
}

void PeerConnection::AddLocalCandidates(SessionDescriptionInterface* desc) {
  // The text handed out by CreateOffer/CreateAnswer has none; the applied
  // local description lists what was gathered, for peers that want them.
  const std::vector<cricket::IceCandidateAddress> gathered =
      transport_->local_candidates();
  const auto& contents = desc->description()->contents();
  for (size_t i = 0; i < contents.size(); ++i) {
    if (contents[i].rejected)
      continue;
    // One transport carries the sections, so each section in use lists the same candidates: two
    // sections and three addresses give six entries.
    for (const cricket::IceCandidateAddress& address : gathered) {
      cricket::Candidate candidate;
      candidate.set_foundation(address.foundation);
      // The RTP component is enough because the offers and answers made here always ask for RTCP
      // on the same path.
      candidate.set_component(cricket::kIceCandidateComponentRtp);
      candidate.set_protocol(address.protocol);
      candidate.set_priority(address.priority);
      candidate.set_ip(address.address);
      candidate.set_port(address.port);
      candidate.set_type(address.type);
      candidate.set_tcptype(address.tcptype);
      JsepIceCandidate jsep(contents[i].name, static_cast<int>(i), candidate);
      desc->AddCandidate(&jsep);
    }
  }
}

// Compares ufrags to see whether the credentials changed. The same ufrag means nothing to do, the
// first one is simply set, and a different one restarts ICE before it is set. `info` is not null,
// because ApplyLocalDescription has checked the description beforehand.
RTCError PeerConnection::ApplyLocalIceParameters(
    const cricket::SessionDescription& desc,
    const cricket::SessionDescription* answer) {
  const cricket::TransportInfo* info = BundleTransport(desc, answer);
  const std::string& ufrag = info->description.ice_ufrag;
  if (ufrag == applied_local_ufrag_)
    return RTCError::OK();
  // New credentials on a transport that ran already: an ICE restart. DTLS
  // and SRTP stay as they are.
  if (!applied_local_ufrag_.empty())
    transport_->RestartIce();
  if (!transport_->SetLocalIceParameters(
          {info->description.ice_ufrag, info->description.ice_pwd})) {
    return Error(RTCErrorType::INVALID_PARAMETER,
                 "Failed to apply the local ICE credentials.");
  }
  // Recorded after the transport accepted the credentials, so a refused ufrag is not taken for one
  // that is already applied.
  applied_local_ufrag_ = ufrag;
  return RTCError::OK();
}

// Called from both apply methods, since either description may come last, and succeeds without
// doing anything until both are there and the transport runs. It then picks the DTLS role,
// collects the remote candidates and hands everything over in one call.
RTCError PeerConnection::MaybeConnectTransport() {
  if (!local_description_ || !remote_description_ || !transport_started_)
    return RTCError::OK();
  const cricket::SessionDescription* answer = NegotiatedAnswer();
  const cricket::TransportInfo* remote =
      BundleTransport(*remote_description_->description(), answer);
  const cricket::TransportInfo* local =
      BundleTransport(*local_description_->description(), answer);
  if (!remote || !local) {
    return Error(RTCErrorType::INVALID_PARAMETER,
                 "Failed to apply the transport: no section carries it.");
  }
  const bool local_is_offer = local_description_->GetType() == SdpType::kOffer;
  cricket::SslRole role;
  if (local_is_offer) {
    // Remote answered "active" (or said nothing, active by default): it
    // connects to us.
    const cricket::ConnectionRole remote_role =
        remote->description.connection_role;
    // Our role is the counterpart of the far end's. If it answered "passive" it waits for us, so
    // we become the client; "active" makes us the server.
    role = remote_role == cricket::ConnectionRole::kActive ||
                   remote_role == cricket::ConnectionRole::kNone
               ? cricket::SslRole::kServer
               : cricket::SslRole::kClient;
  } else {
    // With an answer of our own, that answer decides: "passive" makes us the server, and any other
    // value makes us the client that opens the handshake.
    role =
        local->description.connection_role == cricket::ConnectionRole::kPassive
            ? cricket::SslRole::kServer
            : cricket::SslRole::kClient;
  }
  // Candidates of sections on other transports belong to other ICE
  // sessions.
  const std::vector<std::string> mids =
      TransportMids(answer ? *answer : *remote_description_->description());
  const auto& remote_contents = remote_description_->description()->contents();
  std::vector<cricket::IceCandidateAddress> candidates;
  // Candidates are stored by section index while `mids` holds names, so each index is turned into
  // a name through the contents. Sections that are not on the shared transport are skipped.
  for (size_t i = 0; i < remote_description_->number_of_mediasections(); ++i) {
    if (i >= remote_contents.size() ||
        std::find(mids.begin(), mids.end(), remote_contents[i].name) ==
            mids.end()) {
      continue;
    }
    const IceCandidateCollection* collection =
        remote_description_->candidates(i);
    // A section without a candidate collection ends this loop at once. Candidates for other
    // components are left out, as RTCP travels with RTP.
    for (size_t j = 0; collection && j < collection->count(); ++j) {
      const cricket::Candidate& candidate = collection->at(j)->candidate();
      if (candidate.component() == cricket::kIceCandidateComponentRtp)
        candidates.push_back(ToIceAddress(candidate));
    }
  }
  if (!transport_->SetRemoteParameters(
          {remote->description.ice_ufrag, remote->description.ice_pwd},
          candidates, remote->description.fingerprint.algorithm,
          remote->description.fingerprint.value, role)) {
    return Error(RTCErrorType::INVALID_PARAMETER,
                 "Failed to apply the remote transport parameters.");
  }
  applied_remote_ufrag_ = remote->description.ice_ufrag;
  return RTCError::OK();
}

// Finds the answer that decides which sections share the transport: the local description if it is
// one, else the remote one, else null. A new offer replaces one side at a time, so during a
// renegotiation this may still be the answer of the previous round.
const cricket::SessionDescription* PeerConnection::NegotiatedAnswer() const {
  if (local_description_ && local_description_->GetType() == SdpType::kAnswer)
    return local_description_->description();
  if (remote_description_ && remote_description_->GetType() == SdpType::kAnswer)
    return remote_description_->description();
  return nullptr;
}

// Gives each sender the SSRCs announced for its track, matched by id and kind, and records what
// SendRtpPacket has to know about each SSRC. A sender that `desc` does not mention keeps the SSRCs
// it had.
void PeerConnection::UpdateSenderSsrcs(
    const cricket::SessionDescription& desc) {
  std::map<uint32_t, RtcpMediaKind> announced;
  for (const cricket::ContentInfo& content : desc.contents()) {
    const cricket::MediaContentDescription* media = content.media_description();
    if (!media || content.rejected)
      continue;
    for (const cricket::StreamParams& stream : media->streams()) {
      for (const auto& sender : senders_) {
        if (sender->id() == stream.id && sender->media_type() == media->type())
          sender->SetPrimarySsrcs(stream.GetPrimarySsrcs());
      }
      const std::vector<uint32_t> primaries = stream.GetPrimarySsrcs();
      std::lock_guard<std::mutex> lock(media_mutex_);
      for (uint32_t ssrc : stream.ssrcs) {
        // Repair SSRCs are recorded too, but not as primary. If a stream has SSRC 1 for media and
        // 2 for its retransmissions, 1 gets sender reports and 2 is just counted. Entries from
        // earlier descriptions stay in the map.
        LocalSsrc& local = local_ssrcs_[ssrc];
        local.kind = media->type() == cricket::MEDIA_TYPE_VIDEO
                         ? RtcpMediaKind::kVideo
                         : RtcpMediaKind::kAudio;
        // The RTP clock is taken as fixed per kind, 90 kHz for video and 48 kHz for audio. The
        // jitter and sender report figures are worked out with it.
        local.clock_rate = local.kind == RtcpMediaKind::kVideo ? 90000 : 48000;
        local.primary = std::find(primaries.begin(), primaries.end(), ssrc) !=
                        primaries.end();
        if (local.primary)
          announced[ssrc] = local.kind;
      }
    }
  }
  // The complete set is passed in one call, after the loop, so SSRCs of rejected sections are not
  // in it.
  rtcp_->SetLocalSsrcKinds(announced);
}

// Tracks with the same stream id share one stream object. The entry stays after its tracks have
// gone, so a track that comes back under that id joins the same object.
rtc::scoped_refptr<MediaStreamInterface> PeerConnection::RemoteStream(
    const std::string& id) {
  auto it = remote_streams_.find(id);
  if (it != remote_streams_.end())
    return it->second;
  rtc::scoped_refptr<MediaStreamInterface> stream = MediaStream::Create(id);
  remote_streams_[id] = stream;
  return stream;
}

// Brings the receivers in line with what the far end sends. It collects the wanted streams,
// removes receivers without a match, creates the new ones and then rewrites the SSRC tables. No
// connection observer is called here; the caller reports what `changes` has gathered. Running it
// again with the same input adds and removes nothing.
void PeerConnection::UpdateReceivers(const cricket::SessionDescription& desc,
                                     const cricket::SessionDescription* answer,
                                     RemoteTrackChanges* changes) {
  struct Wanted {
    cricket::MediaType type;
    // Points into `desc`, so the entries must not outlive this call.
    const cricket::StreamParams* stream;
  };
  std::vector<Wanted> wanted;
  for (const cricket::ContentInfo& content : desc.contents()) {
    const cricket::MediaContentDescription* media = content.media_description();
    if (!media || content.rejected ||
        (media->type() != cricket::MEDIA_TYPE_AUDIO &&
         media->type() != cricket::MEDIA_TYPE_VIDEO)) {
      continue;
    }
    const cricket::ContentInfo* answered =
        answer ? answer->GetContentByName(content.name) : nullptr;
    // A section that the answer does not contain is not treated as rejected; an explicit rejection
    // is needed to leave it out.
    if (answered && answered->rejected)
      continue;
    const RtpTransceiverDirection direction = media->direction();
    if (direction == RtpTransceiverDirection::kRecvOnly ||
        direction == RtpTransceiverDirection::kInactive) {
      continue;  // the far end sends nothing here
    }
    for (const cricket::StreamParams& stream : media->streams()) {
      // Without an id a stream could not be matched to its receiver later, and without SSRCs its
      // packets could not be told apart, so such streams get no track.
      if (!stream.id.empty() && stream.has_ssrcs())
        wanted.push_back({media->type(), &stream});
    }
  }
  // A receiver is identified by kind and track id, not by SSRC. A track whose SSRCs change
  // therefore keeps its receiver and is given the new ones below.
  auto matches = [](const rtc::scoped_refptr<RtpReceiver>& receiver,
                    const Wanted& w) {
    return receiver->media_type() == w.type && receiver->id() == w.stream->id;
  };
  for (auto it = receivers_.begin(); it != receivers_.end();) {
    const bool kept =
        std::any_of(wanted.begin(), wanted.end(),
                    [&](const Wanted& w) { return matches(*it, w); });
    if (kept) {
      ++it;
      continue;
    }
    for (const auto& stream : (*it)->streams()) {
      // RemoveTrack is overloaded by kind, so the cast selects which list of the stream is
      // searched. It relies on the receiver's media type agreeing with the type of its track.
      if ((*it)->media_type() == cricket::MEDIA_TYPE_VIDEO)
        stream->RemoveTrack(
            static_cast<VideoTrackInterface*>((*it)->track().get()));
      else
        stream->RemoveTrack(
            static_cast<AudioTrackInterface*>((*it)->track().get()));
    }
    // The reference in `changes` keeps the receiver alive after the erase, until the observer has
    // been told about it.
    changes->removed.push_back(*it);
    it = receivers_.erase(it);
  }
  for (const Wanted& w : wanted) {
    auto existing = std::find_if(receivers_.begin(), receivers_.end(),
                                 [&](const auto& r) { return matches(r, w); });
    rtc::scoped_refptr<RtpReceiver> receiver;
    if (existing != receivers_.end()) {
      receiver = *existing;
    } else {
      rtc::scoped_refptr<MediaStreamInterface> stream =
          RemoteStream(w.stream->first_stream_id());
      rtc::scoped_refptr<MediaStreamTrackInterface> track;
      if (w.type == cricket::MEDIA_TYPE_VIDEO) {
        // The track takes the far end's id, which is what `matches` compares when the next
        // description arrives.
        rtc::scoped_refptr<VideoTrackInterface> video = VideoTrack::Create(
            w.stream->id, RemoteVideoTrackSource::Create().get());
        stream->AddTrack(video.get());
        track = video;
      } else {
        rtc::scoped_refptr<AudioTrackInterface> audio =
            AudioTrack::Create(w.stream->id, RemoteAudioSource::Create());
        stream->AddTrack(audio.get());
        track = audio;
      }
      receiver = RtpReceiver::Create(track, {stream});
      receivers_.push_back(receiver);
      changes->added.push_back(receiver);
    }
    // Done for kept and new receivers alike, because a later description may announce other SSRCs
    // for a known track.
    receiver->SetSsrcs(w.stream->GetPrimarySsrcs(), w.stream->ssrcs);
  }
  std::map<uint32_t, RtcpMediaKind> remote_kinds;
  {
    std::lock_guard<std::mutex> lock(media_mutex_);
    // Rebuilt from nothing, unlike local_ssrcs_. An SSRC that the far end no longer announces
    // loses its clock rate, and OnRtpReceived then passes its packets on without one.
    remote_clock_rates_.clear();
    for (const Wanted& w : wanted) {
      const bool video = w.type == cricket::MEDIA_TYPE_VIDEO;
      for (uint32_t ssrc : w.stream->ssrcs) {
        remote_clock_rates_[ssrc] = video ? 90000 : 48000;
        remote_kinds[ssrc] =
            video ? RtcpMediaKind::kVideo : RtcpMediaKind::kAudio;
      }
    }
  }
  rtcp_->SetRemoteSsrcKinds(remote_kinds);
}

// Hands out a clone, which the caller may read on any thread while the connection replaces its
// own. The result is null before a description has been set.
std::unique_ptr<SessionDescriptionInterface>
PeerConnection::local_description_copy() const {
  std::unique_ptr<SessionDescriptionInterface> copy;
  RunOnSignalingThread([&] {
    if (local_description_)
      copy = local_description_->Clone();
  });
  return copy;
}

std::unique_ptr<SessionDescriptionInterface>
PeerConnection::remote_description_copy() const {
  std::unique_ptr<SessionDescriptionInterface> copy;
  RunOnSignalingThread([&] {
    if (remote_description_)
      copy = remote_description_->Clone();
  });
  return copy;
}

PeerConnectionInterface::SignalingState PeerConnection::signaling_state() {
  SignalingState state = kStable;
  RunOnSignalingThread([&] { state = signaling_state_; });
  return state;
}

PeerConnectionInterface::IceConnectionState
PeerConnection::ice_connection_state() {
  IceConnectionState state = kIceConnectionNew;
  // This is the last state told to the observer rather than the transport's newest one, so the
  // getter and the callbacks agree.
  RunOnSignalingThread([&] { state = reported_ice_state_; });
  return state;
}

PeerConnectionInterface::IceGatheringState
PeerConnection::ice_gathering_state() {
  IceGatheringState state = kIceGatheringNew;
  RunOnSignalingThread([&] {
    // No "gathering" state is reported in between: by the time the transport has started, its
    // candidates are there.
    state = transport_started_ ? kIceGatheringComplete : kIceGatheringNew;
  });
  return state;
}

void PeerConnection::Close() {
  RunOnSignalingThread([this] { DoClose(true); });
}

void PeerConnection::DoClose(bool notify) {
  // The exchange lets the first caller do the work and makes later ones return, so Close followed
  // by the destructor tears things down once.
  if (closed_.exchange(true))
    return;
  // Expires the weak tokens held by the queued state reports and the RTCP timer, which then return
  // without touching the connection.
  alive_.reset();
  local_streams_.clear();  // unregisters the stream observers
  // After this no transport callback runs.
  transport_->Stop();
  // Must come after the transport has stopped, because its packet callbacks reach into the media
  // path without a lock.
  media_path_.reset();
  signaling_state_ = kClosed;
  reported_ice_state_ = kIceConnectionClosed;
  reported_connection_state_ = PeerConnectionState::kClosed;
  if (notify) {
    // Called directly, because PostUnlessClosed would drop them now that closed_ is set. The
    // states are updated first, so an observer that asks from its callback already sees them
    // closed.
    observer_->OnIceConnectionChange(kIceConnectionClosed);
    observer_->OnConnectionChange(PeerConnectionState::kClosed);
    observer_->OnSignalingChange(kClosed);
  }
}

void PeerConnection::OnTransportState(cricket::IceTransportState ice,
                                      cricket::DtlsTransportState dtls) {
  const IceConnectionState ice_state = LegacyIceState(ice, dtls);
  const PeerConnectionState connection_state = ConnectionState(ice, dtls);
  // Copied from weak_alive_ and not from alive_, which DoClose may be resetting on the signaling
  // thread at this moment.
  std::weak_ptr<int> alive = weak_alive_;
  // The connection is not referenced from here: it may be in its
  // destructor, which waits for this thread.
  signaling_thread_->PostTask([this, alive, ice_state, connection_state] {
    // The token test is sufficient because DoClose, which expires it, runs on this same thread and
    // cannot come between the test and the calls below.
    if (!alive.lock())
      return;
    ReportStates(ice_state, connection_state);
    MaybeStartMedia();
  });
}

// Called after a transport state change and after a media path update, since either can be the
// last to happen. The media path may be told more than once that the transport is ready.
void PeerConnection::MaybeStartMedia() {
  if (!closed_.load() && media_path_ && transport_->srtp_active())
    media_path_->OnTransportReady();
}

void PeerConnection::ReportStates(IceConnectionState ice_state,
                                  PeerConnectionState connection_state) {
  if (closed_.load())
    return;
  // Each state is compared with the one last reported. When ICE goes from connected to completed
  // with DTLS connected, the ICE callbacks run, but the connection state stays connected and is
  // not reported again.
  if (ice_state != reported_ice_state_) {
    reported_ice_state_ = ice_state;
    observer_->OnIceConnectionChange(ice_state);
    observer_->OnStandardizedIceConnectionChange(ice_state);
  }
  // The observer may close the connection from its callback.
  if (closed_.load() || connection_state == reported_connection_state_)
    return;
  reported_connection_state_ = connection_state;
  observer_->OnConnectionChange(connection_state);
}

// Sends first and counts afterwards, so a packet the transport refuses is not counted. One dropped
// by the test hook is counted and reported as sent, which makes it look like loss on the network.
bool PeerConnection::SendRtpPacket(rtc::ArrayView<const uint8_t> packet) {
  std::function<bool(rtc::ArrayView<const uint8_t>)> lose;
  {
    std::lock_guard<std::mutex> lock(media_mutex_);
    // Copied under the lock and called outside it, so a slow hook does not hold up the other users
    // of the mutex.
    lose = rtp_loss_for_testing_;
  }
  // The fixed RTP header has 12 bytes. The reads below take the timestamp from bytes 4 to 7 and
  // the SSRC from bytes 8 to 11, so a shorter packet has to be turned away first.
  if (packet.size() < 12)
    return false;
  if (!(lose && lose(packet)) && !transport_->SendRtpPacket(packet))
    return false;
  const uint32_t timestamp =
      ByteReader<uint32_t>::ReadBigEndian(packet.data() + 4);
  const uint32_t ssrc = ByteReader<uint32_t>::ReadBigEndian(packet.data() + 8);
  std::lock_guard<std::mutex> lock(media_mutex_);
  RtpStreamCounters& counters = sent_streams_[ssrc];
  ++counters.packets;
  counters.bytes += packet.size();
  // SSRCs the description does not name count as video streams.
  LocalSsrc local;
  auto it = local_ssrcs_.find(ssrc);
  if (it != local_ssrcs_.end())
    local = it->second;
  counters.clock_rate = local.clock_rate;
  // Retransmission and FEC streams are reported with their media.
  if (local.primary) {
    // Sender reports carry 32-bit totals, so the counters are cut to their low 32 bits and wrap.
    // The RTP timestamp is passed together with the current time, which lets a report relate the
    // two clocks.
    rtcp_->SetSenderInfo(ssrc, static_cast<uint32_t>(counters.packets),
                         static_cast<uint32_t>(counters.bytes), timestamp,
                         rtc::TimeMillis(), counters.clock_rate, local.kind);
  }
  return true;
}

bool PeerConnection::SendRtcpPacket(rtc::ArrayView<const uint8_t> packet) {
  return transport_->SendRtcpPacket(packet);
}

// Replaces the previous callback, and an empty one turns the calls off. OnRtcpReceived works on a
// copy, so the old callback may still be running when this returns.
void PeerConnection::SetRtcpPacketCallback(
    std::function<void(rtc::ArrayView<const uint8_t>)> callback) {
  std::lock_guard<std::mutex> lock(media_mutex_);
  rtcp_callback_ = std::move(callback);
}

void PeerConnection::SetRtpLossForTesting(
    std::function<bool(rtc::ArrayView<const uint8_t>)> lose) {
  std::lock_guard<std::mutex> lock(media_mutex_);
  rtp_loss_for_testing_ = std::move(lose);
}

void PeerConnection::OnRtpReceived(rtc::ArrayView<const uint8_t> packet,
                                   int64_t arrival_us) {
  RtpPacketReceived parsed;
  // A packet that does not parse goes no further; its count ends up in the transport's
  // packets_discarded.
  if (!parsed.Parse(packet.data(), packet.size())) {
    malformed_rtp_.fetch_add(1);
    return;
  }
  parsed.set_arrival_time_ms(arrival_us / 1000);
  {
    std::lock_guard<std::mutex> lock(media_mutex_);
    auto rate = remote_clock_rates_.find(parsed.Ssrc());
    // Set before the statistics see the packet, because jitter is measured in ticks of this clock.
    // A packet with an unannounced SSRC still goes on to the statistics and the demuxer.
    if (rate != remote_clock_rates_.end())
      parsed.set_payload_type_frequency(rate->second);
  }
  receive_statistics_->OnRtpPacket(parsed);
  demuxer_.OnRtpPacket(parsed);
}

void PeerConnection::OnRtcpReceived(rtc::ArrayView<const uint8_t> packet,
                                    int64_t arrival_us) {
  // The transceiver gets the packet first and reports feedback through FeedbackCounter. The
  // registered callback then sees the same bytes, called outside the lock so that it may replace
  // itself.
  rtcp_->ReceivePacket(packet);
  std::function<void(rtc::ArrayView<const uint8_t>)> callback;
  {
    std::lock_guard<std::mutex> lock(media_mutex_);
    callback = rtcp_callback_;
  }
  if (callback)
    callback(packet);
}

// The caller must hold media_mutex_, and the pointer may be used for as long as it does. An SSRC
// on which nothing was sent gives null instead of a new entry, so stray feedback does not grow the
// map.
RtpStreamCounters* PeerConnection::FeedbackCounter::Find(uint32_t ssrc) {
  auto it = connection_->sent_streams_.find(ssrc);
  return it == connection_->sent_streams_.end() ? nullptr : &it->second;
}

void PeerConnection::FeedbackCounter::OnNack(
    uint32_t media_ssrc,
    const std::vector<uint16_t>& sequence_numbers) {
  // The media path is called before the mutex is taken. SendRtpPacket locks the same mutex, which
  // is not recursive, so a resend made from within this call would deadlock if it were held. The
  // callbacks below keep to the same rule.
  if (connection_->media_path_)
    connection_->media_path_->OnNack(media_ssrc, sequence_numbers);
  std::lock_guard<std::mutex> lock(connection_->media_mutex_);
  if (RtpStreamCounters* counters = Find(media_ssrc))
    ++counters->nack_count;
}

void PeerConnection::FeedbackCounter::OnKeyFrameRequest(uint32_t media_ssrc,
                                                        bool fir) {
  if (connection_->media_path_)
    connection_->media_path_->OnKeyFrameRequest(media_ssrc);
  std::lock_guard<std::mutex> lock(connection_->media_mutex_);
  // The conditional selects the counter itself, so the increment lands on either the FIR or the
  // PLI count.
  if (RtpStreamCounters* counters = Find(media_ssrc))
    ++(fir ? counters->fir_count : counters->pli_count);
}

void PeerConnection::FeedbackCounter::OnReportBlock(
    uint32_t media_ssrc,
    const rtcp::ReportBlock& block,
    int64_t rtt_ms) {
  if (connection_->media_path_) {
    connection_->media_path_->OnReportBlock(media_ssrc, block.fraction_lost(),
                                            rtt_ms);
  }
  std::lock_guard<std::mutex> lock(connection_->media_mutex_);
  if (RtpStreamCounters* counters = Find(media_ssrc)) {
    counters->has_report = true;
    ++counters->reports_received;
    counters->fraction_lost = block.fraction_lost();
    // The value is signed because duplicated packets can bring the cumulative loss below zero.
    counters->packets_lost = block.cumulative_lost_signed();
    counters->jitter = block.jitter();
    // A negative round trip means that this block gave no measurement. The last value, the total
    // and the count then stay as they are, so total divided by count remains a true average.
    if (rtt_ms >= 0) {
      counters->rtt_ms = rtt_ms;
      counters->total_rtt_ms += rtt_ms;
      ++counters->rtt_measurements;
    }
  }
}

void PeerConnection::FeedbackCounter::OnRemb(
    int64_t bitrate_bps,
    const std::vector<uint32_t>& ssrcs) {
  {
    std::lock_guard<std::mutex> lock(connection_->media_mutex_);
    // Kept for BuildStatsReport, which uses it as the bitrate estimate when there is no media
    // path.
    connection_->remote_estimate_bps_ = bitrate_bps;
  }
  if (connection_->media_path_)
    connection_->media_path_->OnRemb(bitrate_bps);
}

void PeerConnection::FeedbackCounter::OnReceiverRtt(int64_t rtt_ms) {
  if (connection_->media_path_)
    connection_->media_path_->OnReceiverRtt(rtt_ms);
}

// Creates the media path once; later calls, and calls after closing, change nothing. Descriptions
// already set are not passed on from here, so attach before negotiating: the path gets them when
// the next answer is applied.
void PeerConnection::AttachMedia(const MediaPath::Dependencies& media) {
  if (!media.video_encoder_factory && !media.video_decoder_factory &&
      !media.audio_encoder_factory && !media.audio_decoder_factory) {
    return;  // no engine: the media path would build nothing
  }
  RunOnSignalingThread([&] {
    if (!closed_.load() && !media_path_) {
      media_path_ =
          std::make_unique<MediaPath>(media, &media_transport_, &demuxer_,
                                      rtcp_.get(), receive_statistics_.get());
    }
  });
}

// Runs when an answer has made the state stable. The senders and receivers passed on have to match
// the descriptions, which is why the apply methods update them first.
void PeerConnection::UpdateMediaPath() {
  if (media_path_ && local_description_ && remote_description_) {
    media_path_->Update(*local_description_->description(),
                        *remote_description_->description(), senders_,
                        receivers_);
    MaybeStartMedia();
  }
}

void PeerConnection::StartRtcpTimer() {
  // One delayed task is pending at a time. The task clears this flag and calls the method again,
  // which arms the next one with a fresh delay.
  if (rtcp_timer_started_)
    return;
  rtcp_timer_started_ = true;
  std::weak_ptr<int> alive = weak_alive_;
  // RFC 3550 spreads reports around the interval; 1 s with +-25 %.
  const uint32_t delay_ms =
      750 + static_cast<uint32_t>(rtc::TimeMicros() % 500);
  signaling_thread_->PostDelayedTask(
      [this, alive] {
        if (!alive.lock())
          return;
        // Before SRTP is active there are no keys to protect a report with, so that round is
        // skipped while the timer keeps going.
        if (transport_->srtp_active()) {
          rtcp_->SendCompoundPacket();
          if (media_path_)
            media_path_->MaybeSendRemb();
        }
        rtcp_timer_started_ = false;
        StartRtcpTimer();
      },
      delay_ms);
}

void PeerConnection::GetStats(RTCStatsCollectorCallback* callback) {
  rtc::scoped_refptr<RTCStatsCollectorCallback> ref(callback);
  // The report is built during this call and only its delivery is posted, so its figures are those
  // of the moment of the request. After closing, the callback is not answered.
  RunOnSignalingThread([&] {
    if (closed_.load() || !ref)
      return;
    rtc::scoped_refptr<const RTCStatsReport> report = BuildStatsReport();
    PostUnlessClosed([ref, report] { ref->OnStatsDelivered(report); });
  });
}

rtc::scoped_refptr<const RTCStatsReport> PeerConnection::BuildStatsReport()
    const {
  const int64_t now = rtc::TimeMicros();
  rtc::scoped_refptr<RTCStatsReport> report = RTCStatsReport::Create(now);
  std::map<uint32_t, RtpStreamCounters> sent;
  std::map<uint32_t, int> clock_rates;
  int64_t remote_estimate_bps = 0;
  {
    // The tables are copied so that the mutex is free while the report is put together; packets
    // can be sent and received meanwhile.
    std::lock_guard<std::mutex> lock(media_mutex_);
    sent = sent_streams_;
    clock_rates = remote_clock_rates_;
    remote_estimate_bps = remote_estimate_bps_;
  }
  // Requests come every second or so: the fraction lost covers the time
  // since the previous one.
  std::map<uint32_t, uint8_t> fraction_lost;
  for (const rtcp::ReportBlock& block : receive_statistics_->RtcpReportBlocks(
           std::numeric_limits<size_t>::max())) {
    fraction_lost[block.source_ssrc()] = block.fraction_lost();
  }
  for (const auto& sender : senders_) {
    const bool video = sender->media_type() == cricket::MEDIA_TYPE_VIDEO;
    const std::string track_id = AddTrackStats(
        report.get(), "sender", sender->id(), video, now,
        [&](RTCMediaStreamTrackStats* track) {
          if (media_path_)
            media_path_->FillSenderTrackStats(sender->id(), track);
        });
    for (uint32_t ssrc : sender->primary_ssrcs()) {
      auto outbound = MakeRtpStreamStats<RTCOutboundRTPStreamStats>(
          "RTCOutboundRTP", video, ssrc, track_id, now);
      // An SSRC on which nothing was sent gets a default entry in this local copy, so its stream
      // is still listed.
      const RtpStreamCounters& counters = sent[ssrc];
      outbound->packets_sent = static_cast<uint32_t>(counters.packets);
      outbound->bytes_sent = counters.bytes;
      outbound->nack_count = counters.nack_count;
      outbound->fir_count = counters.fir_count;
      outbound->pli_count = counters.pli_count;
      outbound->fraction_lost = counters.fraction_lost / 256.0;
      outbound->packets_lost = counters.packets_lost;
      if (counters.rtt_ms >= 0)
        outbound->goog_rtt = static_cast<double>(counters.rtt_ms);
      outbound->reports_sent = rtcp_->sender_reports_sent(ssrc);
      if (media_path_)
        media_path_->FillOutboundStats(ssrc, outbound.get());
      // A remote object is made once the far end has reported on this SSRC. Its id is read before
      // the move, after which `remote` is null.
      if (counters.has_report) {
        auto remote =
            MakeRemoteInboundStats(video, ssrc, counters, outbound->id(), now);
        outbound->remote_id = remote->id();
        report->AddStats(std::move(remote));
      }
      report->AddStats(std::move(outbound));
    }
  }
  // One path carries every stream: the round trip is the transport's.
  const RtcpTransceiver::ReceiverRttStats receiver_rtt =
      rtcp_->receiver_rtt_stats();
  for (const auto& receiver : receivers_) {
    const bool video = receiver->media_type() == cricket::MEDIA_TYPE_VIDEO;
    const std::string track_id = AddTrackStats(
        report.get(), "receiver", receiver->id(), video, now,
        [&](RTCMediaStreamTrackStats* track) {
          // The track object describes the track as a whole, so the first primary SSRC stands for
          // it; the loop below covers each SSRC.
          const std::vector<uint32_t> ssrcs = receiver->primary_ssrcs();
          if (media_path_ && !ssrcs.empty())
            media_path_->FillReceiverTrackStats(ssrcs[0], track);
        });
    for (uint32_t ssrc : receiver->primary_ssrcs()) {
      auto inbound = MakeRtpStreamStats<RTCInboundRTPStreamStats>(
          "RTCInboundRTP", video, ssrc, track_id, now);
      RtpReceiveStats counters;
      receive_statistics_->GetStats(ssrc, &counters);
      inbound->packets_received =
          static_cast<uint32_t>(counters.packets_received);
      inbound->bytes_received = counters.bytes_received;
      inbound->packets_lost = static_cast<int32_t>(counters.packets_lost);
      inbound->fraction_lost = fraction_lost[ssrc] / 256.0;
      // An SSRC without a known clock gives 0 here and its jitter stays unset. With 48000, a
      // jitter of 480 ticks becomes 0.01 s.
      const int rate = clock_rates[ssrc];
      if (rate > 0)
        inbound->jitter = static_cast<double>(counters.jitter) / rate;
      if (media_path_)
        media_path_->FillInboundStats(ssrc, inbound.get());
      RtcpTransceiver::RemoteSenderStats remote_sender;
      // Present once the far end's sender reports for this SSRC have been seen; until then the
      // inbound object has no remote_id.
      if (rtcp_->GetRemoteSenderStats(ssrc, &remote_sender)) {
        auto remote = MakeRemoteOutboundStats(video, ssrc, remote_sender,
                                              receiver_rtt, inbound->id(), now);
        inbound->remote_id = remote->id();
        report->AddStats(std::move(remote));
      }
      report->AddStats(std::move(inbound));
    }
  }
  const TransportCounters counters = transport_->counters();
  const std::string transport_id = kTransportStatsId;
  auto transport = std::make_unique<RTCTransportStats>(transport_id, now);
  transport->bytes_sent = counters.bytes_sent;
  transport->bytes_received = counters.bytes_received;
  transport->dtls_state = DtlsStateName(transport_->dtls_state());
  const std::string srtp_cipher = transport_->srtp_cipher();
  // An empty name means that no cipher is known yet; the field is then left unset instead of being
  // reported as empty text.
  if (!srtp_cipher.empty())
    transport->srtp_cipher = srtp_cipher;
  const std::string dtls_cipher = transport_->dtls_cipher();
  if (!dtls_cipher.empty())
    transport->dtls_cipher = dtls_cipher;
  // Adds up the losses of several layers: packets the transport dropped, RTP that did not parse
  // and malformed RTCP.
  transport->packets_discarded =
      counters.dropped.not_demuxable + counters.dropped.malformed_dtls +
      counters.dropped.before_srtp + counters.dropped.unprotect_failed +
      malformed_rtp_.load() + rtcp_->malformed_packets();
  cricket::IceCandidateAddress local, remote;
  // Without a selected pair the report has no pair object and the transport names none. The state
  // fields are constants, because a pair is selected after its checks have succeeded.
  if (transport_->GetSelectedPair(&local, &remote)) {
    const std::string pair_id = "RTCIceCandidatePair_" + local.address + ":" +
                                std::to_string(local.port) + "_" +
                                remote.address + ":" +
                                std::to_string(remote.port);
    auto pair = std::make_unique<RTCIceCandidatePairStats>(pair_id, now);
    pair->transport_id = transport_id;
    pair->state = "succeeded";
    pair->nominated = true;
    pair->writable = true;
    // The pair repeats the transport's byte counters, as no separate count per pair is read here.
    pair->bytes_sent = counters.bytes_sent;
    pair->bytes_received = counters.bytes_received;
    // The send-side estimate when media runs; otherwise the far end's
    // REMB is the best word on the path's capacity.
    if (media_path_) {
      pair->available_outgoing_bitrate =
          static_cast<double>(media_path_->target_bitrate_bps());
    } else if (remote_estimate_bps > 0) {
      pair->available_outgoing_bitrate =
          static_cast<double>(remote_estimate_bps);
    }
    // Set before the transport object is moved into the report below, since it can no longer be
    // changed through this pointer afterwards.
    transport->selected_candidate_pair_id = pair_id;
    report->AddStats(std::move(pair));
  }
  report->AddStats(std::move(transport));
  return report;
}

}  // namespace webrtc
