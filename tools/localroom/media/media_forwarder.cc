/*
 * Relays RTP from publishing legs to subscribing legs and carries the subscribers' feedback back.
 * SetPublisherOffer stores a publisher's streams, PublishTrack then claims one of them, and
 * Subscribe gives a subscriber its output SSRCs through a rewriter. Media runs from
 * OnPublisherRtp, through an optional rate cap, to ForwardPublisherRtp; NACK, PLI and FIR run the
 * other way, looked up by output SSRC. FeedbackTick adds receiver reports, REMB and key frame
 * retries. mutex_ guards the leg and track maps and is released before packets are sent, the
 * listener is called or an endpoint is stopped.
 */
#include "tools/localroom/media/media_forwarder.h"

#include <json/json.h>
#include <strings.h>
#include <sys/random.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <utility>

#include "api/jsep.h"
#include "modules/remote_bitrate_estimator/remote_bitrate_estimator_abs_send_time.h"
#include "modules/rtp_rtcp/include/receive_statistics.h"
#include "modules/rtp_rtcp/source/rtcp_packet.h"
#include "modules/rtp_rtcp/source/rtcp_packet/common_header.h"
#include "modules/rtp_rtcp/source/rtcp_packet/fir.h"
#include "modules/rtp_rtcp/source/rtcp_packet/nack.h"
#include "modules/rtp_rtcp/source/rtcp_packet/pli.h"
#include "modules/rtp_rtcp/source/rtcp_packet/receiver_report.h"
#include "modules/rtp_rtcp/source/rtcp_packet/remb.h"
#include "modules/rtp_rtcp/source/rtcp_packet/sender_report.h"
#include "modules/rtp_rtcp/source/rtp_header_extensions.h"
#include "modules/rtp_rtcp/source/rtp_packet_received.h"
#include "pc/session_description.h"
#include "rtc_base/event.h"
#include "rtc_base/logging.h"
#include "rtc_base/task_queue.h"
#include "system_wrappers/include/clock.h"
#include "tools/localroom/media/rtp_capabilities.h"

namespace zelvo {
namespace localroom {

namespace {

// A minimum, not a period, because FeedbackTick checks it only on its own ticks. With ticks 300 ms
// apart, a report due at 1000 ms goes out at about 1200 ms.
constexpr int kReportIntervalMs = 1000;
constexpr int kKeyFrameRetryMs = 1000;
// RTCP counts report blocks in a five-bit field, so one report holds at most 31.
constexpr size_t kMaxReportBlocks = 31;
// The forwarder's REMB to a publisher whose packets carry no abs-send-time:
// what arrives plus room to grow, never below a rate that lets a
// three-layer simulcast sender start all its layers; under real loss,
// below what arrives.
constexpr int64_t kRembFloorBps = 2000000;
constexpr int64_t kRembCeilingBps = 30000000;
constexpr double kRembGrowth = 1.5;
constexpr double kRembLossThreshold = 0.1;
// A delay-based estimate this much below the last REMB goes out at once
// rather than with the next report: the queue it found keeps growing
// until the publisher hears of it.
constexpr double kRembPromptDecrease = 0.97;
constexpr int kAudioClockHz = 48000;
constexpr int kVideoClockHz = 90000;

// Steady time, so changes to the wall clock cannot stretch or shrink the intervals measured with
// it. Only differences between two values mean anything.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Never returns 0, because an SSRC of 0 stands for an absent RTX or FEC stream in this code. A
// failed or short getrandom also resets the value to 0 and so draws again.
uint32_t RandomSsrc() {
  uint32_t ssrc = 0;
  while (ssrc == 0) {
    if (getrandom(&ssrc, sizeof(ssrc), 0) != sizeof(ssrc))
      ssrc = 0;
  }
  return ssrc;
}

// Upper and lower case both match; a kind that is not video is handled as audio.
bool IsVideoKind(const std::string& kind) {
  return kind.size() == 5 && strncasecmp(kind.c_str(), "video", 5) == 0;
}

// Turns the arriving rate and the worst loss fraction into a REMB. Up to 10% loss, 1 Mbps gives
// 1.5 Mbps and is lifted to the 2 Mbps floor, 4 Mbps gives 6 Mbps, and 25 Mbps gives 37.5 Mbps and
// is cut to 30 Mbps. At 20% loss, 1 Mbps becomes 900 kbps: the 2 Mbps floor does not apply there,
// only one of 100 kbps.
int64_t RembEstimate(int64_t received_bps, double loss) {
  if (loss > kRembLossThreshold) {
    return std::max<int64_t>(
        100000, static_cast<int64_t>(received_bps * (1.0 - loss / 2)));
  }
  return std::min(kRembCeilingBps,
                  std::max(kRembFloorBps,
                           static_cast<int64_t>(received_bps * kRembGrowth)));
}

void Send(MediaEndpoint* endpoint, const webrtc::rtcp::RtcpPacket& packet) {
  const std::vector<uint8_t> bytes = packet.Build();
  endpoint->SendRtcp(rtc::ArrayView<const uint8_t>(bytes.data(), bytes.size()));
}

}  // namespace

// What one incoming SSRC of a publisher means: its track, its simulcast layer and whether it
// carries media, RTX or FEC.
struct MediaForwarder::Source {
  std::string track_id;
  int layer = 0;
  ForwardedPacket::Role role = ForwardedPacket::Role::kMedia;
};

// One client connection, either publishing or subscribing for its whole life. FindLeg hands out
// shared pointers, so a leg can outlive its removal from legs_ until the last user lets go; tracks
// and subscriptions refer to it weakly.
struct MediaForwarder::Leg {
  std::string id;
  std::string room;
  std::string user_id;
  bool publishing = false;
  std::unique_ptr<MediaEndpoint> endpoint;
  // The sender SSRC of the RTCP the forwarder makes on this leg.
  uint32_t rtcp_ssrc = 0;

  // Guarded by the forwarder's lock.
  bool connected_once = false;
  std::vector<cricket::StreamParams> offered_audio;
  std::vector<cricket::StreamParams> offered_video;
  // Keyed by the SSRC the publisher sends. PublishTrack adds entries and RemoveTrackLocked erases
  // them; a packet or sender report whose SSRC is not here is not forwarded.
  std::map<uint32_t, Source> sources;
  std::set<std::string> published;
  std::map<std::string, std::shared_ptr<Subscription>> subscriptions;
  // Holds the media and RTX output SSRCs, which subscriber feedback names. An FEC SSRC is not
  // entered.
  std::map<uint32_t, std::shared_ptr<Subscription>> by_output_ssrc;
  std::set<uint32_t> used_ssrcs;
  // Raised under the lock for each FIR to this publisher, since a repeated number marks a repeat
  // of the same request. It wraps from 255 to 0.
  uint8_t fir_sequence_number = 0;
  uint64_t bytes_at_last_report = 0;
  int64_t last_report_ms = 0;

