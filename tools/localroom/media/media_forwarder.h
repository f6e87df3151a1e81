#ifndef TOOLS_LOCALROOM_MEDIA_MEDIA_FORWARDER_H_
#define TOOLS_LOCALROOM_MEDIA_MEDIA_FORWARDER_H_

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "absl/types/optional.h"
#include "api/array_view.h"
#include "tools/localroom/media/media_endpoint.h"
#include "tools/localroom/media/rate_capped_queue.h"
#include "tools/localroom/media/rtp_stream_rewriter.h"

namespace Json {
class Value;
}

namespace rtc {
class TaskQueue;
}

namespace webrtc {
class RtpPacketReceived;
namespace rtcp {
class ReceiverReport;
}
}  // namespace webrtc

namespace zelvo {
namespace localroom {

// The media half of the local room server. Every client connection is a
// leg: a publishing leg takes the client's tracks, a subscribing leg sends
// it the tracks it subscribed to. RTP goes from a publisher's SSRCs to every
// subscriber of the track, re-protected per leg; RTCP is mapped: NACK,
// PLI and FIR go back to the publisher's SSRCs, sender reports forward to
// the subscribers with their SSRCs and timestamps, receiver reports and REMB
// end at the leg, and the forwarder sends each publisher receiver reports
// and a REMB of its own: what the publisher's uplink carries, estimated from
// the delay of its packets (their abs-send-time against their arrival), so
// that a sender slows down as a queue on its way builds rather than once
// the queue overflows. Tracks are known by id across rooms, so that a
// room's tracks can be fed to another room's subscribers; which user may
// subscribe to what is the signalling's business.
//
// Called from the signalling thread; packets arrive on each leg's transport
// thread. Listener calls never hold the forwarder's lock.
class MediaForwarder {
 public:
  class Listener {
   public:
    // The leg's ICE and DTLS are both up, for the first time.
    virtual void OnLegConnected(const std::string& leg_id) = 0;
    // The leg's far end stopped answering (its consent checks ended).
    virtual void OnLegLost(const std::string& leg_id) = 0;
    // A subscription of the leg now sends the layer of `profile`, the one
    // its subscriber asked for last.
    virtual void OnLayerSwitched(const std::string& leg_id,
                                 const std::string& track_id,
                                 const std::string& profile) = 0;

   protected:
    virtual ~Listener() = default;
  };

  struct Options {
    std::string bind_address = "127.0.0.1";
    // How often the feedback tick runs: receiver reports and REMB to the
    // publishers, key-frame requests for pending layer switches.
    int feedback_interval_ms = 500;
  };

  // What a leg's answer tells the client about the server's end.
  struct LegDescription {
    Json::Value* ice_parameters = nullptr;
    Json::Value* ice_candidates = nullptr;
    Json::Value* dtls_parameters = nullptr;
  };

  struct LegCounters {
    uint64_t rtp_received = 0;
    uint64_t rtp_sent = 0;
    uint64_t rtcp_received = 0;
    uint64_t rtcp_sent = 0;
    // RTCP the forwarder sent towards the publisher, by kind.
    uint64_t nacks_sent = 0;
    uint64_t key_frame_requests_sent = 0;
    // The last REMB the forwarder sent a publisher; 0 before the first.
    int64_t remb_bps = 0;
  };

  // Subscription profiles: "low", "medium", "high".
  static int LayerForProfile(const std::string& profile);

  MediaForwarder(const Options& options, Listener* listener);
  ~MediaForwarder();
  MediaForwarder(const MediaForwarder&) = delete;
  MediaForwarder& operator=(const MediaForwarder&) = delete;

  // Legs. `policy` is the client's transport policy text.
  bool CreateLeg(const std::string& leg_id,
                 const std::string& room,
                 const std::string& user_id,
                 bool publishing,
                 const std::string& policy,
                 const LegDescription& description);
  // New ICE credentials for the leg; its media keeps flowing meanwhile.
  bool RestartLeg(const std::string& leg_id, const LegDescription& description);
  // Ends the leg: a publishing leg's tracks stop, a subscribing leg's
  // subscriptions end.
  void CloseLeg(const std::string& leg_id);
  bool HasLeg(const std::string& leg_id) const;
  std::vector<std::string> LegsOf(const std::string& user_id) const;

  // The publisher's offer: its DTLS fingerprint and its senders' SSRCs.
  // False when it does not parse or has no usable fingerprint.
  bool SetPublisherOffer(const std::string& leg_id, const std::string& sdp);
  // Publishes the sender of the last offer whose track id is `local_id`
  // (else the first sender of that kind not yet published) as `track_id`.
  // False when the offer has no such sender.
  bool PublishTrack(const std::string& leg_id,
                    const std::string& track_id,
                    const std::string& local_id,
                    const std::string& kind);
  // The track stops; its subscriptions end.
  void UnpublishTrack(const std::string& track_id);
  bool HasTrack(const std::string& track_id) const;
  // How many layers the track sends (simulcast), 0 for an unknown track.
  int LayerCount(const std::string& track_id) const;