  // The test control of SetRateCap, read and replaced atomically: the
  // transport thread reads it for every packet.
  std::shared_ptr<RateCappedQueue> rate_cap;

  // Thread-safe on their own.
  std::unique_ptr<webrtc::ReceiveStatistics> receive_statistics;
  // A publisher's uplink as the delay of its packets shows it, from the
  // abs-send-time of the media and FEC packets (retransmissions carry the
  // send time of the original) at their arrival behind any rate cap.
  std::unique_ptr<webrtc::RemoteBitrateEstimatorAbsSendTime> bitrate_estimator;
  // Set by the first packet with a readable send time and never cleared, so the leg moves from
  // RembEstimate to the delay-based estimate for good.
  std::atomic<bool> has_send_times{false};
  std::atomic<int64_t> last_remb_bps{0};
  std::atomic<uint64_t> bytes_received{0};
  std::atomic<uint64_t> nacks_sent{0};
  std::atomic<uint64_t> key_frame_requests_sent{0};
};

// A published track. The index into layers is the layer number used in sources, in the rewriter
// and in LayerForProfile.
struct MediaForwarder::Track {
  std::string id;
  std::string room;
  std::string user_id;
  std::string kind;
  bool video = false;
  std::vector<StreamSsrcs> layers;
  std::weak_ptr<Leg> publisher;
  // Guarded by the forwarder's lock: the last timestamp seen on each
  // layer, to tell a frame's first packet.
  std::vector<uint32_t> last_timestamps;
  // Needed because 0 is a valid RTP timestamp, so last_timestamps alone cannot mark a layer that
  // has had no packet.
  std::vector<bool> seen;
  // Copy on write: a list stored here is not changed in place. Subscribe and
  // RemoveSubscriptionLocked put a new vector here under the lock, so a packet thread can take the
  // pointer, unlock and go through a list that stays as it was.
  std::shared_ptr<const std::vector<std::shared_ptr<Subscription>>>
      subscribers =
          std::make_shared<std::vector<std::shared_ptr<Subscription>>>();
};

// One track going to one subscribing leg, held by the leg's maps and by the track's subscriber
// list. The rewriter is also called without the forwarder's lock, from packet, feedback and
// control paths, so it cannot count on mutex_ to protect its state.
struct MediaForwarder::Subscription {
  Subscription(std::vector<StreamSsrcs> layers, StreamSsrcs output)
      : rewriter(std::move(layers), output) {}
  std::string track_id;
  bool video = false;
  std::weak_ptr<Leg> leg;
  std::weak_ptr<Leg> publisher;
  RtpStreamRewriter rewriter;
  std::atomic<int64_t> last_key_frame_request_ms{0};
  // Guarded by the forwarder's lock: the profile asked for last.
  std::string profile;
};

// Any text but "low" and "medium", an empty one included, asks for layer 2, whatever number of
// layers the track has.
int MediaForwarder::LayerForProfile(const std::string& profile) {
  if (profile == "low")
    return 0;
  if (profile == "medium")
    return 1;
  return 2;
}

MediaForwarder::MediaForwarder(const Options& options, Listener* listener)
    : options_(options),
      listener_(listener),
      feedback_queue_(std::make_unique<rtc::TaskQueue>("localroom-media")) {
  feedback_queue_->PostDelayedTask([this] { FeedbackTick(); },
                                   options_.feedback_interval_ms);
}

MediaForwarder::~MediaForwarder() {
  // From here on a tick that starts returns at once and posts no successor.
  stopping_.store(true);
  // A tick already past its check still posts the next one through
  // feedback_queue_: let it end on the queue before the queue goes.
  rtc::Event idle;
  feedback_queue_->PostTask([&idle] { idle.Set(); });
  idle.Wait(rtc::Event::kForever);
  feedback_queue_.reset();
  std::map<std::string, std::shared_ptr<Leg>> legs;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // With both maps empty, a callback that still runs finds no leg or track: OnConnected tells
    // the listener nothing, and newly arriving media is dropped.
    legs.swap(legs_);
    tracks_.clear();
  }
  for (auto& entry : legs) {
    entry.second->endpoint->Stop();
    StopRateCap(entry.second.get());
    std::lock_guard<std::mutex> lock(mutex_);
    entry.second->subscriptions.clear();
    entry.second->by_output_ssrc.clear();
  }
}

bool MediaForwarder::CreateLeg(const std::string& leg_id,
                               const std::string& room,
                               const std::string& user_id,
                               bool publishing,
                               const std::string& policy,
                               const LegDescription& description) {
  auto leg = std::make_shared<Leg>();
  leg->id = leg_id;
  leg->room = room;
  leg->user_id = user_id;
  leg->publishing = publishing;
  leg->rtcp_ssrc = RandomSsrc();
  MediaEndpoint::Config config;
  config.bind_address = options_.bind_address;
  config.policy = MediaEndpoint::PolicyFromText(policy);
  leg->endpoint = std::make_unique<MediaEndpoint>(config);
  // The endpoint belongs to the leg and keeps these callbacks, so a shared pointer in them would
  // form a cycle and the leg would never be freed.
  std::weak_ptr<Leg> weak = leg;
  if (publishing) {
    // Both objects are made for publishers only and stay null on a subscriber. The code that uses
    // them is reached only for publishing legs.
    leg->receive_statistics =
        webrtc::ReceiveStatistics::Create(webrtc::Clock::GetRealTimeClock());
    leg->bitrate_estimator =
        std::make_unique<webrtc::RemoteBitrateEstimatorAbsSendTime>();
    leg->endpoint->SetRtpCallback(
        [this, weak](rtc::ArrayView<const uint8_t> packet,
                     int64_t arrival_time_us) {
          if (auto self = weak.lock())
            OnPublisherRtp(self, packet, arrival_time_us);
        });
    leg->endpoint->SetRtcpCallback(
        [this, weak](rtc::ArrayView<const uint8_t> packet, int64_t) {
          if (auto self = weak.lock())
            OnPublisherRtcp(self, packet);
        });
  } else {
    leg->endpoint->SetRtcpCallback(
        [this, weak](rtc::ArrayView<const uint8_t> packet, int64_t) {
          if (auto self = weak.lock())
            OnSubscriberRtcp(self, packet);
        });
  }
  leg->endpoint->SetConnectedCallback(
      [this, leg_id](bool up) { OnConnected(leg_id, up); });
  if (!leg->endpoint->Start())
    return false;
  // A subscriber never tells its fingerprint; a publisher does in its
  // offer, which SetPublisherOffer reads.
  if (!publishing && !leg->endpoint->AcceptAnyRemoteCertificate())
    return false;
  // If the id is taken, the new leg is dropped. The lock is declared after the leg and so is
  // released first; the endpoint then stops without mutex_ held, which its callbacks may be
  // waiting for.
  std::lock_guard<std::mutex> lock(mutex_);
  if (legs_.count(leg_id))
    return false;
  DescribeLocked(*leg, description);
  legs_[leg_id] = leg;
  return true;
}

void MediaForwarder::DescribeLocked(const Leg& leg,
                                    const LegDescription& description) const {
  if (description.ice_parameters)
    *description.ice_parameters = leg.endpoint->IceParameters();
  if (description.ice_candidates)
    *description.ice_candidates = leg.endpoint->IceCandidates();
  if (description.dtls_parameters)
    *description.dtls_parameters = leg.endpoint->DtlsParameters();
}

bool MediaForwarder::RestartLeg(const std::string& leg_id,
                                const LegDescription& description) {
  std::shared_ptr<Leg> leg = FindLeg(leg_id);
  if (!leg || !leg->endpoint->RestartIce())
    return false;
  std::lock_guard<std::mutex> lock(mutex_);
  DescribeLocked(*leg, description);
  return true;
}

void MediaForwarder::CloseLeg(const std::string& leg_id) {
  std::shared_ptr<Leg> leg;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = legs_.find(leg_id);
    if (it == legs_.end())
      return;
    leg = it->second;
    legs_.erase(it);
    // Copied, as the subscription ids are below, because the two Remove methods erase from the
    // leg's own containers while the loops run.
    const std::set<std::string> published = leg->published;
    for (const std::string& track_id : published)
      RemoveTrackLocked(track_id);
    std::vector<std::string> subscribed;
    for (const auto& entry : leg->subscriptions)
      subscribed.push_back(entry.first);
    for (const std::string& track_id : subscribed)
      RemoveSubscriptionLocked(leg.get(), track_id);
  }
  // Outside the lock: stopping waits for the leg's transport thread, whose
  // callbacks take it, and for the cap's delivery, which takes it too.
  leg->endpoint->Stop();
  StopRateCap(leg.get());
}

bool MediaForwarder::HasLeg(const std::string& leg_id) const {
  return FindLeg(leg_id) != nullptr;
}

std::vector<std::string> MediaForwarder::LegsOf(
    const std::string& user_id) const {
  std::vector<std::string> ids;
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& entry : legs_) {
    if (entry.second->user_id == user_id)
      ids.push_back(entry.first);
  }
  return ids;
}

std::shared_ptr<MediaForwarder::Leg> MediaForwarder::FindLeg(
    const std::string& leg_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = legs_.find(leg_id);
  return it == legs_.end() ? nullptr : it->second;
}

// Reads the publisher's certificate fingerprint and stream list from an SDP offer. It must come
// before PublishTrack, which can only choose from the lists kept here. When it returns false, for
// a wrong leg, an offer that does not parse or a missing fingerprint, the lists are left as they
// were.
bool MediaForwarder::SetPublisherOffer(const std::string& leg_id,
                                       const std::string& sdp) {
  std::shared_ptr<Leg> leg = FindLeg(leg_id);
  if (!leg || !leg->publishing)
    return false;
  webrtc::SdpParseError error;
  std::unique_ptr<webrtc::SessionDescriptionInterface> offer(
      webrtc::CreateSessionDescription("offer", sdp, &error));
  if (!offer) {
    RTC_LOG(LS_WARNING) << "MediaForwarder: the offer of " << leg_id
                        << " does not parse: " << error.description;
    return false;
  }
  const cricket::SessionDescription* description = offer->description();
  const cricket::TransportInfo* transport =
      description->transport_infos().empty()
          ? nullptr
          : &description->transport_infos().front();
  if (!transport || transport->description.fingerprint.empty())
    return false;
  // The first offer fixes the fingerprint; later ones (new tracks, ICE
  // restarts) keep the DTLS association.
  static_cast<void>(leg->endpoint->SetRemoteFingerprint(
      transport->description.fingerprint.algorithm,
      transport->description.fingerprint.value));
  std::lock_guard<std::mutex> lock(mutex_);
  // The lists are replaced, not merged. Tracks already published do not depend on them, as their
  // SSRCs are in sources.
  leg->offered_audio.clear();
  leg->offered_video.clear();
  for (const cricket::ContentInfo& content : description->contents()) {
    const cricket::MediaContentDescription* media = content.media_description();
    if (!media || content.rejected)
      continue;
    auto& offered = media->type() == cricket::MEDIA_TYPE_VIDEO
                        ? leg->offered_video
                        : leg->offered_audio;
    for (const cricket::StreamParams& stream : media->streams()) {
      if (stream.has_ssrcs())
        offered.push_back(stream);
    }
  }
  return true;
}