  // Subscriptions. `rtp_parameters` receives the track's "rtpparams" as
  // the subscriber sees it.
  bool Subscribe(const std::string& leg_id,
                 const std::string& track_id,
                 const std::string& profile,
                 Json::Value* rtp_parameters);
  void Unsubscribe(const std::string& leg_id, const std::string& track_id);
  // Ends the track's subscriptions held by legs of `room`; the track and
  // its subscribers in other rooms stay. For a track relayed into `room`
  // that leaves it again.
  void UnsubscribeRoom(const std::string& track_id, const std::string& room);
  // Switches a layered track at the next key frame of the new layer.
  bool SetProfile(const std::string& leg_id,
                  const std::string& track_id,
                  const std::string& profile);
  // The layer now sent, -1 while a key frame is awaited; -2 when there is
  // no such subscription.
  int ForwardedLayer(const std::string& leg_id,
                     const std::string& track_id) const;

  // Test controls.
  bool SetLoss(const std::string& leg_id, const LossPlan& plan);
  bool SetDelay(const std::string& leg_id, int delay_ms);
  // The publisher's packets reach the forwarder through a link of
  // `rate_bps` with a queue of `queue_ms` (tail drop); 0 removes the cap.
  // False for an unknown or subscribing leg.
  bool SetRateCap(const std::string& leg_id, int64_t rate_bps, int queue_ms);
  // False when the leg has no cap.
  bool GetRateCapCounters(const std::string& leg_id,
                          RateCappedQueue::Counters* counters) const;
  bool GetCounters(const std::string& leg_id, LegCounters* counters) const;

 private:
  struct Leg;
  struct Track;
  struct Subscription;
  struct Source;

  std::shared_ptr<Leg> FindLeg(const std::string& leg_id) const;
  void DescribeLocked(const Leg& leg, const LegDescription& description) const;
  void RemoveTrackLocked(const std::string& track_id);
  void RemoveSubscriptionLocked(Leg* leg, const std::string& track_id);
  uint32_t NewSsrcLocked(Leg* leg);

  void OnConnected(const std::string& leg_id, bool up);
  void OnPublisherRtp(const std::shared_ptr<Leg>& leg,
                      rtc::ArrayView<const uint8_t> packet,
                      int64_t arrival_time_us);
  // What OnPublisherRtp does with a packet past the leg's rate cap.
  void ForwardPublisherRtp(const std::shared_ptr<Leg>& leg,
                           rtc::ArrayView<const uint8_t> packet,
                           int64_t arrival_time_us);
  // Feeds the leg's delay-based estimate; a large drop of it reaches the
  // publisher at once.
  void EstimateUplink(const std::shared_ptr<Leg>& leg,
                      const webrtc::RtpPacketReceived& packet,
                      int64_t arrival_time_us);
  // Ends the leg's rate cap, waiting for a delivery in progress; never
  // from the cap's own queue.
  static void StopRateCap(Leg* leg);
  void OnPublisherRtcp(const std::shared_ptr<Leg>& leg,
                       rtc::ArrayView<const uint8_t> packet);
  void OnSubscriberRtcp(const std::shared_ptr<Leg>& leg,
                        rtc::ArrayView<const uint8_t> packet);
  void ReportSwitch(const std::string& leg_id,
                    const std::shared_ptr<Subscription>& subscription);
  void SendNack(const std::shared_ptr<Subscription>& subscription,
                const std::vector<uint16_t>& sequence_numbers);
  void RequestKeyFrame(const std::shared_ptr<Subscription>& subscription,
                       bool full_intra);
  void FeedbackTick();
  void SendReceiverFeedback(const std::shared_ptr<Leg>& leg, int64_t now_ms);
  // The report, with a REMB of `bitrate_bps` when there is one.
  static void SendReportAndRemb(const std::shared_ptr<Leg>& leg,
                                const webrtc::rtcp::ReceiverReport& report,
                                const std::vector<uint32_t>& media_ssrcs,
                                absl::optional<int64_t> bitrate_bps);
  static std::vector<uint32_t> MediaSsrcsLocked(const Leg& leg);

  const Options options_;
  Listener* const listener_;

  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Leg>> legs_;
  std::map<std::string, std::shared_ptr<Track>> tracks_;

  std::atomic<bool> stopping_{false};
  // Last member: its tick runs no more once the forwarder is going.
  std::unique_ptr<rtc::TaskQueue> feedback_queue_;
};

}  // namespace localroom
}  // namespace zelvo

#endif  // TOOLS_LOCALROOM_MEDIA_MEDIA_FORWARDER_H_