// Ties a track id to one stream of the latest offer and enters its SSRCs in sources, from which
// moment its packets are recognised. A track id already in use, even in another room, is refused,
// and so is a kind with no unclaimed stream left.
bool MediaForwarder::PublishTrack(const std::string& leg_id,
                                  const std::string& track_id,
                                  const std::string& local_id,
                                  const std::string& kind) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto leg_it = legs_.find(leg_id);
  if (leg_it == legs_.end() || !leg_it->second->publishing ||
      tracks_.count(track_id)) {
    return false;
  }
  Leg* leg = leg_it->second.get();
  const bool video = IsVideoKind(kind);
  const auto& offered = video ? leg->offered_video : leg->offered_audio;
  // The sender's track id is the client's local id; a sender whose SSRCs
  // are taken already belongs to another track.
  const cricket::StreamParams* chosen = nullptr;
  for (const cricket::StreamParams& stream : offered) {
    if (!leg->sources.count(stream.first_ssrc()) && stream.id == local_id)
      chosen = &stream;
  }
  // With no match by id, the first unclaimed stream is taken. If the offer lists A, B and C, A is
  // claimed and local_id matches none, B is chosen.
  for (const cricket::StreamParams& stream : offered) {
    if (!chosen && !leg->sources.count(stream.first_ssrc()))
      chosen = &stream;
  }
  if (!chosen)
    return false;
  auto track = std::make_shared<Track>();
  track->id = track_id;
  track->room = leg->room;
  track->user_id = leg->user_id;
  track->kind = kind;
  track->video = video;
  track->publisher = leg_it->second;
  // Video has one primary SSRC per simulcast layer: three primaries give layers 0, 1 and 2. Audio
  // is a single layer with the stream's first SSRC.
  const std::vector<uint32_t> primaries =
      video ? chosen->GetPrimarySsrcs()
            : std::vector<uint32_t>{chosen->first_ssrc()};
  for (size_t layer = 0; layer < primaries.size(); ++layer) {
    StreamSsrcs ssrcs;
    ssrcs.media = primaries[layer];
    if (video) {
      // The SSRCs for RTX and FEC stay 0 when the stream has no such pair. FEC is read only for a
      // single layer, because Subscribe gives merged layers new SSRCs and no FEC stream.
      chosen->GetFidSsrc(ssrcs.media, &ssrcs.rtx);
      if (primaries.size() == 1)
        chosen->GetFecFrSsrc(ssrcs.media, &ssrcs.fec);
    }
    track->layers.push_back(ssrcs);
    const int index = static_cast<int>(layer);
    leg->sources[ssrcs.media] = {track_id, index,
                                 ForwardedPacket::Role::kMedia};
    if (ssrcs.rtx)
      leg->sources[ssrcs.rtx] = {track_id, index, ForwardedPacket::Role::kRtx};
    if (ssrcs.fec)
      leg->sources[ssrcs.fec] = {track_id, index, ForwardedPacket::Role::kFec};
  }
  // ForwardPublisherRtp indexes both vectors with the layer from sources, so they must be as long
  // as layers.
  track->last_timestamps.assign(track->layers.size(), 0);
  track->seen.assign(track->layers.size(), false);
  leg->published.insert(track_id);
  tracks_[track_id] = track;
  return true;
}

void MediaForwarder::UnpublishTrack(const std::string& track_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  RemoveTrackLocked(track_id);
}

// Ends a track for its publisher and its subscribers. Needs mutex_ held; an unknown id does
// nothing.
void MediaForwarder::RemoveTrackLocked(const std::string& track_id) {
  auto it = tracks_.find(track_id);
  if (it == tracks_.end())
    return;
  std::shared_ptr<Track> track = it->second;
  // Erased before the loop over the subscribers: RemoveSubscriptionLocked then no longer finds the
  // track and returns before it replaces the subscriber list, so the list stays alive and
  // unchanged under the loop.
  tracks_.erase(it);
  if (std::shared_ptr<Leg> publisher = track->publisher.lock()) {
    publisher->published.erase(track_id);
    for (const StreamSsrcs& layer : track->layers) {
      publisher->sources.erase(layer.media);
      publisher->sources.erase(layer.rtx);
      publisher->sources.erase(layer.fec);
    }
  }
  for (const auto& subscription : *track->subscribers) {
    if (std::shared_ptr<Leg> leg = subscription->leg.lock())
      RemoveSubscriptionLocked(leg.get(), track_id);
  }
}

bool MediaForwarder::HasTrack(const std::string& track_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return tracks_.count(track_id) > 0;
}

int MediaForwarder::LayerCount(const std::string& track_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = tracks_.find(track_id);
  return it == tracks_.end() ? 0 : static_cast<int>(it->second->layers.size());
}

uint32_t MediaForwarder::NewSsrcLocked(Leg* leg) {
  for (;;) {
    const uint32_t ssrc = RandomSsrc();
    if (leg->used_ssrcs.insert(ssrc).second)
      return ssrc;
  }
}

// Adds a track to a subscribing leg and describes the output SSRCs in rtp_parameters, which may be
// null. A repeated call for the same pair keeps the subscription and its SSRCs and only applies
// the profile, for video. It returns false when the leg or track is unknown or the leg is a
// publisher.
bool MediaForwarder::Subscribe(const std::string& leg_id,
                               const std::string& track_id,
                               const std::string& profile,
                               Json::Value* rtp_parameters) {
  std::shared_ptr<Subscription> subscription;
  bool request_key_frame = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto leg_it = legs_.find(leg_id);
    auto track_it = tracks_.find(track_id);
    if (leg_it == legs_.end() || leg_it->second->publishing ||
        track_it == tracks_.end()) {
      return false;
    }
    Leg* leg = leg_it->second.get();
    Track* track = track_it->second.get();
    auto existing = leg->subscriptions.find(track_id);
    if (existing != leg->subscriptions.end()) {
      subscription = existing->second;
    } else {
      // One stream keeps its SSRCs, so that its RS-FEC stays valid; layers
      // are merged onto SSRCs of the forwarder's own.
      StreamSsrcs output = track->layers.front();
      // A single layer with media 1111 and RTX 2222 keeps both numbers on a leg that uses neither.
      // If a stream there already has 2222, both are drawn anew and any FEC is dropped. An absent
      // SSRC does not prevent keeping, as 0 is never put in used_ssrcs.
      const bool keep = track->layers.size() == 1 &&
                        !leg->used_ssrcs.count(output.media) &&
                        !leg->used_ssrcs.count(output.rtx) &&
                        !leg->used_ssrcs.count(output.fec);
      if (keep) {
        for (uint32_t ssrc : {output.media, output.rtx, output.fec}) {
          if (ssrc)
            leg->used_ssrcs.insert(ssrc);
        }
      } else {
        const bool has_rtx = output.rtx != 0;
        output = StreamSsrcs();
        output.media = NewSsrcLocked(leg);
        if (has_rtx)
          output.rtx = NewSsrcLocked(leg);
      }
      // The rewriter gets all layers but one output, so the subscriber sees a single stream
      // whichever layer is forwarded.
      subscription = std::make_shared<Subscription>(track->layers, output);
      subscription->track_id = track_id;
      subscription->video = track->video;
      subscription->leg = leg_it->second;
      subscription->publisher = track->publisher;
      leg->subscriptions[track_id] = subscription;
      leg->by_output_ssrc[output.media] = subscription;
      if (output.rtx)
        leg->by_output_ssrc[output.rtx] = subscription;
      auto subscribers =
          std::make_shared<std::vector<std::shared_ptr<Subscription>>>(
              *track->subscribers);
      subscribers->push_back(subscription);
      track->subscribers = subscribers;
      // Before the leg's first connection nothing is forwarded to it, so a key frame would be
      // wasted; OnConnected asks for it then.
      request_key_frame = track->video && leg->connected_once;
    }
    if (track->video) {
      subscription->profile = profile;
      subscription->rewriter.SelectLayer(LayerForProfile(profile));
    }
    const StreamSsrcs& output = subscription->rewriter.output();
    Json::Value encoding(Json::objectValue);
    encoding["ssrc"] = static_cast<Json::UInt64>(output.media);
    // Indexing a missing JSON member creates it, so the RTX and FEC objects are touched only when
    // their SSRC exists.
    if (output.rtx)
      encoding["rtx"]["ssrc"] = static_cast<Json::UInt64>(output.rtx);
    if (output.fec)
      encoding["rsfec-01"]["ssrc"] = static_cast<Json::UInt64>(output.fec);
    Json::Value parameters(Json::objectValue);
    parameters["encodings"].append(encoding);
    parameters["rtcp"]["cname"] = track->user_id;
    if (rtp_parameters)
      *rtp_parameters = parameters;
  }
  if (request_key_frame)
    RequestKeyFrame(subscription, false);
  return true;
}

void MediaForwarder::Unsubscribe(const std::string& leg_id,
                                 const std::string& track_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = legs_.find(leg_id);
  if (it != legs_.end())
    RemoveSubscriptionLocked(it->second.get(), track_id);
}

void MediaForwarder::UnsubscribeRoom(const std::string& track_id,
                                     const std::string& room) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = tracks_.find(track_id);
  if (it == tracks_.end())
    return;
  // A copy: each removal replaces the track's subscriber list.
  const auto subscribers = it->second->subscribers;
  for (const auto& subscription : *subscribers) {
    std::shared_ptr<Leg> leg = subscription->leg.lock();
    if (leg && leg->room == room)
      RemoveSubscriptionLocked(leg.get(), track_id);
  }
}

// Undoes Subscribe on both the leg and the track, with mutex_ held, and frees the output SSRCs for
// reuse on this leg. A missing subscription does nothing, so a second call for the same pair is
// harmless.
void MediaForwarder::RemoveSubscriptionLocked(Leg* leg,
                                              const std::string& track_id) {
  auto it = leg->subscriptions.find(track_id);
  if (it == leg->subscriptions.end())
    return;
  std::shared_ptr<Subscription> subscription = it->second;
  leg->subscriptions.erase(it);
  const StreamSsrcs& output = subscription->rewriter.output();
  for (uint32_t ssrc : {output.media, output.rtx, output.fec}) {
    leg->by_output_ssrc.erase(ssrc);
    leg->used_ssrcs.erase(ssrc);
  }
  auto track_it = tracks_.find(track_id);
  if (track_it == tracks_.end())
    return;
  Track* track = track_it->second.get();
  auto subscribers =
      std::make_shared<std::vector<std::shared_ptr<Subscription>>>();
  for (const auto& other : *track->subscribers) {
    if (other != subscription)
      subscribers->push_back(other);
  }
  track->subscribers = subscribers;
}

bool MediaForwarder::SetProfile(const std::string& leg_id,
                                const std::string& track_id,
                                const std::string& profile) {
  std::shared_ptr<Subscription> subscription;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = legs_.find(leg_id);
    if (it == legs_.end())
      return false;
    auto found = it->second->subscriptions.find(track_id);
    if (found == it->second->subscriptions.end() || !found->second->video)
      return false;
    subscription = found->second;
    // Stored before the layer is selected, so that ReportSwitch names the new profile when the
    // switch happens.
    subscription->profile = profile;
  }
  subscription->rewriter.SelectLayer(LayerForProfile(profile));
  if (subscription->rewriter.WaitsForKeyFrame())
    RequestKeyFrame(subscription, false);
  return true;
}

// Returns -2 for an unknown leg or subscription; any other value comes from the rewriter
// unchanged.
int MediaForwarder::ForwardedLayer(const std::string& leg_id,
                                   const std::string& track_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = legs_.find(leg_id);
  if (it == legs_.end())
    return -2;
  auto found = it->second->subscriptions.find(track_id);
  if (found == it->second->subscriptions.end())
    return -2;
  return found->second->rewriter.forwarded_layer();
}

// On a subscribing leg the loss hits media sent to the client. On a publishing leg it hits
// arriving packets before they are counted, so the publisher's receiver reports show it as uplink
// loss.
bool MediaForwarder::SetLoss(const std::string& leg_id, const LossPlan& plan) {
  std::shared_ptr<Leg> leg = FindLeg(leg_id);
  if (!leg)
    return false;
  leg->endpoint->SetLoss(plan);
  return true;
}

// Delays only what the server sends: on a publishing leg that is its RTCP, not the arriving media.
bool MediaForwarder::SetDelay(const std::string& leg_id, int delay_ms) {
  std::shared_ptr<Leg> leg = FindLeg(leg_id);
  if (!leg)
    return false;
  leg->endpoint->SetDelay(delay_ms);
  return true;
}

// Puts a rate-limited queue in front of ForwardPublisherRtp, or takes it away when rate_bps is 0
// or less. Only publishing legs can have one.
bool MediaForwarder::SetRateCap(const std::string& leg_id,
                                int64_t rate_bps,
                                int queue_ms) {
  std::shared_ptr<Leg> leg = FindLeg(leg_id);
  if (!leg || !leg->publishing)
    return false;
  std::shared_ptr<RateCappedQueue> cap;
  if (rate_bps > 0) {
    std::weak_ptr<Leg> weak = leg;
    cap = std::make_shared<RateCappedQueue>(
        rate_bps, queue_ms,
        [this, weak](rtc::ArrayView<const uint8_t> packet,
                     int64_t left_link_us) {
          if (auto self = weak.lock())
            ForwardPublisherRtp(self, packet, left_link_us);
        });
  }
  // The replaced cap goes here, or on the transport thread that still
  // holds it for a packet.
  std::atomic_store(&leg->rate_cap, std::move(cap));
  return true;
}

bool MediaForwarder::GetRateCapCounters(
    const std::string& leg_id,
    RateCappedQueue::Counters* counters) const {
  std::shared_ptr<Leg> leg = FindLeg(leg_id);
  if (!leg)
    return false;
  std::shared_ptr<RateCappedQueue> cap = std::atomic_load(&leg->rate_cap);
  if (!cap)
    return false;
  *counters = cap->counters();
  return true;
}

// Drops the leg's reference to the cap. Both callers stop the endpoint first, so no later packet
// can pick the cap up.
void MediaForwarder::StopRateCap(Leg* leg) {
  std::atomic_store(&leg->rate_cap, std::shared_ptr<RateCappedQueue>());
}

bool MediaForwarder::GetCounters(const std::string& leg_id,
                                 LegCounters* counters) const {
  std::shared_ptr<Leg> leg = FindLeg(leg_id);
  if (!leg)
    return false;
  const webrtc::TransportCounters transport = leg->endpoint->counters();
  counters->rtp_received = transport.rtp_packets_received;
  counters->rtp_sent = transport.rtp_packets_sent;
  counters->rtcp_received = transport.rtcp_packets_received;
  counters->rtcp_sent = transport.rtcp_packets_sent;
  counters->nacks_sent = leg->nacks_sent.load();
  counters->key_frame_requests_sent = leg->key_frame_requests_sent.load();
  counters->remb_bps = leg->last_remb_bps.load();
  return true;
}

// Handles a leg going up or down. connected_once is never reset, so OnLegConnected comes once per
// leg, while OnLegLost comes at each loss after that; a return after a loss is reported by
// neither. Video subscriptions made before the first connection get their key frame request here.
void MediaForwarder::OnConnected(const std::string& leg_id, bool up) {
  std::vector<std::shared_ptr<Subscription>> key_frames;
  bool first = false;
  bool lost = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = legs_.find(leg_id);
    // A leg being closed reports its end; nobody needs to hear it.
    if (it == legs_.end())
      return;
    Leg* leg = it->second.get();
    if (up && !leg->connected_once) {
      leg->connected_once = true;
      first = true;
      for (const auto& entry : leg->subscriptions) {
        if (entry.second->video)
          key_frames.push_back(entry.second);
      }
    }
    lost = !up && leg->connected_once;
  }
  for (const auto& subscription : key_frames)
    RequestKeyFrame(subscription, false);
  // Called without mutex_: a listener that asks the forwarder something would otherwise lock it
  // twice on one thread.
  if (first && listener_)
    listener_->OnLegConnected(leg_id);
  if (lost && listener_)
    listener_->OnLegLost(leg_id);
}

// With a cap set, the packet reaches ForwardPublisherRtp only when it leaves the capped link, with
// that later time as its arrival. The loaded pointer keeps the cap alive during Push even if
// SetRateCap replaces it.
void MediaForwarder::OnPublisherRtp(const std::shared_ptr<Leg>& leg,
                                    rtc::ArrayView<const uint8_t> packet,
                                    int64_t arrival_time_us) {
  if (std::shared_ptr<RateCappedQueue> cap = std::atomic_load(&leg->rate_cap)) {
    cap->Push(packet);
    return;
  }
  ForwardPublisherRtp(leg, packet, arrival_time_us);
}

// Finds the track of an arriving packet and sends it to the connected subscribers. The lock covers
// only the lookup and the key frame test; statistics, rewriting and sending use the subscriber
// list taken there, so a slow send does not hold up other legs.
void MediaForwarder::ForwardPublisherRtp(const std::shared_ptr<Leg>& leg,
                                         rtc::ArrayView<const uint8_t> packet,
                                         int64_t arrival_time_us) {
  webrtc::RtpPacketReceived parsed;
  if (!parsed.Parse(packet.data(), packet.size()))
    return;
  // Drawn before bytes_received and the statistics, so a packet lost here counts as never arrived.
  if (leg->endpoint->DrawLoss())
    return;
  leg->bytes_received.fetch_add(packet.size());
  ForwardedPacket forwarded;
  std::shared_ptr<const std::vector<std::shared_ptr<Subscription>>> subscribers;
  bool video = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto source = leg->sources.find(parsed.Ssrc());
    if (source == leg->sources.end())
      return;
    auto track_it = tracks_.find(source->second.track_id);
    if (track_it == tracks_.end())
      return;
    Track* track = track_it->second.get();
    video = track->video;
    forwarded.layer = source->second.layer;
    forwarded.role = source->second.role;
    if (forwarded.role == ForwardedPacket::Role::kMedia && video) {
      const size_t layer = static_cast<size_t>(forwarded.layer);
      // Timestamps 3000, 3000 and 6000 on one layer give true, false and true. Only such a first
      // packet can start a key frame, so later packets of the same frame do not count as another
      // start.
      const bool first_of_frame =
          !track->seen[layer] ||
          track->last_timestamps[layer] != parsed.Timestamp();
      track->seen[layer] = true;
      track->last_timestamps[layer] = parsed.Timestamp();
      forwarded.key_frame_start =
          first_of_frame && H264PayloadStartsKeyFrame(parsed.payload().data(),
                                                      parsed.payload().size());
    }
    subscribers = track->subscribers;
  }
  // The report blocks are to describe media streams, so RTX and FEC stay out. The clock rate is
  // needed to express arrival times in RTP units for the jitter.
  if (forwarded.role == ForwardedPacket::Role::kMedia) {
    parsed.set_payload_type_frequency(video ? kVideoClockHz : kAudioClockHz);
    leg->receive_statistics->OnRtpPacket(parsed);
  }
  if (forwarded.role != ForwardedPacket::Role::kRtx)
    EstimateUplink(leg, parsed, arrival_time_us);
  const int64_t now_ms = NowMs();
  uint8_t buffer[webrtc::RtpPacket::kDefaultCapacity + 512];
  for (const auto& subscription : *subscribers) {
    std::shared_ptr<Leg> subscriber = subscription->leg.lock();
    if (!subscriber || !subscriber->endpoint->connected())
      continue;
    if (subscription->rewriter.passthrough()) {
      if (!subscriber->endpoint->DrawLoss())
        subscriber->endpoint->SendRtp(packet);
      continue;
    }
    if (packet.size() > sizeof(buffer))
      continue;
    // Copied afresh for each subscriber, because Rewrite works in place and one subscriber's
    // changes must not reach the next. The length sent is packet.size(), so a rewrite must keep
    // the size.
    memcpy(buffer, packet.data(), packet.size());
    forwarded.data = buffer;
    forwarded.size = packet.size();
    forwarded.header_size = parsed.headers_size();
    if (!subscription->rewriter.Rewrite(&forwarded, now_ms))
      continue;
    // The loss is drawn after the rewrite: the rewriter has already counted the packet as sent, so
    // the subscriber sees a gap and can ask for it again.
    if (!subscriber->endpoint->DrawLoss()) {
      subscriber->endpoint->SendRtp(
          rtc::ArrayView<const uint8_t>(buffer, packet.size()));
    }
    if (forwarded.key_frame_start && subscription->rewriter.TakeSwitch() >= 0)
      ReportSwitch(subscriber->id, subscription);
  }
}

// Tells the listener the profile asked for last, not a layer number.
void MediaForwarder::ReportSwitch(
    const std::string& leg_id,
    const std::shared_ptr<Subscription>& subscription) {
  std::string profile;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    profile = subscription->profile;
  }
  if (listener_)
    listener_->OnLayerSwitched(leg_id, subscription->track_id, profile);
}

// Passes a publisher's sender reports on to the track's subscribers, which need them to line up
// audio and video. A compound packet is walked part by part, and the walk ends at the first header
// that does not parse.
void MediaForwarder::OnPublisherRtcp(const std::shared_ptr<Leg>& leg,
                                     rtc::ArrayView<const uint8_t> packet) {
  const uint8_t* at = packet.data();
  const uint8_t* const end = packet.data() + packet.size();
  webrtc::rtcp::CommonHeader header;
  for (; at < end && header.Parse(at, end - at); at = header.NextPacket()) {
    if (header.type() != webrtc::rtcp::SenderReport::kPacketType)
      continue;  // Anything else is about this leg only.
    webrtc::rtcp::SenderReport report;
    if (!report.Parse(header))
      continue;
    std::shared_ptr<const std::vector<std::shared_ptr<Subscription>>>
        subscribers;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto source = leg->sources.find(report.sender_ssrc());
      if (source == leg->sources.end())
        continue;
      auto track = tracks_.find(source->second.track_id);
      if (track == tracks_.end())
        continue;
      subscribers = track->second->subscribers;
    }
    for (const auto& subscription : *subscribers) {
      std::shared_ptr<Leg> subscriber = subscription->leg.lock();
      uint32_t ssrc = 0;
      uint32_t timestamp = 0;
      // The subscriber knows the stream by its output SSRC and timestamps, so both are translated.
      // When the rewriter returns false, this subscriber gets no report.
      if (!subscriber || !subscription->rewriter.MapSenderReport(
                             report.sender_ssrc(), report.rtp_timestamp(),
                             &ssrc, &timestamp)) {
        continue;
      }
      webrtc::rtcp::SenderReport forwarded;
      forwarded.SetSenderSsrc(ssrc);
      // The NTP time stays the publisher's own, which keeps its tracks on one common clock.
      forwarded.SetNtp(report.ntp());
      forwarded.SetRtpTimestamp(timestamp);
      forwarded.SetPacketCount(report.sender_packet_count());
      forwarded.SetOctetCount(report.sender_octet_count());
      Send(subscriber->endpoint.get(), forwarded);
    }
  }
}

// Sends a subscriber's requests back to the publisher. They name output SSRCs, so each is first
// resolved through by_output_ssrc, and one for an SSRC no longer there is ignored. The lookup
// releases the lock before the request is handled, because a FIR takes it again.
void MediaForwarder::OnSubscriberRtcp(const std::shared_ptr<Leg>& leg,
                                      rtc::ArrayView<const uint8_t> packet) {
  auto find = [this, &leg](uint32_t ssrc) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = leg->by_output_ssrc.find(ssrc);
    return it == leg->by_output_ssrc.end() ? nullptr : it->second;
  };
  const uint8_t* at = packet.data();
  const uint8_t* const end = packet.data() + packet.size();
  webrtc::rtcp::CommonHeader header;
  for (; at < end && header.Parse(at, end - at); at = header.NextPacket()) {
    if (header.type() == webrtc::rtcp::Nack::kPacketType &&
        header.fmt() == webrtc::rtcp::Nack::kFeedbackMessageType) {
      webrtc::rtcp::Nack nack;
      if (nack.Parse(header)) {
        if (auto subscription = find(nack.media_ssrc()))
          SendNack(subscription, nack.packet_ids());
      }
    } else if (header.type() == webrtc::rtcp::Pli::kPacketType &&
               header.fmt() == webrtc::rtcp::Pli::kFeedbackMessageType) {
      webrtc::rtcp::Pli pli;
      if (pli.Parse(header)) {
        if (auto subscription = find(pli.media_ssrc()))
          RequestKeyFrame(subscription, false);
      }
    } else if (header.type() == webrtc::rtcp::Fir::kPacketType &&
               header.fmt() == webrtc::rtcp::Fir::kFeedbackMessageType) {
      webrtc::rtcp::Fir fir;
      if (fir.Parse(header)) {
        // One FIR can name several streams, so the SSRCs are read from its entries and not from
        // the packet's media SSRC.
        for (const auto& request : fir.requests()) {
          if (auto subscription = find(request.ssrc))
            RequestKeyFrame(subscription, true);
        }
      }
    }
    // Receiver reports, REMB and the rest end here: they describe this leg.
  }
}

void MediaForwarder::SendNack(const std::shared_ptr<Subscription>& subscription,
                              const std::vector<uint16_t>& sequence_numbers) {
  std::shared_ptr<Leg> publisher = subscription->publisher.lock();
  if (!publisher)
    return;
  // A NACK names one media SSRC, so each group that MapNack returns becomes a packet. If output
  // number 10 came from one SSRC and 11 and 12 from another, two NACKs go out and nacks_sent grows
  // by 2, not 3.
  for (auto& entry : subscription->rewriter.MapNack(sequence_numbers)) {
    webrtc::rtcp::Nack nack;
    nack.SetSenderSsrc(publisher->rtcp_ssrc);
    nack.SetMediaSsrc(entry.first);
    nack.SetPacketIds(std::move(entry.second));
    Send(publisher->endpoint.get(), nack);
    publisher->nacks_sent.fetch_add(1);
  }
}

// Asks the publisher for a key frame, with a FIR if full_intra is set and with a PLI otherwise.
// Call it without mutex_ held, since the FIR branch locks it. If the publisher is gone, nothing is
// sent.
void MediaForwarder::RequestKeyFrame(
    const std::shared_ptr<Subscription>& subscription,
    bool full_intra) {
  std::shared_ptr<Leg> publisher = subscription->publisher.lock();
  if (!publisher)
    return;
  const uint32_t ssrc = subscription->rewriter.KeyFrameSourceSsrc();
  // Restarts the retry interval of FeedbackTick: after a request at 5000 ms, no tick before 6000
  // ms repeats it.
  subscription->last_key_frame_request_ms.store(NowMs());
  publisher->key_frame_requests_sent.fetch_add(1);
  if (full_intra) {
    webrtc::rtcp::Fir fir;
    fir.SetSenderSsrc(publisher->rtcp_ssrc);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      fir.AddRequestTo(ssrc, ++publisher->fir_sequence_number);
    }
    Send(publisher->endpoint.get(), fir);
    return;
  }
  webrtc::rtcp::Pli pli;
  pli.SetSenderSsrc(publisher->rtcp_ssrc);
  pli.SetMediaSsrc(ssrc);
  Send(publisher->endpoint.get(), pli);
}

// Runs on feedback_queue_. What is due is collected under the lock and handled after its release,
// because SendReceiverFeedback locks mutex_ itself. The next tick is posted last, so ticks never
// overlap.
void MediaForwarder::FeedbackTick() {
  if (stopping_.load())
    return;
  const int64_t now_ms = NowMs();
  std::vector<std::shared_ptr<Leg>> publishers;
  std::vector<std::shared_ptr<Subscription>> waiting;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& entry : legs_) {
      Leg* leg = entry.second.get();
      if (!leg->connected_once)
        continue;
      if (leg->publishing &&
          now_ms - leg->last_report_ms >= kReportIntervalMs) {
        publishers.push_back(entry.second);
      }
      for (const auto& subscription : leg->subscriptions) {
        if (subscription.second->rewriter.WaitsForKeyFrame() &&
            now_ms - subscription.second->last_key_frame_request_ms.load() >=
                kKeyFrameRetryMs) {
          waiting.push_back(subscription.second);
        }
      }
    }
  }
  for (const auto& leg : publishers)
    SendReceiverFeedback(leg, now_ms);
  for (const auto& subscription : waiting)
    RequestKeyFrame(subscription, false);
  feedback_queue_->PostDelayedTask([this] { FeedbackTick(); },
                                   options_.feedback_interval_ms);
}

void MediaForwarder::SendReceiverFeedback(const std::shared_ptr<Leg>& leg,
                                          int64_t now_ms) {
  std::vector<uint32_t> media_ssrcs;
  int64_t received_bps = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    media_ssrcs = MediaSsrcsLocked(*leg);
    const uint64_t bytes = leg->bytes_received.load();
    // 250,000 bytes in 1000 ms give 2,000,000 bps. The first report of a leg has no earlier
    // sample, so the rate stays 0 and RembEstimate, without loss, returns its 2 Mbps floor.
    if (leg->last_report_ms > 0 && now_ms > leg->last_report_ms) {
      received_bps = static_cast<int64_t>(
          (bytes - leg->bytes_at_last_report) * 8 * 1000 /
          static_cast<uint64_t>(now_ms - leg->last_report_ms));
    }
    leg->bytes_at_last_report = bytes;
    leg->last_report_ms = now_ms;
  }
  webrtc::rtcp::ReceiverReport report;
  report.SetSenderSsrc(leg->rtcp_ssrc);
  double loss = 0;
  for (const webrtc::rtcp::ReportBlock& block :
       leg->receive_statistics->RtcpReportBlocks(kMaxReportBlocks)) {
    report.AddReportBlock(block);
    // The fraction is in 256ths: 64 means 0.25. The worst stream decides, so one layer with heavy
    // loss is enough to lower the REMB.
    loss = std::max(loss, block.fraction_lost() / 256.0);
  }
  // The delay-based estimate once the publisher's packets carry their send
  // times (none while it has not seen a window of them); else what arrives.
  absl::optional<int64_t> estimate;
  if (leg->has_send_times.load())
    estimate = leg->bitrate_estimator->LatestEstimate();
  else
    estimate = RembEstimate(received_bps, loss);
  SendReportAndRemb(leg, report, media_ssrcs, estimate);
}

// Feeds the estimator one media or FEC packet and sends a REMB early if the estimate has dropped.
// With 1,000,000 announced, 960,000 goes out at once while 980,000 waits for the next report.
// Sending stores the new value in last_remb_bps, so another early REMB needs a further drop of
// about 3%.
void MediaForwarder::EstimateUplink(const std::shared_ptr<Leg>& leg,
                                    const webrtc::RtpPacketReceived& packet,
                                    int64_t arrival_time_us) {
  uint32_t send_time = 0;
  if (!webrtc::AbsoluteSendTime::Parse(
          packet.GetRawExtension(kAbsSendTimeExtensionId), &send_time)) {
    return;
  }
  leg->has_send_times.store(true);
  webrtc::RemoteBitrateEstimatorAbsSendTime* estimator =
      leg->bitrate_estimator.get();
  estimator->IncomingPacket(arrival_time_us / 1000, send_time, packet.size());
  const absl::optional<int64_t> estimate = estimator->LatestEstimate();
  const int64_t announced = leg->last_remb_bps.load();
  if (!estimate || announced <= 0 ||
      *estimate >= static_cast<int64_t>(announced * kRembPromptDecrease)) {
    return;
  }
  std::vector<uint32_t> media_ssrcs;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    media_ssrcs = MediaSsrcsLocked(*leg);
  }
  // Carries no report blocks: it is here because a compound RTCP packet starts with a report. The
  // loss figures are left to SendReceiverFeedback.
  webrtc::rtcp::ReceiverReport report;
  report.SetSenderSsrc(leg->rtcp_ssrc);
  SendReportAndRemb(leg, report, media_ssrcs, estimate);
}

// Sends the report and, when there is both a media SSRC and a bitrate, a REMB behind it. Only then
// does last_remb_bps change, so it holds the value the publisher was last sent.
void MediaForwarder::SendReportAndRemb(
    const std::shared_ptr<Leg>& leg,
    const webrtc::rtcp::ReceiverReport& report,
    const std::vector<uint32_t>& media_ssrcs,
    absl::optional<int64_t> bitrate_bps) {
  webrtc::rtcp::Remb remb;
  remb.SetSenderSsrc(leg->rtcp_ssrc);
  remb.SetSsrcs(media_ssrcs);
  webrtc::rtcp::CompoundPacket compound;
  compound.Append(&report);
  if (!media_ssrcs.empty() && bitrate_bps) {
    remb.SetBitrateBps(*bitrate_bps);
    compound.Append(&remb);
    leg->last_remb_bps.store(*bitrate_bps);
  }
  Send(leg->endpoint.get(), compound);
}

// Lists the SSRCs a REMB applies to, which leaves out RTX and FEC. Needs mutex_ held.
std::vector<uint32_t> MediaForwarder::MediaSsrcsLocked(const Leg& leg) {
  std::vector<uint32_t> media_ssrcs;
  for (const auto& source : leg.sources) {
    if (source.second.role == ForwardedPacket::Role::kMedia)
      media_ssrcs.push_back(source.first);
  }
  return media_ssrcs;
}

}  // namespace localroom
}  // namespace zelvo
